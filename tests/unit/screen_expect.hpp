// Checks on the simulated screen: text in an attribute, blanks, and cells left as they were. Each
// is a predicate for EXPECT_TRUE, so that a failure is reported at the test's line, with the
// first cell that differs: its row, its column, and its character and attribute in hex against
// the ones wanted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/sim_pc.hpp"

// The six sample lines as the screen must show them: written out here, not taken from the
// program's table, so that a slip in a line's words or colours fails the tests.
struct shown_line {
  const char* text;
  uint8_t attr;
};
const shown_line SHOWN_LINES[] = {
    {"Text should be bright white on normal green background", 0x2F},
    {"Text should be yellow on normal blue background", 0x1E},
    {"Text should be bright green on normal red background", 0x4A},
    {"Text should be magenta on bright green background", 0xA5},
    {"Text should be yellow on bright blue background", 0x9E},
    {"Text should be yellow on bright red background", 0xCE},
};

// A cell's character and attribute, as a failure names them.
inline std::string cell_name(uint16_t cell) {
  char name[40];
  std::snprintf(name, sizeof name, "character %02Xh in attribute %02Xh", cell & 0xFF, cell >> 8);
  return name;
}

// Whether the `count` cells of row from col on each hold want(i), i counting from 0; else the
// first that does not.
template <typename Wanted>
::testing::AssertionResult cells_hold(const sim_pc& m, int row, int col, int count, Wanted want) {
  for (int i = 0; i < count; ++i) {
    const uint16_t cell = m.cell(row, col + i);
    const uint16_t wanted = want(i);
    if (cell != wanted)
      return ::testing::AssertionFailure() << "row " << row << ", column " << col + i << " holds "
                                           << cell_name(cell) << ", not " << cell_name(wanted);
  }
  return ::testing::AssertionSuccess();
}

// `text` at row, col onwards, every cell in `attr`.
inline ::testing::AssertionResult shows_text(const sim_pc& m, int row, int col,
                                             const std::string& text, uint8_t attr) {
  return cells_hold(m, row, col, text.size(),
                    [&](int i) { return attr << 8 | static_cast<uint8_t>(text[i]); });
}

// Blanks in `attr` in columns [from, to) of row.
inline ::testing::AssertionResult shows_blanks(const sim_pc& m, int row, int from, int to,
                                               uint8_t attr) {
  return cells_hold(m, row, from, to - from, [&](int) { return attr << 8 | ' '; });
}

// Columns [from, to) of row still hold what row `was_row` held at power-on.
inline ::testing::AssertionResult untouched(const sim_pc& m, int row, int from, int to,
                                            int was_row) {
  return cells_hold(m, row, from, to - from,
                    [&](int i) { return sim_prefill(was_row * m.cols + from + i); });
}

// Characters `text` at row, col, each keeping the attribute the cell had at power-on.
inline ::testing::AssertionResult shows_dos_text(const sim_pc& m, int row, int col,
                                                 const std::string& text) {
  return cells_hold(m, row, col, text.size(), [&](int i) {
    return (sim_prefill(row * m.cols + col + i) & 0xFF00) | static_cast<uint8_t>(text[i]);
  });
}
