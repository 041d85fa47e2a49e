// Adapter codes reported by the adapter detection, and the ones the program acts on.
#pragma once

#include <stdint.h>

const int16_t ADAPTER_NONE = -2;  // no graphics-capable adapter: a plain monochrome card

// What each program prints on ADAPTER_NONE, with the code, before it ends with EXIT_NO_ADAPTER:
// one text for both, whose program name the compiler joins to it.
#define NO_ADAPTER_MESSAGE(program) program ":  No graphics adapter detected, gdriver = %d\n"
const int16_t ADAPTER_CGA = 1;
const int16_t ADAPTER_MCGA = 2;
const int16_t ADAPTER_EGA = 3;      // EGA, more than 64 KB, enhanced colour display
const int16_t ADAPTER_EGA64 = 4;    // EGA with 64 KB, or on a 200-line colour display
const int16_t ADAPTER_EGAMONO = 5;  // EGA or VGA driving a monochrome display
const int16_t ADAPTER_HERCULES = 7;
const int16_t ADAPTER_VGA = 9;
const int16_t ADAPTER_PC3270 = 10;
