// I/O ports, the video BIOS and the BIOS data area of the simulated PC.
#include "platform/pc.h"
#include "sim/sim_internal.hpp"
#include "sim/sim_pc.hpp"

void port_write(uint16_t port, uint8_t value) {
  sim_pc& m = sim_machine();
  m.port_writes.push_back({port, value});
  bool cga_present = m.setup.adapter == sim_adapter::cga || m.setup.second_cga;
  if (port != CGA_MODE_CONTROL_PORT || !cga_present) return;
  m.cga_mode_control = value;
  m.cga_written = true;
  // The samples are on the CGA's own screen unless it is the second adapter beside a mono one.
  if (m.setup.adapter == sim_adapter::cga) m.blink = value & CGA_MODE_BLINK;
}

void sim_blink_service(uint16_t bx) {
  if (!sim_ega_class()) return;
  sim_pc& m = sim_machine();
  m.blink = bx & 1;
  // The BIOS keeps its copy of the CGA-style mode control value in step: before the VGA,
  // bit 5 there is the only record of the blink state.
  m.bda[BDA_CRT_MODE_SET] &= ~CGA_MODE_BLINK;
  if (m.blink) m.bda[BDA_CRT_MODE_SET] |= CGA_MODE_BLINK;
}

void video_bios(const video_regs* in, video_regs* out) {
  sim_pc& m = sim_machine();
  m.bios_calls.push_back(*in);
  video_regs r = *in;
  bool blink_service = r.ax == (VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY);
  if (blink_service) sim_blink_service(r.bx);
  r.cflag = 0;
  *out = r;
}

uint8_t bda_peek(uint16_t offset) { return sim_machine().bda[offset]; }

void bda_poke(uint16_t offset, uint8_t value) { sim_machine().bda[offset] = value; }
