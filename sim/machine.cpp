// The simulated PC's state: power-on set-up from a start state, and one run of the program.
#include "platform/console/window.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_pc.hpp"
#include "start_state.h"  // generated from rig/start_state.py

static sim_pc machine;

sim_pc& sim_machine() { return machine; }

// What the IBM BIOS stores at 0040:0065h when it sets modes 0-7.
static const uint8_t BIOS_MODE_CONTROL[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};

// Text columns of modes 0-7.
static const uint8_t BIOS_COLUMNS[8] = {40, 40, 80, 80, 40, 40, 80, 80};

static bool ega_class(sim_adapter a) {
  return a == sim_adapter::ega || a == sim_adapter::ega64k || a == sim_adapter::ega200 ||
         a == sim_adapter::ega_mono || a == sim_adapter::vga;
}

// The emulator cases' start-state pattern (rig/start_state.py): printable characters and
// attributes 01h-7Fh that change from cell to cell.
uint16_t sim_prefill(uint16_t cell) { return start_prefill_cell(cell); }

sim_pc& sim_power_on(const sim_setup& setup) {
  machine = sim_pc{};
  machine.setup = setup;
  machine.cols = setup.mode < sizeof BIOS_COLUMNS ? BIOS_COLUMNS[setup.mode] : 80;
  if (setup.cols) machine.cols = setup.cols;
  machine.rows = setup.rows;
  machine.cells.resize(size_t{machine.cols} * machine.rows);
  for (size_t i = 0; i < machine.cells.size(); ++i) machine.cells[i] = sim_prefill(i);
  machine.bda[BDA_VIDEO_MODE] = setup.mode;
  machine.bda[BDA_SCREEN_COLUMNS] = machine.cols;
  if (setup.mode < sizeof BIOS_MODE_CONTROL)
    machine.bda[BDA_CRT_MODE_SET] = BIOS_MODE_CONTROL[setup.mode];
  if (ega_class(setup.adapter)) machine.bda[BDA_SCREEN_LAST_ROW] = setup.rows - 1;
  machine.bda[BDA_CURSOR_PAGE0] = setup.col;
  machine.bda[BDA_CURSOR_PAGE0 + 1] = setup.row;
  bool graphics =
      setup.mode <= BIOS_MODE_LAST_STANDARD ? bios_graphics_mode(setup.mode) : setup.svga_graphics;
  machine.gc_misc = graphics ? VGA_GC_MISC_GRAPHICS : 0;
  return machine;
}

void sim_set_mode(uint8_t mode) {
  machine.bda[BDA_VIDEO_MODE] = mode;
  if (mode < sizeof BIOS_COLUMNS) machine.bda[BDA_SCREEN_COLUMNS] = BIOS_COLUMNS[mode];
  if (mode < sizeof BIOS_MODE_CONTROL) {
    machine.bda[BDA_CRT_MODE_SET] = BIOS_MODE_CONTROL[mode];
    if (machine.setup.adapter == sim_adapter::cga)
      machine.cga_mode_control = BIOS_MODE_CONTROL[mode];
  }
  machine.blink = true;
}

uint8_t sim_pc::cursor_col() const { return bda[BDA_CURSOR_PAGE0]; }
uint8_t sim_pc::cursor_row() const { return bda[BDA_CURSOR_PAGE0 + 1]; }

std::string sim_pc::row_text(uint8_t row) const {
  std::string s;
  for (uint8_t col = 0; col < cols; ++col) s += static_cast<char>(cell(row, col) & 0xFF);
  return s;
}

void sim_place_cursor(unsigned row, unsigned col) {
  machine.bda[BDA_CURSOR_PAGE0] = col;
  machine.bda[BDA_CURSOR_PAGE0 + 1] = row;
}

bool sim_ega_class() { return ega_class(machine.setup.adapter); }

int sim_run() {
  try {
    terminate(brightbg_main());
  } catch (const sim_exit& e) {
    return e.status;
  }
}
