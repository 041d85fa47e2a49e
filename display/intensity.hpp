// Switches attribute bit 7 from blinking to bright backgrounds, by the method the adapter needs.
#pragma once

#include <stdint.h>

#include "platform/detect/adapter.hpp"
#include "platform/pc.h"

enum intensity_method : uint8_t {
  INTENSITY_CGA_PORT,    // write the CGA mode control register
  INTENSITY_VIDEO_BIOS,  // EGA/VGA video BIOS blink-or-intensity service
  INTENSITY_NONE,        // no known method: warn and switch nothing
};

// The switching method for an adapter code.
inline intensity_method intensity_method_for(int16_t gdriver) {
  if (gdriver == ADAPTER_EGA || gdriver == ADAPTER_VGA) return INTENSITY_VIDEO_BIOS;
  if (gdriver == ADAPTER_CGA) return INTENSITY_CGA_PORT;
  return INTENSITY_NONE;
}

// Whether BIOS video mode `mode` is one of the CGA text modes 0-3.
bool cga_text_mode(uint8_t mode);

// The CGA mode control value that turns blinking off in BIOS video mode `mode`, given the BIOS's
// copy of the register. In a CGA text mode the copy with the blink bit cleared keeps the mode's
// own column and colour bits; any other mode gets the 80-column text value.
uint8_t cga_mode_control_value(uint8_t mode, uint8_t bios_copy);

// Switches attribute bit 7 to bright backgrounds by `method`; INTENSITY_NONE switches nothing.
// BRIGHTBG calls it once through enable_bright_background; the resident keeper after every mode
// set.
void switch_to_intensity(intensity_method method);

// The switch for an adapter code: by its method, or the warning where it has none.
void enable_bright_background(int16_t gdriver);
