// The attribute console: text in a fixed attribute straight into the text screen, at the
// hardware cursor, with line feed, carriage return, wrap and scroll.
#include <stdint.h>

#include "platform/platform.hpp"
#include "platform/target.hpp"

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const unsigned BLANK = ' ';

// Positions and sizes are kept in the machine's natural word: the compiler's 16-bit code
// spends an instruction widening every narrower value it passes on.
static unsigned cols;
static unsigned rows;
static unsigned attr_high;  // the current attribute, in a cell's high byte

void console_setup(const adapter_probes& probes) {
  text_window w = console_window_for(probes);
  cols = w.cols;
  rows = w.rows;
}

void console_set_attr(uint8_t attr) { attr_high = attr << 8; }

void console_clear_eol() {
  unsigned at = screen_cursor();
  unsigned col = at & 0xFF;
  screen_fill((at >> 8) * cols + col, cols - col, attr_high | BLANK);
}

void console_write(const char* text) {
  unsigned at = screen_cursor();
  unsigned row = at >> 8;
  unsigned col = at & 0xFF;
  for (; *text; ++text) {
    char c = *text;
    if (c == LINE_FEED) {
      ++row;
    } else if (c == CARRIAGE_RETURN) {
      col = 0;
    } else {
      screen_fill(row * cols + col, 1, attr_high | static_cast<uint8_t>(c));
      ++col;
    }
    if (col >= cols) {
      col = 0;
      ++row;
    }
    if (row >= rows) {
      // Every row moves up by one; the new bottom row is blank in the current attribute.
      row = rows - 1;
      screen_copy(0, cols, row * cols);
      screen_fill(row * cols, cols, attr_high | BLANK);
    }
  }
  screen_place_cursor(row << 8 | col);
}
