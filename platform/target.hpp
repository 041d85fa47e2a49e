// What each target (DOS or the simulated PC) supplies beneath the shared console, standard
// output and detection code: raw text screen cells, the hardware cursor, and three DOS calls.
#pragma once

#include <stdint.h>

#include "platform/adapter_detect.hpp"

// Hardware cursor of display page 0 as the video BIOS holds it: row in the high byte, column in
// the low byte.
uint16_t screen_cursor();
void screen_place_cursor(uint16_t row_col);

// Character cells of display page 0, numbered row by row from the top left; a cell is the
// character in the low byte and its attribute in the high byte.
uint16_t screen_peek(uint16_t cell);
void screen_poke(uint16_t cell, uint16_t value);

// Fixes the console's window for the run, from the probe answers and the BIOS data area.
void console_setup(const adapter_probes& probes);

// DOS: whether standard output (handle 1) is a character device rather than a file.
bool dos_stdout_is_device();
// DOS: writes `length` bytes to standard output; errors and short writes are ignored.
void dos_write(const char* bytes, uint16_t length);
// DOS: ends the process with `status`.
[[noreturn]] void dos_exit(uint8_t status);
