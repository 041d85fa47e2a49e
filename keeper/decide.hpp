// The keeper's pure decisions: which video BIOS calls make the resident hook act, in which modes
// it switches, on which adapters it installs, and what its command line asks for.
#pragma once

#include <stdint.h>

#include "display/intensity.hpp"
#include "platform/console/window.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/pc.h"

// Character generator loads that reprogram the display for a text mode (AH=11h): AL=00h-04h
// load a font into the current mode, AL=10h-14h do the same and recalculate the rows, which
// resets the attribute controller on most BIOSes.
const uint8_t CHARGEN_LOAD_FIRST = 0x00;
const uint8_t CHARGEN_LOAD_LAST = 0x04;
const uint8_t CHARGEN_RECALCULATE = 0x10;  // added to a load's AL: recalculate the rows too

// Whether a video BIOS call with this AX may have brought blinking back, so that the hook
// switches again once the BIOS has returned: a mode set (with or without the no-clear bit), a
// VESA mode set, or a text character generator load.
inline bool keeper_acts_on(uint16_t ax) {
  const uint8_t ah = ax >> 8, al = ax & 0xFF;
  if (ah == VIDEO_SET_MODE || ax == VESA_SET_MODE) return true;
  if (ah != VIDEO_CHARGEN) return false;
  const uint8_t load = al >= CHARGEN_RECALCULATE ? al - CHARGEN_RECALCULATE : al;
  return load <= CHARGEN_LOAD_LAST;
}

// Whether the keeper switches in BIOS video mode `mode`: not in a standard graphics mode, where
// the CGA's value would force 80-column text onto the display, so the keeper waits there for the
// next text mode set. Above the standard modes it switches: only an EGA or VGA has such modes,
// and there the BIOS call is harmless in graphics too (their BIOSes leave bit 3 of the
// attribute controller's mode register clear in every graphics mode).
inline bool keeper_switches_in(uint8_t mode) {
  return mode > BIOS_MODE_LAST_STANDARD || !bios_graphics_mode(mode);
}

enum keeper_install : uint8_t {
  KEEPER_INSTALLS,    // CGA, EGA, VGA: switch now and stay resident
  KEEPER_WARNS,       // any other adapter: BRIGHTBG's warning, nothing installed
  KEEPER_NO_ADAPTER,  // no adapter (code -2): the fatal message, nothing installed
};

// What an install does on an adapter.
inline keeper_install keeper_install_for(int16_t gdriver) {
  if (gdriver == ADAPTER_NONE) return KEEPER_NO_ADAPTER;
  return intensity_method_for(gdriver) == INTENSITY_NONE ? KEEPER_WARNS : KEEPER_INSTALLS;
}

enum keeper_request : uint8_t {
  REQUEST_INSTALL,    // no argument
  REQUEST_UNINSTALL,  // /U
  REQUEST_USAGE,      // /?
  REQUEST_UNKNOWN,    // anything else
};

// What the command tail asks for: its length byte, then its text. Blanks and tabs around the one
// argument do not count; the switch character may be / or -, the letter either case.
keeper_request keeper_request_for(const uint8_t* tail);
