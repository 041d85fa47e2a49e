// The adapter decision, one row per kind of adapter.
#include <gtest/gtest.h>

#include "display/adapter.hpp"
#include "platform/detect/classify.hpp"
#include "platform/pc.h"
#include "tests/unit/case_name.hpp"

namespace {

// Probe answers, as the BIOS gives them.
const uint8_t NO_DCC = 0x00;  // AL after int 10h AX=1A00h where the function does not exist
const uint8_t DCC = DCC_SUPPORTED;
const uint8_t NO_EGA = EGA_INFO;  // BL after int 10h AH=12h BL=10h where no EGA BIOS answered
const uint8_t MEM_256K = 3;
const uint16_t TABLE_3270 = 0x1234;  // CX OR DX after int 10h AX=3000h on a 3270 PC
const uint8_t VSYNC = HERCULES_STATUS_VSYNC;

struct detect_case {
  const char* name;
  adapter_probes probes;
  int16_t code;
};

// clang-format off
const detect_case DETECT_CASES[] = {
  // name                  mode cols last AL       BL     EGA BL     BH  CL     3270         3BAh    B800h   code
  {"vga_colour",          {3,   80,  24,  DCC,     0x08,  MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_VGA},
  {"vga_in_mode_7",       {7,   80,  24,  DCC,     0x08,  MEM_256K,  0,  0x09,  0,           0,      true}, ADAPTER_EGAMONO},
  {"vga_mono_display",    {7,   80,  24,  DCC,     0x07,  MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_enhanced_350",    {3,   80,  24,  NO_DCC,  0,     MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_EGA},
  {"ega_enhanced_200",    {3,   80,  24,  NO_DCC,  0,     1,         0,  0x08,  0,           0,      false}, ADAPTER_EGA},
  {"ega_as_second_card",  {3,   80,  24,  NO_DCC,  0,     MEM_256K,  0,  0x03,  0,           0,      false}, ADAPTER_EGA},
  {"ega_dcc_bios",        {3,   80,  24,  DCC,     0x04,  MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_EGA},
  {"ega_64k",             {3,   80,  24,  NO_DCC,  0,     0,         0,  0x09,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_200_line",        {3,   80,  24,  NO_DCC,  0,     MEM_256K,  0,  0x07,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_200_line_40col",  {1,   40,  24,  NO_DCC,  0,     MEM_256K,  0,  0x06,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_mono_display",    {7,   80,  24,  NO_DCC,  0,     MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_mono_switches",   {7,   80,  24,  NO_DCC,  0,     MEM_256K,  0,  0x0A,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_dcc_mono",        {7,   80,  24,  DCC,     0x05,  MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"mcga_analog",         {3,   80,  0,   DCC,     0x0C,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"mcga_mono",           {3,   80,  0,   DCC,     0x0B,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"mcga_digital",        {3,   80,  0,   DCC,     0x0A,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"pc3270",              {3,   80,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     TABLE_3270,  0,      false},  ADAPTER_PC3270},
  {"hercules",            {7,   80,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     0,           VSYNC,  false},  ADAPTER_HERCULES},
  {"cga",                 {3,   80,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"cga_40_columns",      {1,   40,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"cga_dcc_bios",        {3,   80,  0,   DCC,     0x02,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"pga_colour_mode",     {3,   80,  0,   DCC,     0x06,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"unknown_dcc_colour",  {3,   80,  0,   DCC,     0xFF,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"mda_beside_cga",      {7,   80,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     0,           0,      true},  ADAPTER_CGA},
  {"mda_dcc_beside_cga",  {7,   80,  0,   DCC,     0x01,  NO_EGA,    0,  0,     0,           0,      true},  ADAPTER_CGA},
  {"mda_alone",           {7,   80,  0,   NO_DCC,  0,     NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
  {"mda_dcc_alone",       {7,   80,  0,   DCC,     0x01,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
  {"no_dcc_display_mono", {7,   80,  0,   DCC,     0x00,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
};
// clang-format on

void PrintTo(const detect_case& c, std::ostream* os) { *os << c.name; }

class DetectTest : public testing::TestWithParam<detect_case> {};

TEST_P(DetectTest, ClassifiesProbeAnswers) {
  EXPECT_EQ(classify_adapter(GetParam().probes), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DetectTest, testing::ValuesIn(DETECT_CASES), case_name());

TEST(DetectTest, ReportsNoOtherNegativeOrUnusedCode) {
  // Every combination of the answers that mean yes or no, in every mode the BIOSes here set, with
  // the display codes and switch settings that exist.
  const uint8_t modes[] = {0, 1, 2, 3, 4, 6, 7, 0x10, 0x13};
  const uint8_t dccs[] = {0, 1, 2, 4, 5, 6, 7, 8, 0x0A, 0x0B, 0x0C, 0xFF};
  for (uint8_t mode : modes)
    for (uint8_t dcc : dccs)
      for (uint8_t sw = 0; sw < 12; ++sw)
        for (unsigned bits = 0; bits < 128; ++bits) {
          adapter_probes p = {mode,
                              80,
                              24,
                              bits & 1 ? DCC : NO_DCC,
                              dcc,
                              bits & 2 ? uint8_t(bits & 8 ? MEM_256K : 0) : NO_EGA,
                              uint8_t(bits & 4 ? 1 : 0),
                              sw,
                              uint16_t(bits & 16 ? TABLE_3270 : 0),
                              uint8_t(bits & 32 ? VSYNC : 0),
                              bool(bits & 64)};
          int16_t code = classify_adapter(p);
          EXPECT_TRUE(code == ADAPTER_NONE || code == 1 || code == 2 || code == 3 || code == 4 ||
                      code == 5 || code == 7 || code == 9 || code == 10)
              << code;
          if (mode != BIOS_MODE_MONO_TEXT) {
            EXPECT_NE(code, ADAPTER_NONE) << "colour mode " << +mode;
          }
        }
}

}  // namespace
