// The console's window: a cursor found outside it, its rows in every text mode, and graphics
// modes, where there is no window and the run is refused.
#include "platform/console/window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/exit_status.h"
#include "sim/probe_answers.hpp"
#include "sim/sim_pc.hpp"
#include "tests/unit/case_name.hpp"
#include "tests/unit/screen_expect.hpp"

namespace {

const std::string NOT_TEXT_MODE = "BRIGHTBG:  Requires a text mode\r\n";

std::string line_text(int i) { return SHOWN_LINES[i].text; }

// A cursor outside the window is brought into it before anything is written: right of the edge
// to the next row's left column, below the bottom row to the bottom row (keeping its column)
// with the window scrolled up once. The six lines then follow from there.
struct cursor_case {
  const char* name;
  sim_setup setup;
  int line_one_row;  // where line 1 ends up, after every scroll of the run
  int line_one_col;
  int shift;  // rows that the screen's own content moved up
};

// clang-format off
const cursor_case CURSOR_CASES[] = {
  // name                   adapter           mode rows row  col   line 1 at  shift
  {"parked_below_bottom",   {sim_adapter::vga, 3, 25, 25,  0},   19, 0,     6},
  {"right_of_last_row",     {sim_adapter::vga, 3, 25, 24,  80},  19, 0,     6},
  {"crashed_255_255",       {sim_adapter::vga, 3, 25, 255, 255}, 19, 0,     6},
  {"far_below_keeps_col",   {sim_adapter::vga, 3, 25, 30,  10},  19, 10,    6},
  {"right_of_first_row",    {sim_adapter::vga, 3, 25, 0,   200}, 1,  0,     0},
  {"cga_parked_below",      {sim_adapter::cga, 3, 25, 25,  0},   19, 0,     6},
  {"forty_columns_right",   {sim_adapter::vga, 1, 25, 2,   45},  3,  0,     0},
};
// clang-format on

void PrintTo(const cursor_case& c, std::ostream* os) { *os << c.name; }

class CursorTest : public testing::TestWithParam<cursor_case> {};

TEST_P(CursorTest, ComesIntoTheWindowBeforeAnythingIsWritten) {
  const cursor_case& c = GetParam();
  // Any store outside the screen's cells throws, so a run that aims past the window fails here.
  sim_pc& m = sim_power_on(c.setup);
  ASSERT_EQ(sim_run(), 0);
  for (int row = 0; row < c.line_one_row; ++row)
    EXPECT_TRUE(untouched(m, row, 0, m.cols, row + c.shift));
  // Each line starts on the row after the previous one and wraps at the right edge.
  int row = c.line_one_row;
  int col = c.line_one_col;
  for (int i = 0; i < 6; ++i, ++row, col = 0) {
    std::string text = line_text(i);
    for (size_t at = 0;;) {
      size_t fits = std::min<size_t>(m.cols - col, text.size() - at);
      EXPECT_TRUE(shows_text(m, row, col, text.substr(at, fits), SHOWN_LINES[i].attr));
      at += fits;
      col += fits;
      if (at == text.size()) break;
      ++row;
      col = 0;
    }
    if (i == 5) {
      EXPECT_EQ(m.cursor_row(), row);
      EXPECT_EQ(m.cursor_col(), col);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StartStates, CursorTest, testing::ValuesIn(CURSOR_CASES), case_name());

struct rows_case {
  const char* name;
  adapter_probes probes;
  uint8_t last_row;
};

// clang-format off
const rows_case ROWS_CASES[] = {
  // name               mode  cols last AL      BL                EGA BL    BH CL    3270 3BAh B800h  last row
  {"vga_80x25",        {3,    80,  24,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 24},
  {"vga_80x50",        {3,    80,  49,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 49},
  {"ega_80x43",        {3,    80,  42,  NO_DCC, 0,                MEM_256K, 0, 0x09, 0,   0,   false}, 42},
  {"vga_40x50",        {1,    40,  49,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 49},
  {"vga_mode_7_x50",   {7,    80,  49,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 49},
  {"svga_132x43",      {0x54, 132, 42,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 42},
  {"vesa_80x60",       {0x6A, 80,  59,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 59},
  {"most_rows_kept",   {3,    80,  63,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 63},
  {"stray_row_count",  {3,    80,  64,  DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 24},
  {"stray_byte_ffh",   {3,    80,  255, DCC,    DCC_VGA_COLOUR,   MEM_256K, 0, 0x09, 0,   0,   false}, 24},
  {"cga_ignores_84h",  {3,    80,  42,  NO_DCC, 0,                NO_EGA,   0, 0,    0,   0,   false}, 24},
  {"mcga",             {3,    80,  42,  DCC,    DCC_MCGA_ANALOG,  NO_EGA,   0, 0,    0,   0,   false}, 24},
};
// clang-format on

void PrintTo(const rows_case& c, std::ostream* os) { *os << c.name; }

class WindowRowsTest : public testing::TestWithParam<rows_case> {};

TEST_P(WindowRowsTest, ComeFromAnEgaClassBiosInEveryTextMode) {
  EXPECT_EQ(console_last_row(GetParam().probes), GetParam().last_row);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowRowsTest, testing::ValuesIn(ROWS_CASES), case_name());

TEST(WindowRowsTest, A132By43ScreenTakesAllSixLinesAtTheLeftColumn) {
  sim_setup s{sim_adapter::vga, 0x54, 43, 40, 0, 132};
  sim_pc& m = sim_power_on(s);
  ASSERT_EQ(sim_run(), 0);
  // Lines 4-6 each scrolled once at the bottom of the 43 rows.
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(shows_text(m, 37 + i, 0, line_text(i), SHOWN_LINES[i].attr));
  EXPECT_TRUE(untouched(m, 36, 0, m.cols, 39));
}

TEST(GraphicsModeTest, StandardModesAreGraphicsButForTheTextModes) {
  for (uint8_t mode = 0; mode <= BIOS_MODE_LAST_STANDARD; ++mode) {
    bool text = mode <= 3 || mode == 7;
    EXPECT_EQ(bios_graphics_mode(mode), !text) << "mode " << +mode;
  }
}

// In a graphics mode the run writes the refusal on standard output and nothing else: no cell,
// no port, no video BIOS call, no BIOS data.
struct refusal_case {
  const char* name;
  sim_setup setup;
  bool refused;
};

sim_setup graphics(sim_adapter adapter, uint8_t mode, bool svga_graphics = false) {
  sim_setup s{adapter, mode};
  s.row = 5;
  s.col = 7;
  s.svga_graphics = svga_graphics;
  s.stdout_device = false;
  return s;
}

// clang-format off
const refusal_case REFUSAL_CASES[] = {
  // name                 adapter            mode  GC says graphics  refused
  {"cga_mode_4",          graphics(sim_adapter::cga,    0x04),        true},
  {"cga_mode_6",          graphics(sim_adapter::cga,    0x06),        true},
  {"ega_mode_0d",         graphics(sim_adapter::ega,    0x0D),        true},
  {"ega_mode_10",         graphics(sim_adapter::ega,    0x10),        true},
  {"vga_mode_12",         graphics(sim_adapter::vga,    0x12),        true},
  {"vga_mode_13",         graphics(sim_adapter::vga,    0x13),        true},
  {"mcga_mode_11",        graphics(sim_adapter::mcga,   0x11),        true},
  {"svga_graphics_6a",    graphics(sim_adapter::vga,    0x6A, true),  true},
  {"svga_text_54",        graphics(sim_adapter::vga,    0x54, false), false},
  // Only a VGA's graphics controller can be asked; elsewhere a high mode counts as text.
  {"cga_fallback_54",     graphics(sim_adapter::cga,    0x54, true),  false},
};
// clang-format on

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public testing::TestWithParam<refusal_case> {};

TEST_P(RefusalTest, GraphicsModesEndWithStatusThreeAndTouchNothing) {
  const refusal_case& c = GetParam();
  sim_pc& m = sim_power_on(c.setup);
  uint8_t bda[sizeof m.bda];
  std::copy(std::begin(m.bda), std::end(m.bda), bda);
  int status = sim_run();
  if (!c.refused) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(m.stdout_bytes.empty());
    EXPECT_TRUE(shows_text(m, 5, 7, line_text(0), SHOWN_LINES[0].attr));
    return;
  }
  EXPECT_EQ(status, EXIT_NOT_TEXT_MODE);
  EXPECT_EQ(m.stdout_bytes, NOT_TEXT_MODE);
  EXPECT_EQ(m.stdout_bytes.size(), 33u);
  EXPECT_TRUE(m.port_writes.empty());
  EXPECT_TRUE(m.bios_calls.empty());
  EXPECT_TRUE(m.blink);
  EXPECT_TRUE(std::equal(std::begin(m.bda), std::end(m.bda), bda));
  for (int row = 0; row < m.rows; ++row) EXPECT_TRUE(untouched(m, row, 0, m.cols, row));
}

INSTANTIATE_TEST_SUITE_P(Modes, RefusalTest, testing::ValuesIn(REFUSAL_CASES), case_name());

TEST(RefusalTest, OnTheConsoleTheMessageIsOneDosWrite) {
  sim_setup s = graphics(sim_adapter::vga, 0x12);
  s.stdout_device = true;
  sim_pc& m = sim_power_on(s);
  EXPECT_EQ(sim_run(), EXIT_NOT_TEXT_MODE);
  EXPECT_EQ(m.stdout_bytes, NOT_TEXT_MODE);
  EXPECT_EQ(m.stdout_writes, 1);
}

}  // namespace
