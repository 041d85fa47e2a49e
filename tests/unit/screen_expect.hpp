// Checks on the simulated screen: text in an attribute, blanks, and cells left as they were.
#pragma once

#include <gtest/gtest.h>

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

// `text` at row, col onwards, every cell in `attr`.
inline void expect_text(const sim_pc& m, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    ASSERT_EQ(m.cell(row, col + i), attr << 8 | static_cast<uint8_t>(text[i]))
        << "row " << row << " col " << col + i;
}

// Blanks in `attr` in columns [from, to) of row.
inline void expect_blanks(const sim_pc& m, int row, int from, int to, uint8_t attr) {
  for (int col = from; col < to; ++col)
    ASSERT_EQ(m.cell(row, col), attr << 8 | ' ') << "row " << row << " col " << col;
}

// Columns [from, to) of row still hold what row `was_row` held at power-on.
inline void expect_untouched(const sim_pc& m, int row, int from, int to, int was_row) {
  for (int col = from; col < to; ++col)
    ASSERT_EQ(m.cell(row, col), sim_prefill(was_row * m.cols + col))
        << "row " << row << " col " << col;
}

// Characters `text` at row, col, each keeping the attribute the cell had at power-on.
inline void expect_dos_text(const sim_pc& m, int row, int col, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    ASSERT_EQ(m.cell(row, col + i),
              (sim_prefill(row * m.cols + col + i) & 0xFF00) | static_cast<uint8_t>(text[i]))
        << "row " << row << " col " << col + i;
}
