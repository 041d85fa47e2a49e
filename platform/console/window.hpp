// The attribute console's window, fixed for the run from the adapter probes: whether the display
// is in a text mode at all, its rows, and the set-up that each target's console supplies.
#pragma once

#include <stdint.h>

#include "platform/detect/classify.hpp"
#include "platform/pc.h"

const uint8_t DEFAULT_TEXT_ROWS = 25;

// More rows than any text mode has (60 at most), and so few that a window of as many columns as
// the BIOS's byte can say still fits the text memory, and its rows fit 8 bits.
const uint8_t TEXT_ROWS_MAX = 64;
static_assert(TEXT_ROWS_MAX * UINT8_MAX * 2 <= TEXT_MEMORY_BYTES);

// Whether standard BIOS video mode `mode` (0 to BIOS_MODE_LAST_STANDARD) is a graphics mode by
// its number: all are but the text modes 0-3 and 7, so the CGA's 4-6 and the PCjr, EGA, VGA and
// MCGA modes 8-13h are.
bool bios_graphics_mode(uint8_t mode);

// Whether the display that the probes found, on adapter `gdriver`, is in a graphics mode, where
// there is no text screen to write: a standard graphics mode by its number, or, above mode 13h
// (SVGA and VESA modes, which the number does not describe), what a VGA's graphics controller
// says. Other adapters' modes above 13h count as text.
bool display_graphics(const adapter_probes& probes, int16_t gdriver);

// The console's bottom row, one less than its rows: on an EGA-class video BIOS the BIOS's row
// count, in every text mode; elsewhere, or where the count is more than TEXT_ROWS_MAX, that of
// DEFAULT_TEXT_ROWS. (Its columns are the BIOS's in every mode.)
uint8_t console_last_row(const adapter_probes& probes);

// Fixes the console's window for the run (the BIOS's columns, rows 0 to `last_row`) and where its
// video memory is, from the detection's probe answers (detected_probes): the mono screen in
// mode 7, the colour one otherwise, reached only during retrace when `cga` says the colour
// adapter is a CGA. The target: platform/dos/console.S, sim/console.cpp.
extern "C" void console_setup(uint8_t last_row, bool cga);
