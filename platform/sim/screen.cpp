// Text screen cells and the hardware cursor of the simulated PC.
#include "platform/sim/sim_internal.hpp"
#include "platform/sim/sim_pc.hpp"
#include "platform/target.hpp"

uint16_t screen_cursor() {
  const sim_pc& m = sim_machine();
  return m.cursor_row() << 8 | m.cursor_col();
}

void screen_place_cursor(uint16_t row_col) {
  sim_pc& m = sim_machine();
  m.bda[BDA_CURSOR_PAGE0] = row_col & 0xFF;
  m.bda[BDA_CURSOR_PAGE0 + 1] = row_col >> 8;
}

uint16_t screen_peek(uint16_t cell) { return sim_machine().cells.at(cell); }

void screen_poke(uint16_t cell, uint16_t value) { sim_machine().cells.at(cell) = value; }
