// The attribute console of the simulated PC: text in one attribute straight into the screen
// cells at the hardware cursor, with line feed, carriage return, wrap and scroll.
#include "platform/console/window.hpp"
#include "platform/platform.hpp"
#include "platform/sim/sim_internal.hpp"
#include "platform/sim/sim_pc.hpp"

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const uint16_t BLANK = ' ';

static unsigned cols;
static unsigned rows;
static uint16_t attr_high;  // the current attribute, in a cell's high byte

// The simulated screen has no snow and one memory: only the window matters here.
void console_setup(const adapter_probes* probes, unsigned window_rows, bool) {
  cols = probes->columns;
  rows = window_rows;
}

void console_set_attr(uint8_t attr) { attr_high = attr << 8; }

static uint16_t& cell_at(unsigned row, unsigned col) {
  return sim_machine().cells.at(row * sim_machine().cols + col);
}

void console_clear_eol() {
  const sim_pc& m = sim_machine();
  for (unsigned col = m.cursor_col(); col < cols; ++col)
    cell_at(m.cursor_row(), col) = attr_high | BLANK;
}

// Every row of the window moves up by one; the new bottom row is blank in the current attribute.
static void scroll_up() {
  for (unsigned row = 1; row < rows; ++row)
    for (unsigned col = 0; col < cols; ++col) cell_at(row - 1, col) = cell_at(row, col);
  for (unsigned col = 0; col < cols; ++col) cell_at(rows - 1, col) = attr_high | BLANK;
}

void console_write(const char* text) {
  const sim_pc& m = sim_machine();
  unsigned row = m.cursor_row();
  unsigned col = m.cursor_col();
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
    if (col >= cols) {
      col = 0;
      ++row;
    }
    if (row >= rows) {
      scroll_up();
      row = rows - 1;
    }
  }
  sim_place_cursor(row, col);
}
