// Runs one emulator-test case on the simulated PC and prints the result in the harness's report
// format, so that the runner can compare the model with the emulator line by line.
//
// Usage: e2e_model ADAPTER FIELD...
//   ADAPTER  vga, ega, ega64k, ega200, ega_mono, mcga, cga, hercules, mda or pc3270
//   FIELD    the start state's fields (rig/start_state.py), decimal, in their order
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/sim_pc.hpp"
#include "start_state.h"  // generated from rig/start_state.py

namespace {

struct adapter_name {
  const char* name;
  sim_adapter adapter;
};

const adapter_name ADAPTERS[] = {
    {"vga", sim_adapter::vga},           {"ega", sim_adapter::ega},
    {"ega64k", sim_adapter::ega64k},     {"ega200", sim_adapter::ega200},
    {"ega_mono", sim_adapter::ega_mono}, {"mcga", sim_adapter::mcga},
    {"cga", sim_adapter::cga},           {"hercules", sim_adapter::hercules},
    {"mda", sim_adapter::mda},           {"pc3270", sim_adapter::pc3270},
};

const int ARG_COUNT = 2 + START_STATE_COUNT;

int usage() {
  std::fprintf(stderr, "usage: e2e_model ADAPTER and the %d start-state fields\n",
               START_STATE_COUNT);
  return 2;
}

// The simulated PC for a start state. It starts from the screen and cursor that the emulator's
// set-up leaves, whichever way it set them: the mode number (what a VESA mode set leaves in the
// BIOS data area, too), the rows (with the 8x8 font, too) and the cursor, which the simulated PC
// keeps in the BIOS data area alone. What happens around the runs (the count, the memory block,
// a picture's hold or blank screen, the command tail) the simulated PC does not model, except
// for the runs' count; the arguments it is to ignore, and a dropped switch is the control that
// it must tell from its own run.
sim_setup setup_for(const start_state& st, sim_adapter adapter) {
  sim_setup s;
  s.adapter = adapter;
  s.mode = st.mode;
  s.cols = st.cols;
  s.rows = st.rows;
  s.row = st.row;
  s.col = st.col;
  s.svga_graphics = st.vesa && start_vesa_graphics(st.vesa);
  s.stdout_device = st.out != START_OUT_FILE;
  s.stdout_null = st.out == START_OUT_NUL;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != ARG_COUNT) return usage();
  const adapter_name* adapter = nullptr;
  for (const adapter_name& a : ADAPTERS)
    if (std::strcmp(argv[1], a.name) == 0) adapter = &a;
  if (!adapter) return usage();
  start_state st;
  int n = 2;
#define TAKE(name) st.name = std::atoi(argv[n++]);
  START_STATE_FIELDS(TAKE)
#undef TAKE
  if (st.out > START_OUT_NUL) return usage();
  const sim_setup s = setup_for(st, adapter->adapter);
  const int runs = st.runs;

  sim_pc& m = sim_power_on(s);
  std::printf("start mode %02X cols %d rows %d row %d col %d\n", m.bda[BDA_VIDEO_MODE], m.cols,
              m.rows, m.cursor_row(), m.cursor_col());
  for (int run = 1; run <= runs; ++run) {
    size_t calls_before = m.bios_calls.size();
    size_t ports_before = m.port_writes.size();
    int status = sim_run();
    std::printf("run %d status %04X\n", run, status);
    for (size_t i = calls_before; i < m.bios_calls.size(); ++i)
      std::printf("call %d %04X %04X\n", run, m.bios_calls[i].ax, m.bios_calls[i].bx);
    for (size_t i = ports_before; i < m.port_writes.size(); ++i)
      std::printf("port %d %04X %02X\n", run, m.port_writes[i].port, m.port_writes[i].value);
  }
  std::printf("mode %02X\n", m.bda[BDA_VIDEO_MODE]);
  std::printf("cols %d\nrows %d\n", m.cols, m.rows);
  std::printf("cursor %d %d\n", m.cursor_row(), m.cursor_col());
  std::printf("crtmode %02X\n", m.bda[BDA_CRT_MODE_SET]);
  std::printf("blink %d\n", m.blink ? 1 : 0);
  for (int row = 0; row < m.rows; ++row) {
    std::printf("row %d", row);
    for (int col = 0; col < m.cols; ++col) std::printf(" %04X", m.cell(row, col));
    std::printf("\n");
  }
  std::printf("stdout");
  for (unsigned char c : m.stdout_bytes) std::printf(" %02X", c);
  std::printf("\n");
  return 0;
}
