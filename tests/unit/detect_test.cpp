// The adapter decision, one row per kind of adapter.
#include <gtest/gtest.h>

#include "platform/detect/adapter.hpp"
#include "platform/detect/classify.hpp"
#include "platform/pc.h"
#include "sim/probe_answers.hpp"
#include "tests/unit/case_name.hpp"

namespace {

struct detect_case {
  const char* name;
  adapter_probes probes;
  int16_t code;
};

// clang-format off
const detect_case DETECT_CASES[] = {
  // name                  mode cols last AL       BL                EGA BL     BH  CL     3270         3BAh    B800h   code
  {"vga_colour",          {3,   80,  24,  DCC,     DCC_VGA_COLOUR,   MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_VGA},
  {"vga_in_mode_7",       {7,   80,  24,  DCC,     DCC_VGA_COLOUR,   MEM_256K,  0,  0x09,  0,           0,      true}, ADAPTER_EGAMONO},
  {"vga_mono_display",    {7,   80,  24,  DCC,     DCC_VGA_MONO,     MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_enhanced_350",    {3,   80,  24,  NO_DCC,  0,                MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_EGA},
  {"ega_enhanced_200",    {3,   80,  24,  NO_DCC,  0,                1,         0,  0x08,  0,           0,      false}, ADAPTER_EGA},
  {"ega_as_second_card",  {3,   80,  24,  NO_DCC,  0,                MEM_256K,  0,  0x03,  0,           0,      false}, ADAPTER_EGA},
  {"ega_dcc_bios",        {3,   80,  24,  DCC,     DCC_EGA_COLOUR,   MEM_256K,  0,  0x09,  0,           0,      false}, ADAPTER_EGA},
  {"ega_64k",             {3,   80,  24,  NO_DCC,  0,                0,         0,  0x09,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_200_line",        {3,   80,  24,  NO_DCC,  0,                MEM_256K,  0,  0x07,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_200_line_40col",  {1,   40,  24,  NO_DCC,  0,                MEM_256K,  0,  0x06,  0,           0,      false}, ADAPTER_EGA64},
  {"ega_mono_display",    {7,   80,  24,  NO_DCC,  0,                MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_mono_switches",   {7,   80,  24,  NO_DCC,  0,                MEM_256K,  0,  0x0A,  0,           0,      false}, ADAPTER_EGAMONO},
  {"ega_dcc_mono",        {7,   80,  24,  DCC,     DCC_EGA_MONO,     MEM_256K,  1,  0x0B,  0,           0,      false}, ADAPTER_EGAMONO},
  {"mcga_analog",         {3,   80,  0,   DCC,     DCC_MCGA_ANALOG,  NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"mcga_mono",           {3,   80,  0,   DCC,     DCC_MCGA_MONO,    NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"mcga_digital",        {3,   80,  0,   DCC,     DCC_MCGA_DIGITAL, NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_MCGA},
  {"pc3270",              {3,   80,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     TABLE_3270,  0,      false},  ADAPTER_PC3270},
  {"hercules",            {7,   80,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     0,           VSYNC,  false},  ADAPTER_HERCULES},
  {"cga",                 {3,   80,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"cga_40_columns",      {1,   40,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"cga_dcc_bios",        {3,   80,  0,   DCC,     DCC_CGA,          NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"pga_colour_mode",     {3,   80,  0,   DCC,     DCC_PGA,          NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"unknown_dcc_colour",  {3,   80,  0,   DCC,     DCC_UNKNOWN,      NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_CGA},
  {"mda_beside_cga",      {7,   80,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     0,           0,      true},  ADAPTER_CGA},
  {"mda_dcc_beside_cga",  {7,   80,  0,   DCC,     DCC_MDA,          NO_EGA,    0,  0,     0,           0,      true},  ADAPTER_CGA},
  {"mda_alone",           {7,   80,  0,   NO_DCC,  0,                NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
  {"mda_dcc_alone",       {7,   80,  0,   DCC,     DCC_MDA,          NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
  {"no_dcc_display_mono", {7,   80,  0,   DCC,     DCC_NONE,         NO_EGA,    0,  0,     0,           0,      false},  ADAPTER_NONE},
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
  const uint8_t dccs[] = {DCC_NONE,         DCC_MDA,       DCC_CGA,         DCC_EGA_COLOUR,
                          DCC_EGA_MONO,     DCC_PGA,       DCC_VGA_MONO,    DCC_VGA_COLOUR,
                          DCC_MCGA_DIGITAL, DCC_MCGA_MONO, DCC_MCGA_ANALOG, DCC_UNKNOWN};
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
