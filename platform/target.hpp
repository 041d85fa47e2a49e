// What each target (DOS or the simulated PC) supplies beneath the shared console, standard
// output and detection code: the probe answers, raw text screen cells, the hardware cursor,
// and three DOS calls. C linkage, so that a target may supply them in assembly.
#pragma once

#include <stdint.h>

#include "platform/adapter_detect.hpp"

extern "C" {

// Fills *probes with what the hardware answers to the adapter probes; mode 7's probes
// (Hercules, colour memory) only in mode 7. Leaves the display as it was.
void probe_adapter(adapter_probes* probes);

// Tells the screen what the detection found: mono text (video memory at B000h, else B800h),
// and a CGA, whose memory is reached only during retrace.
void screen_setup(bool mono, bool cga);

// Hardware cursor of display page 0 as the video BIOS holds it: row in the high byte, column in
// the low byte.
unsigned screen_cursor();
void screen_place_cursor(unsigned row_col);

// Character cells of display page 0 are numbered row by row from the top left; a cell holds the
// character in its low byte and the attribute in its high byte.
// Stores `value` into `count` cells from `cell` on.
void screen_fill(unsigned cell, unsigned count, unsigned value);
// Copies `count` cells from `from` to `to`, lowest first (so `to` must not be above `from`).
void screen_copy(unsigned to, unsigned from, unsigned count);

// DOS: whether standard output (handle 1) is a character device rather than a file.
bool dos_stdout_is_device();
// DOS: writes `length` bytes to standard output; errors and short writes are ignored.
void dos_write(const char* bytes, unsigned length);
// DOS: ends the process with `status`.
[[noreturn]] void dos_exit(uint8_t status);

}  // extern "C"

// Fixes the console's window for the run, from the probe answers and the BIOS data area.
void console_setup(const adapter_probes& probes);
