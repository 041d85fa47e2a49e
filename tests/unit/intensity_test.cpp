// The choice of switching method, and the CGA mode control value in each BIOS mode.
#include "display/intensity.hpp"

#include <gtest/gtest.h>

#include "platform/detect/adapter.hpp"

namespace {

TEST(IntensityMethodTest, OnlyCgaEgaAndVgaAreSwitched) {
  struct {
    int16_t gdriver;
    intensity_method method;
  } const cases[] = {
      {ADAPTER_CGA, INTENSITY_CGA_PORT},
      {ADAPTER_EGA, INTENSITY_VIDEO_BIOS},
      {ADAPTER_VGA, INTENSITY_VIDEO_BIOS},
      {ADAPTER_MCGA, INTENSITY_NONE},
      {ADAPTER_EGA64, INTENSITY_NONE},
      {ADAPTER_EGAMONO, INTENSITY_NONE},
      {ADAPTER_HERCULES, INTENSITY_NONE},
      {ADAPTER_PC3270, INTENSITY_NONE},
      {0, INTENSITY_NONE},
      {6, INTENSITY_NONE},
      {8, INTENSITY_NONE},
      {-1, INTENSITY_NONE},
      {0x0101, INTENSITY_NONE},
      {0x0109, INTENSITY_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(intensity_method_for(c.gdriver), c.method) << c.gdriver;
}

TEST(CgaModeControlTest, ClearsOnlyTheBlinkBitInTextModesAndWrites09hElsewhere) {
  struct {
    uint8_t mode, bios_copy, value;
    bool text;
  } const cases[] = {
      // mode copy  value  text: the IBM BIOS's copies for modes 0-3, then graphics and mono
      {0, 0x2C, 0x0C, true},  {1, 0x28, 0x08, true},  {2, 0x2D, 0x0D, true},
      {3, 0x29, 0x09, true},  {3, 0x09, 0x09, true},  {4, 0x2A, 0x09, false},
      {6, 0x1E, 0x09, false}, {7, 0x29, 0x09, false}, {0x13, 0x00, 0x09, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cga_text_mode(c.mode), c.text) << +c.mode;
    EXPECT_EQ(cga_mode_control_value(c.mode, c.bios_copy), c.value) << +c.mode;
  }
}

}  // namespace
