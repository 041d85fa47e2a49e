// What the simulated PC's own files share beyond the test-facing sim_pc.hpp.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

const uint8_t TELETYPE_SCROLL_FILL = 0x07;  // attribute the BIOS teletype gives a new bottom row

// How a run ends: DOS's exit call unwinds back to sim_run().
struct sim_exit {
  uint8_t status;
};

// Whether the machine's adapter has an EGA-class video BIOS.
bool sim_ega_class();

// Places the hardware cursor of display page 0.
void sim_place_cursor(unsigned row, unsigned col);

// The video BIOS's blink-or-intensity service (AX=1003h) with this BX, on an EGA-class BIOS.
void sim_blink_service(uint16_t bx);

// The video BIOS's mode set: the BIOS data area's mode, columns and CGA register copy, and the
// adapter blinking again.
void sim_set_mode(uint8_t mode);
