// The keeper on the simulated PC: DOS's side of it (the command tail, the multiplex numbers, the
// two vectors, the resident copy) and a program's video BIOS calls through its hook.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

struct sim_dos {
  std::string tail;                      // the command tail's text, without its length and CR
  std::array<bool, 256> mux_taken = {};  // multiplex numbers other programs answer on
  bool resident = false;                 // a copy of the keeper is resident ...
  uint8_t mux = 0;                       // ... answering on this number
  // What hooked int 10h or int 2Dh above the resident copy since it was installed.
  enum above_keeper : uint8_t { NOTHING, SHARING_HOOK, PLAIN_HOOK };
  above_keeper above = NOTHING;  // SHARING_HOOK: with an interrupt sharing header; PLAIN: without
  uint16_t version = 0;          // the resident copy's version ...
  uint16_t paragraphs = 0;       // ... and its memory block's size
  uint8_t active = 0;            // its flag: 0 where suspended
  bool cga_path = false;         // the path it keeps: the CGA's, else the EGA/VGA's
  uint8_t calls_in_flight = 0;   // int 10h calls inside it (one a test makes the uninstall meet)
  bool environment_freed = false;
  uint16_t kept_paragraphs = 0;  // what the DOS keep call asked for; 0 when the run ended
};

// The paragraphs the keeper keeps resident on the simulated PC, and where its copy is.
const uint16_t SIM_RESIDENT_PARAGRAPHS = 28;
const uint16_t SIM_SEGMENT = 0x1234;

// The simulated DOS, fresh: nothing resident, every multiplex number free.
sim_dos& sim_dos_reset();
sim_dos& sim_dos_state();

// Runs the keeper once on the current machine, as DOS would, and returns its exit status.
int sim_run_keeper();

// A program's int 10h call with this AX and BX: the BIOS's own work, then the keeper's hook where
// a copy is resident.
void sim_video_call(uint16_t ax, uint16_t bx = 0);
