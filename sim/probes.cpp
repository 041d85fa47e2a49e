// Adapter detection on the simulated PC: the probe answers each kind of adapter gives.
#include <stdexcept>

#include "platform/detect/classify.hpp"
#include "platform/detect/probe.hpp"
#include "platform/pc.h"
#include "sim/probe_answers.hpp"
#include "sim/sim_pc.hpp"

// What the BIOS hands back to each probe on each kind of adapter.
struct adapter_answers {
  sim_adapter adapter;
  uint8_t dcc_function;  // AL from int 10h AX=1A00h
  uint8_t dcc;
  uint8_t ega_memory;  // BL from int 10h AH=12h BL=10h: EGA_INFO where nothing answers
  uint8_t ega_mono;
  uint8_t ega_switches;
  uint16_t pc3270;
  uint8_t hercules;
  bool colour_memory;
};

static const adapter_answers ANSWERS[] = {
    // clang-format off
    // adapter              AL      BL    BL        BH  CL    3270        3BAh   B800h
    {sim_adapter::mda,      NO_DCC, 0,    NO_EGA,   0,  0,    0,          0,     false},
    {sim_adapter::hercules, NO_DCC, 0,    NO_EGA,   0,  0,    0,          VSYNC, false},
    {sim_adapter::cga,      NO_DCC, 0,    NO_EGA,   0,  0,    0,          0,     true},
    {sim_adapter::mcga,     DCC,    0x0C, NO_EGA,   0,  0,    0,          0,     true},
    {sim_adapter::ega,      NO_DCC, 0,    MEM_256K, 0,  0x09, 0,          0,     true},
    {sim_adapter::ega64k,   NO_DCC, 0,    0,        0,  0x09, 0,          0,     true},
    {sim_adapter::ega200,   NO_DCC, 0,    MEM_256K, 0,  0x07, 0,          0,     true},
    {sim_adapter::ega_mono, NO_DCC, 0,    MEM_256K, 1,  0x0B, 0,          0,     false},
    {sim_adapter::vga,      DCC,    0x08, MEM_256K, 0,  0x09, 0,          0,     true},
    {sim_adapter::pc3270,   NO_DCC, 0,    NO_EGA,   0,  0,    TABLE_3270, 0,     true},
    // clang-format on
};

void probe_adapter() {
  sim_pc& m = sim_machine();
  adapter_probes& p = detected_probes;
  p = {};
  p.mode = m.bda[BDA_VIDEO_MODE];
  for (const adapter_answers& a : ANSWERS) {
    if (a.adapter != m.setup.adapter) continue;
    p = {p.mode,         0,        0,          a.dcc_function, a.dcc, a.ega_memory, a.ega_mono,
         a.ega_switches, a.pc3270, a.hercules, a.colour_memory};
  }
  p.columns = m.bda[BDA_SCREEN_COLUMNS];
  p.last_row = m.bda[BDA_SCREEN_LAST_ROW];
  if (p.mode != BIOS_MODE_MONO_TEXT) {
    p.hercules = 0;  // the mode 7 probes are not run in a colour mode
    p.colour_memory = false;
  } else if (m.setup.second_cga) {
    p.colour_memory = true;
  }
}

// The graphics controller's index register is readable on a VGA only; anywhere else a probe of it
// would change a register that cannot be put back, so a call there is the program's fault.
uint8_t probe_graphics_controller() {
  sim_pc& m = sim_machine();
  if (m.setup.adapter != sim_adapter::vga)
    throw std::logic_error("the graphics controller is probed on an adapter other than a VGA");
  return m.gc_misc;
}
