// The keeper's platform on the simulated PC: the multiplex look-up, the resident copy's answer to
// the uninstall request, staying resident, and a program's video BIOS calls: the BIOS's work, then
// the hook's decision and switch.
#include "keeper/keeper.hpp"

#include "display/intensity.hpp"
#include "keeper/decide.hpp"
#include "platform/platform.hpp"
#include "sim/sim_internal.hpp"
#include "sim/sim_keeper.hpp"
#include "sim/sim_pc.hpp"

static sim_dos dos;
static uint8_t tail[PSP_TAIL_BYTES];

sim_dos& sim_dos_reset() { return dos = sim_dos{}; }
sim_dos& sim_dos_state() { return dos; }

void keeper_look_up(keeper_presence* p) {
  *p = keeper_presence{};
  for (unsigned mux = 0; mux < dos.mux_taken.size(); ++mux) {
    if (dos.resident && mux == dos.mux) {
      *p = keeper_presence{
          1, 0, static_cast<uint8_t>(mux), SIM_SEGMENT, dos.version, dos.active, dos.paragraphs};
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
  if (dos.calls_in_flight) return AMIS_NOT_NOW;
  dos.resident = false;
  dos.mux_taken[dos.mux] = false;
  return AMIS_UNINSTALLED;
}

void keeper_set_active(uint16_t segment, uint8_t active) {
  if (segment == SIM_SEGMENT) dos.active = active;
}

uint16_t keeper_hook(uint8_t mux, uint8_t cga_path) {
  dos.cga_path = cga_path;
  dos.active = 1;
  dos.version = KEEPER_VERSION;
  dos.paragraphs = SIM_RESIDENT_PARAGRAPHS;
  dos.resident = true;
  dos.mux = mux;
  dos.mux_taken[mux] = true;
  dos.environment_freed = true;
  return SIM_RESIDENT_PARAGRAPHS;
}

const uint8_t* command_tail() {
  tail[0] = dos.tail.size();
  for (unsigned i = 0; i < dos.tail.size(); ++i) tail[1 + i] = dos.tail[i];
  return tail;
}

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

// The resident hook's switch once a call has returned, where the copy is active: the installed
// adapter's path, where the mode now in force is one the keeper switches in.
static void sim_keeper_switch() {
  if (dos.active && keeper_switches_in(bda_peek(BDA_VIDEO_MODE)))
    switch_to_intensity(dos.cga_path ? INTENSITY_CGA_PORT : INTENSITY_VIDEO_BIOS);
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
  if (dos.resident && keeper_triggered_by(ax)) sim_keeper_switch();
}
