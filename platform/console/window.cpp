// The attribute console's window: whether there is a text screen, its rows, and its set-up from
// the adapter detection's probe answers.
#include "platform/console/window.hpp"

#include "platform/detect/adapter.hpp"
#include "platform/detect/probe.hpp"
#include "platform/pc.h"
#include "platform/platform.hpp"

bool bios_graphics_mode(uint8_t mode) {
  return mode > BIOS_MODE_CGA_LAST_TEXT && mode != BIOS_MODE_MONO_TEXT;
}

bool display_graphics(const adapter_probes& p, int16_t gdriver) {
  if (p.mode <= BIOS_MODE_LAST_STANDARD) return bios_graphics_mode(p.mode);
  return gdriver == ADAPTER_VGA && probe_graphics_controller() & VGA_GC_MISC_GRAPHICS;
}

uint8_t console_last_row(const adapter_probes& p) {
  // No text mode has more rows than this. A larger count in the BIOS data (a stray byte there)
  // would aim the console past the text memory, at the video BIOS above it.
  if (ega_bios(p) && p.last_row < TEXT_ROWS_MAX) return p.last_row;
  return DEFAULT_TEXT_ROWS - 1;
}

bool console_open(int16_t gdriver) {
  const adapter_probes& p = detected_probes;
  if (display_graphics(p, gdriver)) return false;
  console_setup(console_last_row(p), gdriver == ADAPTER_CGA);
  return true;
}
