// Adapter detection on the simulated PC: the probe answers each kind of adapter gives.
#include "platform/detect/classify.hpp"
#include "platform/detect/probe.hpp"
#include "platform/pc.h"
#include "platform/sim/sim_pc.hpp"

struct adapter_answers {
  sim_adapter adapter;
  bool dcc_supported;
  uint8_t dcc;
  bool ega_bios;
  bool ega_mono;
  uint8_t ega_memory;
  uint8_t ega_switches;
  bool pc3270;
  bool hercules;
  bool colour_memory;
};

static const adapter_answers ANSWERS[] = {
    // adapter            dcc?   dcc   ega?   mono   mem  switch 3270   herc   B800h
    {sim_adapter::mda, false, 0, false, false, 0, 0, false, false, false},
    {sim_adapter::hercules, false, 0, false, false, 0, 0, false, true, false},
    {sim_adapter::cga, false, 0, false, false, 0, 0, false, false, true},
    {sim_adapter::mcga, true, 0x0C, false, false, 0, 0, false, false, true},
    {sim_adapter::ega, false, 0, true, false, 3, 0x09, false, false, true},
    {sim_adapter::ega64k, false, 0, true, false, 0, 0x09, false, false, true},
    {sim_adapter::ega200, false, 0, true, false, 3, 0x07, false, false, true},
    {sim_adapter::ega_mono, false, 0, true, true, 3, 0x0B, false, false, false},
    {sim_adapter::vga, true, 0x08, true, false, 3, 0x09, false, false, true},
    {sim_adapter::pc3270, false, 0, false, false, 0, 0, true, false, true},
};

void probe_adapter(adapter_probes* probes) {
  sim_pc& m = sim_machine();
  adapter_probes& p = *probes;
  p = {};
  p.mode = m.bda[BDA_VIDEO_MODE];
  for (const adapter_answers& a : ANSWERS) {
    if (a.adapter != m.setup.adapter) continue;
    p = {p.mode,         0,          0,          a.dcc_supported,
         a.dcc,          a.ega_bios, a.ega_mono, a.ega_memory,
         a.ega_switches, a.pc3270,   a.hercules, a.colour_memory};
  }
  p.columns = m.bda[BDA_SCREEN_COLUMNS];
  p.last_row = m.bda[BDA_SCREEN_LAST_ROW];
  if (p.mode != BIOS_MODE_MONO_TEXT) {
    p.hercules = false;  // the mode 7 probes are not run in a colour mode
    p.colour_memory = false;
  } else if (m.setup.second_cga) {
    p.colour_memory = true;
  }
}
