// BRIGHTKP, the resident keeper: its exit statuses and what each target supplies beneath its run
// (the multiplex look-up, the vectors, staying resident).
#pragma once

#include <stdint.h>

#include "display/intensity.hpp"

// Exit statuses, numbered with BRIGHTBG's, which are 0 (a complete run), 1 (no 80386), 2 (a
// block too small), 3 (a graphics mode) and 8 (no adapter). The keeper's startup refuses with
// 1 and 2 as BRIGHTBG's does, and it ends with 8 where there is no adapter (those three are
// platform/pc.h's, the same for both programs); it never ends with 3, as it installs in a
// graphics mode too and switches at the next text mode set.
const uint8_t EXIT_INSTALLED = 0;
const uint8_t EXIT_ALREADY_RESIDENT = 4;   // a copy answers on the multiplex interrupt already
const uint8_t EXIT_UNINSTALLED = 5;        // /U: the copy is gone, both vectors put back
const uint8_t EXIT_HOOKED_SINCE = 6;       // /U refused: another program hooked a vector since
const uint8_t EXIT_NOT_RESIDENT = 7;       // /U with no copy resident
const uint8_t EXIT_NOT_SWITCHED = 9;       // an adapter BRIGHTBG does not switch: not installed
const uint8_t EXIT_USAGE = 10;             // /?
const uint8_t EXIT_UNKNOWN_ARGUMENT = 11;  // the usage, for an argument the keeper does not know
const uint8_t EXIT_NO_MULTIPLEX = 12;      // all 256 multiplex numbers are taken
const uint8_t EXIT_STATUS_ACTIVE = 13;     // /S: a copy is resident and switching
const uint8_t EXIT_STATUS_SUSPENDED = 14;  // /S: a copy is resident, suspended by /B
const uint8_t EXIT_SUSPENDED = 15;         // /B: blinking now, the copy stays but does nothing
const uint8_t EXIT_RESUMED = 16;           // no argument: the suspended copy is active again
const uint8_t EXIT_UNINSTALL_BUSY = 17;    // /U refused: a call is inside the keeper now
const uint8_t EXIT_OTHER_VERSION = 18;     // /B, /S or resuming: the copy is another version

// Where the keeper stands on the multiplex interrupt (AMIS, int 2Dh).
struct keeper_presence {
  uint8_t resident;     // non-zero: a copy of BRIGHTKP answers on `mux`
  uint8_t free;         // non-zero (and no copy): `mux` is the first number nobody answers on
  uint8_t mux;          // the multiplex number
  uint16_t segment;     // the resident copy's segment (its PSP)
  uint16_t version;     // its version (AMIS installation check's CX)
  uint8_t active;       // of a copy of this version: non-zero unless suspended (/B)
  uint16_t paragraphs;  // its memory block's size, PSP included
};

// Each declaration below says who supplies it: keeper/ (the same on every target), or the target
// (the DOS build in keeper/dos.S and platform/dos/, the simulated PC in sim/keeper.cpp).
extern "C" {

// Asks every multiplex number for its signature. The target.
void keeper_look_up(keeper_presence* presence);

// Asks the copy resident on multiplex number `mux` to uninstall itself, and returns its answer:
// AMIS_UNINSTALLED (both vectors unlinked, its memory freed), AMIS_UNINSTALL_FAILED (a handler
// without an interrupt sharing header sits above it, nothing changed) or AMIS_NOT_NOW (an int 10h
// call is inside it, nothing changed). The target; on DOS the
// resident part does the work (keeper/resident.S), for /U and any AMIS remover alike.
uint8_t keeper_uninstall(uint8_t mux);

// Writes the flag of the copy of this version resident at `segment`: non-zero, it switches after
// every trigger; zero, it only chains. The target.
void keeper_set_active(uint16_t segment, uint8_t active);

// Puts the resident part in place with its multiplex number `mux` and the CGA's path (non-zero
// `cga_path`) or the EGA/VGA's, hooks int 10h and int 2Dh, sets the disk transfer area back to
// the parent's and frees the environment; returns the paragraphs to keep. The resident part's
// variables are written from here on only. The target.
uint16_t keeper_hook(uint8_t mux, uint8_t cga_path);

// The command tail: its length byte, then the text. The target.
const uint8_t* command_tail();

// Writes any held standard output, ends the process with status 0 and keeps the first
// `paragraphs` of its memory. The target: on DOS in platform/dos/stdout.S, not keeper/dos.S,
// because it flushes the held text whose buffer and flush only that file sees.
[[noreturn]] void terminate_resident(uint16_t paragraphs);

// The keeper's entry, called by the startup. keeper/ (keeper.cpp).
int brightkp_main();
}
