// BRIGHTKP, the resident keeper: what each target supplies beneath its run (the multiplex
// look-up, the vectors, staying resident). Its exit statuses are platform/exit_status.h's.
#pragma once

#include <stdint.h>

#include "display/intensity.hpp"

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
