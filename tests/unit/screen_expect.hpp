// Checks on the simulated screen: text in an attribute, blanks, and cells left as they were.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_pc.hpp"

// The visible text of a sample line, without its leading LF CR.
inline std::string visible(const char* text) {
  std::string s = text;
  return s.substr(0, 2) == "\n\r" ? s.substr(2) : s;
}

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
