// The attribute console in whole runs: wrap, scroll with its fill, other screen sizes.
#include <gtest/gtest.h>

#include <string>

#include "sim/sim_pc.hpp"
#include "tests/unit/screen_expect.hpp"

namespace {

std::string line_text(int i) { return SHOWN_LINES[i].text; }
uint8_t line_attr(int i) { return SHOWN_LINES[i].attr; }

sim_pc& run_from(sim_setup s) {
  sim_pc& m = sim_power_on(s);
  EXPECT_EQ(sim_run(), 0);
  return m;
}

TEST(ConsoleTest, ExactlyFiftyFourColumnsLeftWrapsAtOnceSoLineTwoSkipsARow) {
  sim_setup s{sim_adapter::vga};
  s.row = 4;
  s.col = 80 - 54;
  sim_pc& m = run_from(s);
  EXPECT_TRUE(untouched(m, 4, 0, 26, 4));
  EXPECT_TRUE(shows_text(m, 4, 26, line_text(0), 0x2F));
  EXPECT_TRUE(untouched(m, 5, 0, m.cols, 5));
  EXPECT_TRUE(shows_text(m, 6, 0, line_text(1), 0x1E));
  EXPECT_TRUE(shows_text(m, 10, 0, line_text(5), 0xCE));
  EXPECT_EQ(m.cursor_row(), 10);
}

TEST(ConsoleTest, FewerColumnsLeftWrapsTheRestOfLineOneUncleared) {
  sim_setup s{sim_adapter::vga};
  s.row = 4;
  s.col = 30;
  sim_pc& m = run_from(s);
  EXPECT_TRUE(untouched(m, 4, 0, 30, 4));
  EXPECT_TRUE(shows_text(m, 4, 30, line_text(0).substr(0, 50), 0x2F));
  EXPECT_TRUE(shows_text(m, 5, 0, line_text(0).substr(50), 0x2F));
  EXPECT_TRUE(untouched(m, 5, 4, m.cols, 5));
  EXPECT_TRUE(shows_text(m, 6, 0, line_text(1), 0x1E));
}

TEST(ConsoleTest, ScrollingOnTheLastRowsFillsEachNewRowWithItsLinesBackground) {
  sim_setup s{sim_adapter::vga};
  s.row = 22;
  sim_pc& m = run_from(s);
  // Lines 4-6 each scrolled the screen once: everything moved up three rows.
  for (int row = 0; row < 19; ++row) EXPECT_TRUE(untouched(m, row, 0, m.cols, row + 3));
  EXPECT_TRUE(shows_text(m, 19, 0, line_text(0), 0x2F));
  EXPECT_TRUE(shows_blanks(m, 19, line_text(0).size(), m.cols, 0x2F));
  EXPECT_TRUE(shows_text(m, 20, 0, line_text(1), 0x1E));
  EXPECT_TRUE(untouched(m, 20, line_text(1).size(), m.cols, 23));
  EXPECT_TRUE(shows_text(m, 21, 0, line_text(2), 0x4A));
  EXPECT_TRUE(untouched(m, 21, line_text(2).size(), m.cols, 24));
  for (int i = 3; i < 6; ++i) {
    EXPECT_TRUE(shows_text(m, 19 + i, 0, line_text(i), line_attr(i)));
    EXPECT_TRUE(shows_blanks(m, 19 + i, line_text(i).size(), m.cols, line_attr(i)));
  }
  EXPECT_EQ(m.cursor_row(), 24);
}

TEST(ConsoleTest, FortyColumnsWrapEveryLineOnce) {
  sim_pc& m = run_from({sim_adapter::vga, 1});
  ASSERT_EQ(m.cols, 40);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(shows_text(m, 2 * i, 0, line_text(i).substr(0, 40), line_attr(i)));
    EXPECT_TRUE(shows_text(m, 2 * i + 1, 0, line_text(i).substr(40), line_attr(i)));
    EXPECT_TRUE(untouched(m, 2 * i + 1, line_text(i).size() - 40, 40, 2 * i + 1));
  }
  EXPECT_EQ(m.cursor_row(), 11);
  EXPECT_EQ(m.cursor_col(), 6);
}

TEST(ConsoleTest, FiftyRowsAreOneWindowThatScrollsOnlyAtItsBottom) {
  sim_setup s{sim_adapter::vga};
  s.rows = 50;
  s.row = 22;
  sim_pc& m = run_from(s);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(shows_text(m, 22 + i, 0, line_text(i), line_attr(i)));
  EXPECT_TRUE(untouched(m, 0, 0, m.cols, 0));

  s.row = 47;
  sim_pc& bottom = run_from(s);
  EXPECT_TRUE(shows_text(bottom, 49, 0, line_text(5), 0xCE));
  EXPECT_TRUE(shows_text(bottom, 44, 0, line_text(0), 0x2F));
  EXPECT_TRUE(untouched(bottom, 0, 0, bottom.cols, 3));
}

TEST(ConsoleTest, CgaClassRowsAreTwentyFiveWhateverTheBiosDataSays) {
  // Only an EGA-class BIOS keeps a row count; on a CGA the byte is not the screen's.
  sim_setup s{sim_adapter::cga};
  s.row = 24;
  sim_pc& m = sim_power_on(s);
  m.bda[BDA_SCREEN_LAST_ROW] = 42;
  EXPECT_EQ(sim_run(), 0);
  EXPECT_TRUE(shows_text(m, 24, 0, line_text(5), 0xCE));
  EXPECT_EQ(m.cursor_row(), 24);
}

}  // namespace
