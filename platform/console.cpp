// The attribute console: text in a fixed attribute straight into the text screen, at the
// hardware cursor, with line feed, carriage return, wrap and scroll.
#include <stdint.h>

#include "platform/platform.hpp"
#include "platform/target.hpp"

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const uint8_t BLANK = ' ';

static text_window window;
static uint8_t attr;

void console_setup(const adapter_probes& probes) {
  window = console_window_for(probes, bda_peek(BDA_SCREEN_COLUMNS), bda_peek(BDA_SCREEN_LAST_ROW));
}

void console_set_attr(uint8_t a) { attr = a; }

static uint16_t blank_cell() { return attr << 8 | BLANK; }

static uint16_t cell_at(uint8_t row, uint8_t col) { return row * window.cols + col; }

void console_clear_eol() {
  uint16_t at = screen_cursor();
  uint8_t row = at >> 8;
  for (uint8_t col = at; col < window.cols; ++col) screen_poke(cell_at(row, col), blank_cell());
}

// Moves every row of the window up by one and blanks the bottom row in the current attribute.
static void scroll_up() {
  uint16_t last = cell_at(window.rows - 1, 0);
  uint16_t cell = 0;
  for (; cell < last; ++cell) screen_poke(cell, screen_peek(cell + window.cols));
  for (; cell < last + window.cols; ++cell) screen_poke(cell, blank_cell());
}

void console_write(const char* text) {
  uint16_t at = screen_cursor();
  uint8_t row = at >> 8;
  uint8_t col = at;
  for (; *text; ++text) {
    char c = *text;
    if (c == LINE_FEED) {
      ++row;
    } else if (c == CARRIAGE_RETURN) {
      col = 0;
    } else {
      screen_poke(cell_at(row, col), attr << 8 | static_cast<uint8_t>(c));
      ++col;
    }
    if (col >= window.cols) {
      col = 0;
      ++row;
    }
    if (row >= window.rows) {
      scroll_up();
      row = window.rows - 1;
    }
  }
  screen_place_cursor(row << 8 | col);
}
