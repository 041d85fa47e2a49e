// BRIGHTKP, the resident keeper: what each target supplies beneath its run (the multiplex
// look-up, the vectors, staying resident). Its exit statuses are platform/exit_status.h's.
#pragma once

#include <stdint.h>

#include "display/intensity.hpp"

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
