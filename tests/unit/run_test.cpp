// Whole runs on every kind of adapter: screen, port and BIOS calls, standard output, status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/intensity.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/exit_status.h"
#include "sim/sim_pc.hpp"
#include "tests/unit/case_name.hpp"
#include "tests/unit/screen_expect.hpp"

namespace {

const std::string FATAL = "BRIGHTBG:  No graphics adapter detected, gdriver = -2\r\n";
const std::string WARNING =
    "\r\nWarning:  Graphics adapter must be CGA, EGA, or VGA for intense background\r\n";

struct bios_call {
  uint16_t ax, bx;
  bool operator==(const bios_call&) const = default;
};

std::vector<bios_call> bios_calls(const sim_pc& m) {
  std::vector<bios_call> calls;
  for (const video_regs& r : m.bios_calls) calls.push_back({r.ax, r.bx});
  return calls;
}

struct run_case {
  const char* name;
  sim_setup setup;
  std::vector<sim_port_write> ports;
  std::vector<bios_call> bios;
  bool warning;
  bool bright;           // attribute bit 7 is background intensity on the samples' screen after
  uint8_t crt_mode_set;  // the BIOS copy of the mode control value at 0040:0065h after
};

const std::vector<bios_call> BLINK_OFF = {{0x1003, 0x0000}};

// clang-format off
const run_case RUN_CASES[] = {
  // name          adapter                    ports            bios       warn   bright 0065h
  {"vga",          {sim_adapter::vga},        {},              BLINK_OFF, false, true,  0x09},
  {"ega",          {sim_adapter::ega},        {},              BLINK_OFF, false, true,  0x09},
  {"cga",          {sim_adapter::cga},        {{0x3D8, 0x09}}, {},        false, true,  0x09},
  {"vga_mode_7",   {sim_adapter::vga, 7},     {},              {},        true,  false, 0x29},
  {"ega_mono",     {sim_adapter::ega_mono, 7}, {},             {},        true,  false, 0x29},
  {"ega_64k",      {sim_adapter::ega64k},     {},              {},        true,  false, 0x29},
  {"ega_200_line", {sim_adapter::ega200},     {},              {},        true,  false, 0x29},
  {"mcga",         {sim_adapter::mcga},       {},              {},        true,  false, 0x29},
  {"hercules",     {sim_adapter::hercules, 7}, {},             {},        true,  false, 0x29},
  {"pc3270",       {sim_adapter::pc3270},     {},              {},        true,  false, 0x29},
};
// clang-format on

void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

class RunTest : public testing::TestWithParam<run_case> {};

TEST_P(RunTest, ShowsSixLinesAroundTheSwitch) {
  const run_case& c = GetParam();
  sim_pc& m = sim_power_on(c.setup);
  EXPECT_EQ(sim_run(), 0);
  EXPECT_EQ(m.port_writes, c.ports);
  EXPECT_EQ(bios_calls(m), c.bios);
  EXPECT_EQ(m.blink, !c.bright);
  EXPECT_EQ(m.bda[BDA_CRT_MODE_SET], c.crt_mode_set);
  EXPECT_EQ(m.stdout_bytes, c.warning ? WARNING : "");

  // The warning takes the row below line 3 and leaves the cursor on the next, which line 4's
  // own line feed then skips.
  int row = 0;
  for (int i = 0; i < 6; ++i) {
    const shown_line& line = SHOWN_LINES[i];
    const std::string text = line.text;
    EXPECT_TRUE(shows_text(m, row, 0, text, line.attr));
    if (i == 0) {
      EXPECT_TRUE(shows_blanks(m, row, text.size(), m.cols, line.attr));
    } else {
      EXPECT_TRUE(untouched(m, row, text.size(), m.cols, row));
    }
    if (i == 2 && c.warning) {
      EXPECT_TRUE(shows_dos_text(m, row + 1, 0, WARNING.substr(2, 74)));
      EXPECT_TRUE(untouched(m, row + 2, 0, m.cols, row + 2));
      row += 2;
    }
    ++row;
  }
  EXPECT_TRUE(untouched(m, row, 0, m.cols, row));
  EXPECT_EQ(m.cursor_row(), row - 1);
  EXPECT_EQ(m.cursor_col(), std::string(SHOWN_LINES[5].text).size());
}

INSTANTIATE_TEST_SUITE_P(Adapters, RunTest, testing::ValuesIn(RUN_CASES), case_name());

TEST(RunTest, PlainMonochromeEndsWithTheFatalMessageAndTouchesNothing) {
  for (bool device : {false, true}) {
    sim_setup s{sim_adapter::mda, 7};
    s.row = 3;
    s.col = 10;
    s.stdout_device = device;
    sim_pc& m = sim_power_on(s);
    EXPECT_EQ(sim_run(), EXIT_NO_ADAPTER);
    EXPECT_EQ(m.stdout_bytes, FATAL);
    EXPECT_EQ(m.stdout_writes, 1);
    EXPECT_TRUE(m.port_writes.empty());
    EXPECT_TRUE(m.bios_calls.empty());
    EXPECT_TRUE(m.blink);
    for (int row = 0; row < m.rows; ++row) {
      if (device && row == 3) {
        // DOS console output put the message at the cursor, in the cells' own attributes.
        EXPECT_TRUE(untouched(m, row, 0, 10, row));
        EXPECT_TRUE(shows_dos_text(m, row, 10, FATAL.substr(0, 53)));
        EXPECT_TRUE(untouched(m, row, 63, m.cols, row));
      } else {
        EXPECT_TRUE(untouched(m, row, 0, m.cols, row));
      }
    }
    EXPECT_EQ(m.cursor_row(), device ? 4 : 3);
    EXPECT_EQ(m.cursor_col(), device ? 0 : 10);
  }
}

TEST(RunTest, MonochromeBesideACgaSwitchesTheCgaAndLeavesTheBiosCopy) {
  sim_setup s{sim_adapter::mda, 7};
  s.second_cga = true;
  sim_pc& m = sim_power_on(s);
  EXPECT_EQ(sim_run(), 0);
  EXPECT_EQ(m.port_writes, (std::vector<sim_port_write>{{0x3D8, 0x09}}));
  EXPECT_EQ(m.cga_mode_control, 0x09);
  EXPECT_EQ(m.bda[BDA_CRT_MODE_SET], 0x29);
  EXPECT_TRUE(m.stdout_bytes.empty());
  EXPECT_TRUE(shows_text(m, 0, 0, SHOWN_LINES[0].text, SHOWN_LINES[0].attr));  // on the mono screen
}

// The value for each mode and BIOS copy is cga_mode_control_value's, tabled in
// intensity_test.cpp; a run must write it for the mode in force and keep the copy in step.
TEST(RunTest, CgaWritesTheModesOwnValueAndKeepsTheBiosCopyInStep) {
  for (uint8_t mode = 0; mode <= BIOS_MODE_CGA_LAST_TEXT; ++mode) {
    sim_pc& m = sim_power_on({sim_adapter::cga, mode});
    const uint8_t value = cga_mode_control_value(mode, m.bda[BDA_CRT_MODE_SET]);
    EXPECT_EQ(sim_run(), 0);
    EXPECT_EQ(m.port_writes, (std::vector<sim_port_write>{{0x3D8, value}})) << +mode;
    EXPECT_EQ(m.bda[BDA_CRT_MODE_SET], value) << +mode;
    EXPECT_TRUE(m.bios_calls.empty());
  }
}

TEST(RunTest, RedirectedOutputKeepsTheScreenForTheSamplesAndWritesOnceAtExit) {
  sim_setup s{sim_adapter::hercules, 7};
  s.stdout_device = false;
  sim_pc& m = sim_power_on(s);
  EXPECT_EQ(sim_run(), 0);
  EXPECT_EQ(m.stdout_bytes, WARNING);
  EXPECT_EQ(m.stdout_writes, 1);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(shows_text(m, i, 0, SHOWN_LINES[i].text, SHOWN_LINES[i].attr));
  EXPECT_TRUE(untouched(m, 6, 0, m.cols, 6));
}

TEST(RunTest, RunningTwiceChangesNothingMoreThanTheLines) {
  sim_pc& m = sim_power_on({sim_adapter::cga});
  EXPECT_EQ(sim_run(), 0);
  EXPECT_EQ(sim_run(), 0);
  EXPECT_EQ(m.port_writes, (std::vector<sim_port_write>{{0x3D8, 0x09}, {0x3D8, 0x09}}));
  EXPECT_EQ(m.bda[BDA_CRT_MODE_SET], 0x09);
  // The second run starts behind line 6 and so begins its line 1 there.
  EXPECT_EQ(m.cursor_row(), 11);
}

}  // namespace
