// The blink-to-intensity switch: CGA mode control register, EGA/VGA video BIOS, or a warning.
#include "display/intensity.hpp"

#include "platform/platform.hpp"

static const char WARNING[] =
    "\nWarning:  Graphics adapter must be CGA, EGA, or VGA for intense background\n";

bool cga_text_mode(uint8_t mode) { return mode <= BIOS_MODE_CGA_LAST_TEXT; }

uint8_t cga_mode_control_value(uint8_t mode, uint8_t bios_copy) {
  if (cga_text_mode(mode)) return bios_copy & ~CGA_MODE_BLINK;
  return CGA_MODE_TEXT80_INTENSITY;
}

void switch_to_intensity(intensity_method method) {
  if (method == INTENSITY_CGA_PORT) {
    // The IBM BIOS rewrites 3D8h from its copy at 0040:0065h when it scrolls in 80-column
    // text, so the copy must say the same or blinking comes back at the next scroll. In
    // 40-column text the 80-column value would switch the dot clock and the monitor would
    // lose sync, so a text mode keeps its own bits and only loses the blink bit.
    uint8_t mode = bda_peek(BDA_VIDEO_MODE);
    uint8_t value = cga_mode_control_value(mode, bda_peek(BDA_CRT_MODE_SET));
    if (cga_text_mode(mode)) bda_poke(BDA_CRT_MODE_SET, value);
    port_write(CGA_MODE_CONTROL_PORT, value);
  } else if (method == INTENSITY_VIDEO_BIOS) {
    video_call(VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY, VIDEO_INTENSITY);
  }
}

void enable_bright_background(int16_t gdriver) {
  intensity_method method = intensity_method_for(gdriver);
  if (method == INTENSITY_NONE)
    stdout_printf(WARNING);
  else
    switch_to_intensity(method);
}
