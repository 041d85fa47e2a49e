// BRIGHTKP: the modes it switches in, its install decision and command line, whole runs over the
// simulated DOS, and the hook at work after mode sets.
#include "keeper/keeper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keeper/decide.hpp"
#include "sim/sim_keeper.hpp"
#include "sim/sim_pc.hpp"
#include "tests/unit/case_name.hpp"

namespace {

TEST(KeeperModeTest, SwitchesInTextModesAndModesAbove13hOnly) {
  for (unsigned mode = 0; mode <= 0xFF; ++mode) {
    const bool graphics = (mode >= 4 && mode <= 6) || (mode >= 8 && mode <= 0x13);
    EXPECT_EQ(keeper_switches_in(mode), !graphics) << mode;
  }
}

// The trigger table as the hook walks it: a mode set (with or without the no-clear bit), a VESA
// mode set, a text font load with or without recalculating the rows; not a program's own request
// for blinking, nor any other call.
TEST(KeeperTriggerTest, ModeSetsVesaModeSetsAndTextFontLoadsOnly) {
  for (unsigned ax = 0; ax <= 0xFFFF; ++ax) {
    const unsigned ah = ax >> 8, al = ax & 0xFF;
    const bool font = ah == 0x11 && (al <= 4 || (al >= 0x10 && al <= 0x14));
    EXPECT_EQ(keeper_triggered_by(ax), ah == 0 || ax == 0x4F02 || font) << std::hex << ax;
  }
}

TEST(KeeperInstallTest, InstallsWhereBrightbgSwitches) {
  struct {
    int16_t gdriver;
    keeper_install install;
  } const cases[] = {
      {ADAPTER_CGA, KEEPER_INSTALLS},
      {ADAPTER_EGA, KEEPER_INSTALLS},
      {ADAPTER_VGA, KEEPER_INSTALLS},
      {ADAPTER_NONE, KEEPER_NO_ADAPTER},
      {ADAPTER_MCGA, KEEPER_WARNS},
      {ADAPTER_EGA64, KEEPER_WARNS},
      {ADAPTER_EGAMONO, KEEPER_WARNS},
      {ADAPTER_HERCULES, KEEPER_WARNS},
      {ADAPTER_PC3270, KEEPER_WARNS},
      {-1, KEEPER_WARNS},
      {0, KEEPER_WARNS},
  };
  for (const auto& c : cases) EXPECT_EQ(keeper_install_for(c.gdriver), c.install) << c.gdriver;
}

TEST(KeeperRequestTest, OneArgumentAmongBlanks) {
  struct {
    std::string tail;
    keeper_request request;
  } const cases[] = {
      {"", REQUEST_INSTALL},          {"   ", REQUEST_INSTALL},    {" \t ", REQUEST_INSTALL},
      {" /U", REQUEST_UNINSTALL},     {" /u", REQUEST_UNINSTALL},  {" -U", REQUEST_UNINSTALL},
      {"\t/u\t ", REQUEST_UNINSTALL}, {" /?", REQUEST_USAGE},      {"/?", REQUEST_USAGE},
      {" -?", REQUEST_USAGE},         {" /X", REQUEST_UNKNOWN},    {" /UX", REQUEST_UNKNOWN},
      {" U", REQUEST_UNKNOWN},        {" /U /?", REQUEST_UNKNOWN}, {" /", REQUEST_UNKNOWN},
      {" \\U", REQUEST_UNKNOWN},      {" /5", REQUEST_UNKNOWN},    {" /\x55", REQUEST_UNINSTALL},
      {" /S", REQUEST_STATUS},        {"-s", REQUEST_STATUS},      {" /B ", REQUEST_SUSPEND},
      {" /b", REQUEST_SUSPEND},       {" /SB", REQUEST_UNKNOWN},   {" /S /B", REQUEST_UNKNOWN},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> tail = {static_cast<uint8_t>(c.tail.size())};
    tail.insert(tail.end(), c.tail.begin(), c.tail.end());
    tail.push_back('\r');  // DOS ends the text with a CR, which the length leaves out
    EXPECT_EQ(keeper_request_for(tail.data()), c.request) << '"' << c.tail << '"';
  }
}

const std::string INSTALLED = "BRIGHTKP:  Installed, bright backgrounds kept\r\n";
const std::string ALREADY = "BRIGHTKP:  Already resident\r\n";
const std::string UNINSTALLED = "BRIGHTKP:  Uninstalled\r\n";
const std::string HOOKED =
    "BRIGHTKP:  Cannot uninstall, first uninstall the program loaded after it\r\n";
const std::string NOT_RESIDENT = "BRIGHTKP:  Not resident\r\n";
const std::string BUSY =
    "BRIGHTKP:  Cannot uninstall now, a video call is inside it; try again\r\n";
const std::string RESUMED = "BRIGHTKP:  Active again, bright backgrounds kept\r\n";
const std::string SUSPENDED = "BRIGHTKP:  Suspended, blinking until BRIGHTKP runs again\r\n";
const std::string OTHER = "BRIGHTKP:  The resident copy is another version\r\n";
const std::string STATUS_WHERE =
    "BRIGHTKP:  Segment 1234h, 28 paragraphs, multiplex number C0h\r\n";
const std::string STATUS_ACTIVE = "BRIGHTKP:  Resident, version 2.00, active\r\n" + STATUS_WHERE;
const std::string STATUS_SUSPENDED =
    "BRIGHTKP:  Resident, version 2.00, suspended\r\n" + STATUS_WHERE;
const std::string STATUS_OTHER = "BRIGHTKP:  Resident, version 1.00\r\n" + STATUS_WHERE + OTHER;
const std::string FATAL = "BRIGHTKP:  No graphics adapter detected, gdriver = -2\r\n";
const std::string NOT_SWITCHED =
    "BRIGHTKP:  Not installed, the adapter must be CGA, EGA, or VGA\r\n";
const std::string NO_MUX = "BRIGHTKP:  No free multiplex number\r\n";
const std::string USAGE =
    "BRIGHTKP 2.00 keeps bright backgrounds after every video mode set.\r\n"
    "\r\n"
    "BRIGHTKP       installs it, or makes a suspended copy active again\r\n"
    "BRIGHTKP /B    suspends it: blinking now, the copy stays resident\r\n"
    "BRIGHTKP /S    shows whether a copy is resident, and its state\r\n"
    "BRIGHTKP /U    uninstalls it\r\n"
    "BRIGHTKP /?    shows this help\r\n";
const std::string UNKNOWN = "BRIGHTKP:  Unknown option\r\n\r\n" + USAGE;

enum before : uint8_t {
  NOTHING,
  RESIDENT,
  SHARED_SINCE,
  HOOKED_SINCE,
  MUX_FULL,
  MUX_LOW_TAKEN,
  SUSPENDED_COPY,  // resident, suspended by /B
  OLD_VERSION,     // resident, version 1.00
  CALL_INSIDE,     // resident, an int 10h call inside it
};

struct keeper_run {
  const char* name;
  sim_setup setup;
  const char* tail;
  before state;
  uint8_t status;
  const std::string& out;
  bool resident;  // a copy is resident afterwards
  bool bright;    // bit 7 is a bright background afterwards
};

// clang-format off
const keeper_run KEEPER_RUNS[] = {
  // name                 adapter                      tail    before        status                 stdout        res    bright
  {"vga",                 {sim_adapter::vga},          "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  true},
  {"ega",                 {sim_adapter::ega},          "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  true},
  {"cga",                 {sim_adapter::cga},          "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  true},
  {"cga_40_columns",      {sim_adapter::cga, 1},       "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  true},
  {"cga_graphics",        {sim_adapter::cga, 4},       "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  false},
  {"vga_graphics",        {sim_adapter::vga, 0x12},    "",     NOTHING,      EXIT_INSTALLED,        INSTALLED,    true,  false},
  {"vga_second_mux",      {sim_adapter::vga},          "",     MUX_LOW_TAKEN, EXIT_INSTALLED,       INSTALLED,    true,  true},
  {"vga_mode_7",          {sim_adapter::vga, 7},       "",     NOTHING,      EXIT_NOT_SWITCHED,     NOT_SWITCHED, false, false},
  {"hercules",            {sim_adapter::hercules, 7},  "",     NOTHING,      EXIT_NOT_SWITCHED,     NOT_SWITCHED, false, false},
  {"mcga",                {sim_adapter::mcga},         "",     NOTHING,      EXIT_NOT_SWITCHED,     NOT_SWITCHED, false, false},
  {"ega_64k",             {sim_adapter::ega64k},       "",     NOTHING,      EXIT_NOT_SWITCHED,     NOT_SWITCHED, false, false},
  {"mda",                 {sim_adapter::mda, 7},       "",     NOTHING,      EXIT_NO_ADAPTER, FATAL,       false, false},
  {"vga_mux_full",        {sim_adapter::vga},          "",     MUX_FULL,     EXIT_NO_MULTIPLEX,     NO_MUX,       false, false},
  {"vga_again",           {sim_adapter::vga},          "",     RESIDENT,     EXIT_ALREADY_RESIDENT, ALREADY,      true,  true},
  {"vga_again_old",       {sim_adapter::vga},          "",     OLD_VERSION,  EXIT_ALREADY_RESIDENT, ALREADY,      true,  false},
  {"vga_resume",          {sim_adapter::vga},          "",     SUSPENDED_COPY, EXIT_RESUMED,        RESUMED,      true,  true},
  {"cga_resume",          {sim_adapter::cga},          "",     SUSPENDED_COPY, EXIT_RESUMED,        RESUMED,      true,  true},
  {"mcga_resume",         {sim_adapter::mcga},         "",     SUSPENDED_COPY, EXIT_NOT_SWITCHED,   NOT_SWITCHED, true,  false},
  {"vga_suspend",         {sim_adapter::vga},          " /B",  RESIDENT,     EXIT_SUSPENDED,        SUSPENDED,    true,  false},
  {"cga_suspend",         {sim_adapter::cga},          " /b",  RESIDENT,     EXIT_SUSPENDED,        SUSPENDED,    true,  false},
  {"suspend_again",       {sim_adapter::vga},          " /B",  SUSPENDED_COPY, EXIT_SUSPENDED,      SUSPENDED,    true,  false},
  {"suspend_none",        {sim_adapter::vga},          " /B",  NOTHING,      EXIT_NOT_RESIDENT,     NOT_RESIDENT, false, false},
  {"suspend_old",         {sim_adapter::vga},          " /B",  OLD_VERSION,  EXIT_OTHER_VERSION,    OTHER,        true,  false},
  {"status_active",       {sim_adapter::vga},          " /S",  RESIDENT,     EXIT_STATUS_ACTIVE,    STATUS_ACTIVE, true, false},
  {"status_suspended",    {sim_adapter::vga},          " /s",  SUSPENDED_COPY, EXIT_STATUS_SUSPENDED, STATUS_SUSPENDED, true, false},
  {"status_old",          {sim_adapter::vga},          " /S",  OLD_VERSION,  EXIT_OTHER_VERSION,    STATUS_OTHER, true,  false},
  {"status_none",         {sim_adapter::vga},          " /S",  NOTHING,      EXIT_NOT_RESIDENT,     NOT_RESIDENT, false, false},
  {"uninstall_busy",      {sim_adapter::vga},          " /U",  CALL_INSIDE,  EXIT_UNINSTALL_BUSY,   BUSY,         true,  false},
  {"uninstall",           {sim_adapter::vga},          " /U",  RESIDENT,     EXIT_UNINSTALLED,      UNINSTALLED,  false, false},
  {"uninstall_lower",     {sim_adapter::vga},          " /u",  RESIDENT,     EXIT_UNINSTALLED,      UNINSTALLED,  false, false},
  {"uninstall_shared",    {sim_adapter::vga},          " /U",  SHARED_SINCE, EXIT_UNINSTALLED,      UNINSTALLED,  false, false},
  {"uninstall_hooked",    {sim_adapter::vga},          " /U",  HOOKED_SINCE, EXIT_HOOKED_SINCE,     HOOKED,       true,  false},
  {"uninstall_none",      {sim_adapter::vga},          " /U",  NOTHING,      EXIT_NOT_RESIDENT,     NOT_RESIDENT, false, false},
  {"usage",               {sim_adapter::vga},          " /?",  NOTHING,      EXIT_USAGE,            USAGE,        false, false},
  {"usage_resident",      {sim_adapter::vga},          " /?",  RESIDENT,     EXIT_USAGE,            USAGE,        true,  false},
  {"unknown",             {sim_adapter::vga},          " /X",  NOTHING,      EXIT_UNKNOWN_ARGUMENT, UNKNOWN,      false, false},
  {"unknown_cga",         {sim_adapter::cga},          " U",   NOTHING,      EXIT_UNKNOWN_ARGUMENT, UNKNOWN,      false, false},
  {"stdout_file",         {sim_adapter::vga, 3, 25, 0, 0, false}, "", NOTHING, EXIT_INSTALLED,     INSTALLED,    true,  true},
};
// clang-format on

void PrintTo(const keeper_run& c, std::ostream* os) { *os << c.name; }

class KeeperRunTest : public testing::TestWithParam<keeper_run> {};

const uint8_t EARLIER_MUX = 0xC0;  // where a copy from an earlier run answers
const size_t SCREEN_COLUMNS = 80;  // the text mode at the DOS prompt

TEST_P(KeeperRunTest, StatusOutputAndWhatStaysResident) {
  const keeper_run& c = GetParam();
  sim_pc& m = sim_power_on(c.setup);
  sim_dos& dos = sim_dos_reset();
  if (c.state == MUX_FULL) dos.mux_taken.fill(true);
  if (c.state == MUX_LOW_TAKEN) dos.mux_taken[0] = dos.mux_taken[1] = true;
  const bool earlier = c.state == RESIDENT || c.state == SHARED_SINCE || c.state == HOOKED_SINCE ||
                       c.state >= SUSPENDED_COPY;
  if (earlier) {
    dos.resident = true;
    dos.mux = EARLIER_MUX;
    dos.mux_taken[EARLIER_MUX] = true;
    dos.version = c.state == OLD_VERSION ? 0x0100 : KEEPER_VERSION;
    dos.paragraphs = SIM_RESIDENT_PARAGRAPHS;
    dos.active = c.state != SUSPENDED_COPY;
    dos.calls_in_flight = c.state == CALL_INSIDE;
  }
  if (c.state == SHARED_SINCE) dos.above = sim_dos::SHARING_HOOK;
  if (c.state == HOOKED_SINCE) dos.above = sim_dos::PLAIN_HOOK;
  dos.tail = c.tail;

  EXPECT_EQ(sim_run_keeper(), c.status);
  EXPECT_EQ(m.stdout_bytes, c.out);
  // A line of the full screen width would wrap and leave an empty row after it.
  for (size_t start = 0, end; (end = c.out.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    EXPECT_LT(end - start, SCREEN_COLUMNS) << c.out.substr(start, end - start);
  EXPECT_EQ(dos.resident, c.resident);
  EXPECT_EQ(!m.blink, c.bright);
  const bool installed = c.status == EXIT_INSTALLED;
  EXPECT_EQ(dos.kept_paragraphs, installed ? SIM_RESIDENT_PARAGRAPHS : 0);
  if (c.status == EXIT_SUSPENDED || c.status == EXIT_RESUMED) {
    EXPECT_EQ(dos.active, c.status == EXIT_RESUMED);
  } else if (earlier) {
    EXPECT_EQ(dos.active, c.state != SUSPENDED_COPY);  // nothing else writes the flag
  }
  EXPECT_EQ(dos.environment_freed, installed);
  if (installed) {
    EXPECT_EQ(dos.mux, c.state == MUX_LOW_TAKEN ? 2 : 0);
  }
  if (earlier) {
    EXPECT_EQ(dos.mux_taken[EARLIER_MUX], c.resident);  // /U gives its number back
  }
  // Only an install, a copy made active again and a suspension touch the display: nothing
  // written to the screen but standard output.
  const bool switches = installed || c.status == EXIT_SUSPENDED || c.status == EXIT_RESUMED ||
                        (c.status == EXIT_ALREADY_RESIDENT && c.state == RESIDENT);
  if (!switches) {
    EXPECT_TRUE(m.port_writes.empty());
    EXPECT_TRUE(m.bios_calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, KeeperRunTest, testing::ValuesIn(KEEPER_RUNS), case_name{});

// The hook after an install: a program's calls, each followed by the state it must leave.
struct call_step {
  uint16_t ax, bx;
  bool bright;           // bit 7 a bright background after the call
  uint8_t keeper_calls;  // the keeper's own blink-service calls or CGA port writes it made
};

struct hook_case {
  const char* name;
  sim_adapter adapter;
  std::vector<call_step> steps;
};

// clang-format off
const std::vector<call_step> EGA_VGA_STEPS = {
  // AX      BX      bright calls
  {0x0003, 0,       true,  1},  // mode 3
  {0x0001, 0,       true,  1},  // mode 1
  {0x0083, 0,       true,  1},  // mode 3, display memory kept
  {0x1003, 0x0001,  false, 0},  // the program asks for blinking ...
  {0x0E41, 0,       false, 0},  // ... and keeps it through other calls ...
  {0x1110, 0,       true,  1},  // ... until a font load resets the display
  {0x1003, 0x0001,  false, 0},
  {0x0012, 0,       false, 0},  // graphics: the BIOS's own state, nothing switched ...
  {0x0003, 0,       true,  1},  // ... until the next text mode
  {0x4F02, 0x0003,  true,  1},  // a VESA mode set
  {0x1102, 0,       true,  1},  // a font load that keeps the rows
  {0x1120, 0,       true,  0},  // a graphics font: no call
};
const std::vector<call_step> CGA_STEPS = {
  {0x0003, 0,       true,  1},
  {0x0001, 0,       true,  1},
  {0x0083, 0,       true,  1},
  {0x0004, 0,       false, 0},  // graphics: the port keeps the BIOS's value
  {0x0002, 0,       true,  1},
  {0x0F00, 0,       true,  0},
};
// clang-format on

const hook_case HOOK_CASES[] = {
    {"vga", sim_adapter::vga, EGA_VGA_STEPS},
    {"ega", sim_adapter::ega, EGA_VGA_STEPS},
    {"cga", sim_adapter::cga, CGA_STEPS},
};

void PrintTo(const hook_case& c, std::ostream* os) { *os << c.name; }

// Every hook case starts with BRIGHTKP installed on its adapter's simulated PC.
class KeeperHookTest : public testing::TestWithParam<hook_case> {
 protected:
  void SetUp() override { ASSERT_EQ(sim_run_keeper(), EXIT_INSTALLED); }
  // BRIGHTKP run again with the command tail `tail`: its exit status.
  int run_again(const char* tail) {
    dos.tail = tail;
    return sim_run_keeper();
  }
  const hook_case& c = GetParam();
  sim_pc& m = sim_power_on({c.adapter});
  sim_dos& dos = sim_dos_reset();
};

TEST_P(KeeperHookTest, SwitchesAgainAfterEachModeSetInText) {
  for (const call_step& s : c.steps) {
    const size_t calls = m.bios_calls.size(), ports = m.port_writes.size();
    sim_video_call(s.ax, s.bx);
    const std::string step = "after AX=" + std::to_string(s.ax) + " BX=" + std::to_string(s.bx);
    EXPECT_EQ(!m.blink, s.bright) << step;
    EXPECT_EQ(m.bios_calls.size() - calls + m.port_writes.size() - ports, s.keeper_calls) << step;
    for (size_t i = calls; i < m.bios_calls.size(); ++i) {
      EXPECT_EQ(m.bios_calls[i].ax, 0x1003) << step;
      EXPECT_EQ(m.bios_calls[i].bx & 0xFF, 0) << step;
    }
    const uint8_t mode = m.bda[BDA_VIDEO_MODE];
    if (c.adapter == sim_adapter::cga && ports != m.port_writes.size()) {
      // The BIOS's copy for the mode, without the blink bit, in the register and the copy.
      EXPECT_EQ(m.port_writes.back().port, CGA_MODE_CONTROL_PORT) << step;
      EXPECT_EQ(m.port_writes.back().value, m.bda[BDA_CRT_MODE_SET]) << step;
      EXPECT_EQ(m.bda[BDA_CRT_MODE_SET] & CGA_MODE_BLINK, 0) << step;
      EXPECT_EQ(m.bda[BDA_CRT_MODE_SET] & 1, mode >= 2) << step;  // 80 columns in modes 2, 3
    }
  }
}

TEST_P(KeeperHookTest, UninstalledLeavesModeSetsBlinking) {
  ASSERT_EQ(run_again(" /U"), EXIT_UNINSTALLED);
  const size_t calls = m.bios_calls.size(), ports = m.port_writes.size();
  sim_video_call(0x0003);
  EXPECT_TRUE(m.blink);
  EXPECT_EQ(m.bios_calls.size(), calls);
  EXPECT_EQ(m.port_writes.size(), ports);
}

// Suspended by /B, the copy leaves every mode set blinking; run again, it switches at once and
// after every mode set from then on.
TEST_P(KeeperHookTest, SuspendedLeavesModeSetsBlinkingUntilActiveAgain) {
  ASSERT_EQ(run_again(" /B"), EXIT_SUSPENDED);
  EXPECT_TRUE(m.blink);
  sim_video_call(0x0003);
  EXPECT_TRUE(m.blink);
  ASSERT_EQ(run_again(""), EXIT_RESUMED);
  EXPECT_FALSE(m.blink);
  sim_video_call(0x0003);
  EXPECT_FALSE(m.blink);
}

INSTANTIATE_TEST_SUITE_P(Hook, KeeperHookTest, testing::ValuesIn(HOOK_CASES), case_name{});

}  // namespace
