// Text screen cells and the hardware cursor of the simulated PC.
#include "platform/sim/sim_internal.hpp"
#include "platform/sim/sim_pc.hpp"
#include "platform/target.hpp"

unsigned screen_cursor() {
  const sim_pc& m = sim_machine();
  return m.cursor_row() << 8 | m.cursor_col();
}

void screen_place_cursor(unsigned row_col) {
  sim_pc& m = sim_machine();
  m.bda[BDA_CURSOR_PAGE0] = row_col & 0xFF;
  m.bda[BDA_CURSOR_PAGE0 + 1] = row_col >> 8;
}

void screen_setup(bool, bool) {}

void screen_fill(unsigned cell, unsigned count, unsigned value) {
  sim_pc& m = sim_machine();
  for (unsigned i = 0; i < count; ++i) m.cells.at(cell + i) = value;
}

void screen_copy(unsigned to, unsigned from, unsigned count) {
  sim_pc& m = sim_machine();
  for (unsigned i = 0; i < count; ++i) m.cells.at(to + i) = m.cells.at(from + i);
}
