// The keeper's pure decisions: which calls make its hook act, in which modes it switches, on which
// adapters it installs, and what its command line asks for.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "display/intensity.hpp"
#include "keeper/resident.h"
#include "platform/detect/adapter.hpp"
#include "platform/pc.h"

// A row of the trigger table (keeper/triggers.cpp), laid out as keeper/resident.h names it for
// the hook's assembly.
struct keeper_trigger {
  uint16_t mask, first, span;
};
static_assert(offsetof(keeper_trigger, mask) == TRIGGER_MASK &&
                  offsetof(keeper_trigger, first) == TRIGGER_FIRST &&
                  offsetof(keeper_trigger, span) == TRIGGER_SPAN &&
                  sizeof(keeper_trigger) == TRIGGER_BYTES,
              "the hook reads the trigger table's rows by these offsets");
extern "C" const keeper_trigger keeper_triggers[KEEPER_TRIGGER_COUNT];

// Whether int 10h with this AX makes the hook switch again once the call has returned: a row of
// the table matches it, as the hook's own walk of the table decides (keeper/resident.S).
inline bool keeper_triggered_by(uint16_t ax) {
  for (const keeper_trigger& t : keeper_triggers)
    if (static_cast<uint16_t>((ax & t.mask) - t.first) <= t.span) return true;
  return false;
}

// Whether the keeper switches in BIOS video mode `mode` (KEEPER_SWITCH_MODES).
inline bool keeper_switches_in(uint8_t mode) {
  return mode > BIOS_MODE_LAST_STANDARD || (KEEPER_SWITCH_MODES >> mode & 1);
}

enum keeper_install : uint8_t {
  KEEPER_INSTALLS,    // CGA, EGA, VGA: switch now and stay resident
  KEEPER_WARNS,       // any other adapter: the keeper's own refusal, nothing installed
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
  REQUEST_STATUS,     // /S
  REQUEST_SUSPEND,    // /B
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
  switch (p[1] | LOWER_CASE_BIT) {
    case 'u':
      return REQUEST_UNINSTALL;
    case 's':
      return REQUEST_STATUS;
    case 'b':
      return REQUEST_SUSPEND;
  }
  return REQUEST_UNKNOWN;
}
