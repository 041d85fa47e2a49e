// DOS on the simulated PC: standard output to the console or a file, and process exit.
#include "platform/sim/sim_internal.hpp"
#include "platform/sim/sim_pc.hpp"
#include "platform/target.hpp"

bool dos_stdout_is_device() { return sim_machine().setup.stdout_device; }

// DOS console output: characters at the cursor, keeping each cell's attribute; CR and LF move
// the cursor; the BIOS teletype wraps at the right edge and scrolls at the bottom.
static void console_output(char c) {
  sim_pc& m = sim_machine();
  uint8_t row = m.cursor_row();
  uint8_t col = m.cursor_col();
  if (c == '\r') {
    col = 0;
  } else if (c == '\n') {
    ++row;
  } else {
    uint16_t& cell = m.cells.at(row * m.cols + col);
    cell = (cell & 0xFF00) | static_cast<uint8_t>(c);
    if (++col == m.cols) {
      col = 0;
      ++row;
    }
  }
  if (row == m.rows) {
    m.cells.erase(m.cells.begin(), m.cells.begin() + m.cols);
    m.cells.resize(m.cols * m.rows, TELETYPE_SCROLL_FILL << 8 | ' ');
    --row;
  }
  screen_place_cursor(row << 8 | col);
}

void dos_write(const char* bytes, unsigned length) {
  sim_pc& m = sim_machine();
  m.stdout_bytes.append(bytes, length);
  ++m.stdout_writes;
  if (m.setup.stdout_device && !m.setup.stdout_null)
    for (unsigned i = 0; i < length; ++i) console_output(bytes[i]);
}

void dos_exit(uint8_t status) { throw sim_exit{status}; }
