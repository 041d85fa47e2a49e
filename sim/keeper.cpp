// The keeper's platform on the simulated PC: the multiplex look-up, the resident copy's answer to
// the uninstall request, staying resident, and a program's video BIOS calls: the BIOS's work, then
// the hook's decision and switch.
#include "keeper/keeper.hpp"

#include "keeper/decide.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_keeper.hpp"
#include "sim/sim_pc.hpp"

// Any size: the simulated PC only passes it on to DOS.
const uint16_t SIM_RESIDENT_PARAGRAPHS = 48;
const uint16_t SIM_SEGMENT = 0x1234;  // where the resident copy's PSP is

static sim_dos dos;
static uint8_t tail[PSP_TAIL_BYTES];

uint8_t keeper_method;

sim_dos& sim_dos_reset() { return dos = sim_dos{}; }
sim_dos& sim_dos_state() { return dos; }

void keeper_look_up(keeper_presence* p) {
  *p = keeper_presence{};
  for (unsigned mux = 0; mux < dos.mux_taken.size(); ++mux) {
    if (dos.resident && mux == dos.mux) {
      *p = keeper_presence{1, 0, static_cast<uint8_t>(mux), SIM_SEGMENT};
      return;
    }
    if (!dos.mux_taken[mux] && !p->free) {
      p->free = 1;
      p->mux = mux;
    }
  }
}

// The resident part's answer: it unlinks itself from under handlers with interrupt sharing
// headers, and refuses under one without.
uint8_t keeper_uninstall(uint8_t mux) {
  if (!dos.resident || mux != dos.mux || dos.above == sim_dos::PLAIN_HOOK)
    return AMIS_UNINSTALL_FAILED;
  dos.resident = false;
  dos.mux_taken[dos.mux] = false;
  return AMIS_UNINSTALLED;
}

void keeper_hook(uint8_t mux, uint8_t method) {
  keeper_method = method;
  dos.resident = true;
  dos.mux = mux;
  dos.mux_taken[mux] = true;
  dos.environment_freed = true;
}

const uint8_t* command_tail() {
  tail[0] = dos.tail.size();
  for (unsigned i = 0; i < dos.tail.size(); ++i) tail[1 + i] = dos.tail[i];
  return tail;
}

uint16_t keeper_resident_paragraphs() { return SIM_RESIDENT_PARAGRAPHS; }

void terminate_resident(uint16_t paragraphs) {
  dos.kept_paragraphs = paragraphs;
  terminate(EXIT_INSTALLED);
}

int sim_run_keeper() {
  try {
    terminate(brightkp_main());
  } catch (const sim_exit& e) {
    return e.status;
  }
}

// The hook's decision, as keeper/resident.S makes it: a mode set (with or without the no-clear
// bit), a VESA mode set, or a text character generator load, with or without recalculating the
// rows.
static bool sim_hook_acts(uint16_t ax) {
  const uint8_t ah = ax >> 8, al = ax & 0xFF;
  if (ah == VIDEO_SET_MODE || ax == VESA_SET_MODE) return true;
  return ah == VIDEO_CHARGEN && (al & ~CHARGEN_RECALCULATE) <= CHARGEN_LOAD_LAST;
}

// The BIOS's side of the calls the keeper's tests make: mode sets, VESA mode sets (a VESA mode
// number leaves a mode byte of the BIOS's own in the data area), character generator loads
// (those that recalculate the rows reset the attribute controller, and so the blink bit), and
// the blink-or-intensity service.
const uint8_t SIM_VESA_MODE_BYTE = 0xFF;

void sim_video_call(uint16_t ax, uint16_t bx) {
  const uint8_t ah = ax >> 8, al = ax & 0xFF;
  if (ah == VIDEO_SET_MODE) {
    sim_set_mode(al & ~VIDEO_MODE_NO_CLEAR);
  } else if (ax == VESA_SET_MODE) {
    sim_set_mode(bx <= UINT8_MAX ? bx : SIM_VESA_MODE_BYTE);
  } else if (ah == VIDEO_CHARGEN && al >= CHARGEN_RECALCULATE &&
             al <= CHARGEN_RECALCULATE + CHARGEN_LOAD_LAST) {
    sim_machine().blink = true;
  } else if (ax == (VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY)) {
    sim_blink_service(bx);
  }
  if (dos.resident && sim_hook_acts(ax)) keeper_reapply();
}
