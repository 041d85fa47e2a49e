// The adapter decision, one row per kind of adapter.
#include <gtest/gtest.h>

#include "display/adapter.hpp"
#include "platform/detect/classify.hpp"
#include "platform/pc.h"

namespace {

struct detect_case {
  const char* name;
  adapter_probes probes;
  int16_t code;
};

// clang-format off
const detect_case DETECT_CASES[] = {
  // name                 mode cols last dcc?   dcc   ega?   mono   mem switch 3270  herc   B800h  code
  {"vga_colour",          {3,   80,  24,  true,  0x08, true,  false, 3, 0x09, false, false, false}, ADAPTER_VGA},
  {"vga_in_mode_7",       {7,   80,  24,  true,  0x08, true,  false, 3, 0x09, false, false, true}, ADAPTER_EGAMONO},
  {"vga_mono_display",    {7,   80,  24,  true,  0x07, true,  true,  3, 0x0B, false, false, false}, ADAPTER_EGAMONO},
  {"ega_enhanced_350",    {3,   80,  24,  false, 0,    true,  false, 3, 0x09, false, false, false}, ADAPTER_EGA},
  {"ega_enhanced_200",    {3,   80,  24,  false, 0,    true,  false, 1, 0x08, false, false, false}, ADAPTER_EGA},
  {"ega_as_second_card",  {3,   80,  24,  false, 0,    true,  false, 3, 0x03, false, false, false}, ADAPTER_EGA},
  {"ega_dcc_bios",        {3,   80,  24,  true,  0x04, true,  false, 3, 0x09, false, false, false}, ADAPTER_EGA},
  {"ega_64k",             {3,   80,  24,  false, 0,    true,  false, 0, 0x09, false, false, false}, ADAPTER_EGA64},
  {"ega_200_line",        {3,   80,  24,  false, 0,    true,  false, 3, 0x07, false, false, false}, ADAPTER_EGA64},
  {"ega_200_line_40col",  {1,   40,  24,  false, 0,    true,  false, 3, 0x06, false, false, false}, ADAPTER_EGA64},
  {"ega_mono_display",    {7,   80,  24,  false, 0,    true,  true,  3, 0x0B, false, false, false}, ADAPTER_EGAMONO},
  {"ega_mono_switches",   {7,   80,  24,  false, 0,    true,  false, 3, 0x0A, false, false, false}, ADAPTER_EGAMONO},
  {"ega_dcc_mono",        {7,   80,  24,  true,  0x05, true,  true,  3, 0x0B, false, false, false}, ADAPTER_EGAMONO},
  {"mcga_analog",         {3,   80,  0,   true,  0x0C, false, false, 0, 0,    false, false, false},  ADAPTER_MCGA},
  {"mcga_mono",           {3,   80,  0,   true,  0x0B, false, false, 0, 0,    false, false, false},  ADAPTER_MCGA},
  {"mcga_digital",        {3,   80,  0,   true,  0x0A, false, false, 0, 0,    false, false, false},  ADAPTER_MCGA},
  {"pc3270",              {3,   80,  0,   false, 0,    false, false, 0, 0,    true,  false, false},  ADAPTER_PC3270},
  {"hercules",            {7,   80,  0,   false, 0,    false, false, 0, 0,    false, true,  false},  ADAPTER_HERCULES},
  {"cga",                 {3,   80,  0,   false, 0,    false, false, 0, 0,    false, false, false},  ADAPTER_CGA},
  {"cga_40_columns",      {1,   40,  0,   false, 0,    false, false, 0, 0,    false, false, false},  ADAPTER_CGA},
  {"cga_dcc_bios",        {3,   80,  0,   true,  0x02, false, false, 0, 0,    false, false, false},  ADAPTER_CGA},
  {"pga_colour_mode",     {3,   80,  0,   true,  0x06, false, false, 0, 0,    false, false, false},  ADAPTER_CGA},
  {"unknown_dcc_colour",  {3,   80,  0,   true,  0xFF, false, false, 0, 0,    false, false, false},  ADAPTER_CGA},
  {"mda_beside_cga",      {7,   80,  0,   false, 0,    false, false, 0, 0,    false, false, true},  ADAPTER_CGA},
  {"mda_dcc_beside_cga",  {7,   80,  0,   true,  0x01, false, false, 0, 0,    false, false, true},  ADAPTER_CGA},
  {"mda_alone",           {7,   80,  0,   false, 0,    false, false, 0, 0,    false, false, false},  ADAPTER_NONE},
  {"mda_dcc_alone",       {7,   80,  0,   true,  0x01, false, false, 0, 0,    false, false, false},  ADAPTER_NONE},
  {"no_dcc_display_mono", {7,   80,  0,   true,  0x00, false, false, 0, 0,    false, false, false},  ADAPTER_NONE},
};
// clang-format on

void PrintTo(const detect_case& c, std::ostream* os) { *os << c.name; }

class DetectTest : public testing::TestWithParam<detect_case> {};

TEST_P(DetectTest, ClassifiesProbeAnswers) {
  EXPECT_EQ(classify_adapter(GetParam().probes), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DetectTest, testing::ValuesIn(DETECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetectTest, ReportsNoOtherNegativeOrUnusedCode) {
  // Every combination of the yes/no answers, in every mode the BIOSes here set, with the
  // display codes and switch settings that exist.
  const uint8_t modes[] = {0, 1, 2, 3, 4, 6, 7, 0x10, 0x13};
  const uint8_t dccs[] = {0, 0x0C, 0xFF, 1, 2, 4, 5, 6, 7, 8, 0x0A, 0x0B};
  for (uint8_t mode : modes)
    for (uint8_t dcc : dccs)
      for (uint8_t sw = 0; sw < 12; ++sw)
        for (unsigned bits = 0; bits < 128; ++bits) {
          adapter_probes p = {mode,
                              80,
                              24,
                              bool(bits & 1),
                              dcc,
                              bool(bits & 2),
                              bool(bits & 4),
                              uint8_t(bits & 8 ? 3 : 0),
                              sw,
                              bool(bits & 16),
                              bool(bits & 32),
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
