// The keeper's pure decisions: in which modes it switches, on which adapters it installs, and what
// its command line asks for. Which calls make the hook act is decided in its assembly
// (keeper/resident.S).
#pragma once

#include <stdint.h>

#include "display/intensity.hpp"
#include "platform/console/window.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/pc.h"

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

const char TAB = '\t';
const char SWITCH_SLASH = '/';
const char SWITCH_DASH = '-';
const char LOWER_CASE_BIT = 0x20;

// What the command tail asks for: its length byte, then its text. Blanks and tabs around the one
// argument do not count; the switch character may be / or -, the letter either case.
inline keeper_request keeper_request_for(const uint8_t* tail) {
  const char* p = reinterpret_cast<const char*>(tail + 1);
  const char* end = p + *tail;
  while (p < end && (*p == BLANK || *p == TAB)) ++p;
  while (end > p && (end[-1] == BLANK || end[-1] == TAB)) --end;
  if (p == end) return REQUEST_INSTALL;
  if (end - p != 2 || (p[0] != SWITCH_SLASH && p[0] != SWITCH_DASH)) return REQUEST_UNKNOWN;
  if (p[1] == '?') return REQUEST_USAGE;
  if ((p[1] | LOWER_CASE_BIT) == 'u') return REQUEST_UNINSTALL;
  return REQUEST_UNKNOWN;
}
