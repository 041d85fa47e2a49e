// The attribute console of the simulated PC: text in one attribute straight into the screen
// cells at the hardware cursor, with line feed, carriage return, wrap and scroll.
#include "platform/console/window.hpp"
#include "platform/detect/probe.hpp"
#include "platform/platform.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_pc.hpp"

static unsigned cols;
static unsigned last_row;
static uint16_t attr_high;  // the current attribute, in a cell's high byte

// The simulated screen has no snow and one memory: only the window matters here.
void console_setup(uint8_t window_last_row, bool) {
  cols = detected_probes.columns;
  last_row = window_last_row;
}

void console_set_attr(uint8_t attr) { attr_high = attr << 8; }

// A cell of the window; one outside the screen's memory fails the test that aimed at it.
static uint16_t& cell_at(unsigned row, unsigned col) {
  return sim_machine().cells.at(row * sim_machine().cols + col);
}

// Every row of the window moves up by one; the new bottom row is blank in the current attribute.
static void scroll_up() {
  for (unsigned row = 1; row <= last_row; ++row)
    for (unsigned col = 0; col < cols; ++col) cell_at(row - 1, col) = cell_at(row, col);
  for (unsigned col = 0; col < cols; ++col) cell_at(last_row, col) = attr_high | BLANK;
}

// Brings the cursor back into the window, after a byte or as found: past the right edge to the
// next row's left column, below the bottom row to the bottom row with the window scrolled once.
static void settle(unsigned& row, unsigned& col) {
  if (col >= cols) {
    col = 0;
    ++row;
  }
  if (row > last_row) {
    scroll_up();
    row = last_row;
  }
}

void console_clear_eol() {
  const sim_pc& m = sim_machine();
  unsigned row = m.cursor_row();
  unsigned col = m.cursor_col();
  settle(row, col);
  for (unsigned c = col; c < cols; ++c) cell_at(row, c) = attr_high | BLANK;
  sim_place_cursor(row, col);
}

void console_write(const char* text) {
  const sim_pc& m = sim_machine();
  unsigned row = m.cursor_row();
  unsigned col = m.cursor_col();
  settle(row, col);
  for (; *text; ++text) {
    char c = *text;
    if (c == LINE_FEED) {
      ++row;
    } else if (c == CARRIAGE_RETURN) {
      col = 0;
    } else {
      cell_at(row, col) = attr_high | static_cast<uint8_t>(c);
      ++col;
    }
    settle(row, col);
  }
  sim_place_cursor(row, col);
}
