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

// Where the keeper stands on the multiplex interrupt (AMIS, int 2Dh).
struct keeper_presence {
  uint8_t resident;  // non-zero: a copy of BRIGHTKP answers on `mux`
  uint8_t free;      // non-zero (and no copy): `mux` is the first number nobody answers on
  uint8_t mux;       // the multiplex number
  uint16_t segment;  // the resident copy's segment (its PSP)
};

// Each declaration below says who supplies it: keeper/ (the same on every target), or the target
// (the DOS build in keeper/dos.S and platform/dos/, the simulated PC in sim/keeper.cpp).
extern "C" {

// Asks every multiplex number for its signature. The target.
void keeper_look_up(keeper_presence* presence);

// Asks the copy resident on multiplex number `mux` to uninstall itself, and returns its answer:
// AMIS_UNINSTALLED (both vectors unlinked, its memory freed) or AMIS_UNINSTALL_FAILED (a handler
// without an interrupt sharing header sits above it, nothing changed). The target; on DOS the
// resident part does the work (keeper/resident.S), for /U and any AMIS remover alike.
uint8_t keeper_uninstall(uint8_t mux);

// The switch method the resident hook uses (an intensity_method). The target's resident part.
extern uint8_t keeper_method;

// Puts the resident part in place with its multiplex number `mux` and switch method `method`,
// hooks int 10h and int 2Dh, and frees the environment. The resident part's variables are
// written from here on only. The target.
void keeper_hook(uint8_t mux, uint8_t method);

// The command tail: its length byte, then the text. The target.
const uint8_t* command_tail();

// Paragraphs from the PSP to the end of the resident part. The target (the DOS link map).
uint16_t keeper_resident_paragraphs();

// Writes any held standard output, ends the process with status 0 and keeps the first
// `paragraphs` of its memory. The target: on DOS platform/dos/stdout.S, not keeper/dos.S, as it
// starts as terminate() does, with the held text that only stdout.S sees (its buffer's end and
// its flush are that file's own); from keeper/dos.S it would need both made global and their
// two-instruction use written a second time. Its own section keeps it out of BRIGHTBG.COM.
[[noreturn]] void terminate_resident(uint16_t paragraphs);

// The resident part's work after a video BIOS call that may have brought blinking back: the
// switch again by keeper_method, where the mode now in force is one the keeper switches in.
// keeper/ (resident.cpp); the target's hook calls it.
void keeper_reapply();

// The keeper's entry, called by the startup. keeper/ (keeper.cpp).
int brightkp_main();
}
