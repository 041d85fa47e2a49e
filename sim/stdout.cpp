// Standard output of the simulated PC: a text stream with "%d" and LF to CR LF, unbuffered on a
// character device (DOS console output at the cursor) and held until exit on a file.
#include <stdarg.h>

#include "platform/platform.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_pc.hpp"

const unsigned DECIMAL_BASE = 10;

static char buffer[STDOUT_BUFFER_SIZE];
static unsigned held;

// DOS console output: characters at the cursor, keeping each cell's attribute; CR and LF move
// the cursor; the BIOS teletype wraps at the right edge and scrolls at the bottom.
static void console_output(char c) {
  sim_pc& m = sim_machine();
  unsigned row = m.cursor_row();
  unsigned col = m.cursor_col();
  if (c == CARRIAGE_RETURN) {
    col = 0;
  } else if (c == LINE_FEED) {
    ++row;
  } else {
    uint16_t& cell = m.cells.at(size_t{row} * m.cols + col);
    cell = (cell & 0xFF00) | static_cast<uint8_t>(c);
    if (++col == m.cols) {
      col = 0;
      ++row;
    }
  }
  if (row == m.rows) {
    m.cells.erase(m.cells.begin(), m.cells.begin() + m.cols);
    m.cells.resize(size_t{m.cols} * m.rows, TELETYPE_SCROLL_FILL << 8 | BLANK);
    --row;
  }
  sim_place_cursor(row, col);
}

// One DOS write to handle 1.
static void dos_write(const char* bytes, unsigned length) {
  sim_pc& m = sim_machine();
  m.stdout_bytes.append(bytes, length);
  ++m.stdout_writes;
  if (m.setup.stdout_device && !m.setup.stdout_null)
    for (unsigned i = 0; i < length; ++i) console_output(bytes[i]);
}

static void flush() {
  if (held) dos_write(buffer, held);
  held = 0;
}

static void put(char c) {
  if (held == STDOUT_BUFFER_SIZE) flush();
  buffer[held++] = c;
}

static void put_decimal(unsigned magnitude) {
  if (magnitude >= DECIMAL_BASE) put_decimal(magnitude / DECIMAL_BASE);
  put('0' + magnitude % DECIMAL_BASE);
}

void stdout_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  for (; *format; ++format) {
    char c = *format;
    if (c == '%' && format[1] == 'd') {
      // The DOS program prints an argument's low 16 bits, as wide as its values are.
      int16_t value = static_cast<int16_t>(va_arg(args, int));
      unsigned magnitude = value;
      if (value < 0) {
        put('-');
        magnitude = -value;
      }
      put_decimal(magnitude);
      ++format;
      continue;
    }
    if (c == LINE_FEED) put(CARRIAGE_RETURN);
    put(c);
  }
  va_end(args);
  if (sim_machine().setup.stdout_device) flush();
}

void terminate(int status) {
  flush();
  throw sim_exit{static_cast<uint8_t>(status)};
}
