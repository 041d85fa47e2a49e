// Runs one emulator-test case on the simulated PC and prints the result in the harness's report
// format, so that the runner can compare the model with the emulator line by line.
//
// Usage: e2e_model ADAPTER MODE ROWS ROW COL RUNS STDOUT
//   ADAPTER  vga, ega, ega64k, ega200, ega_mono, mcga, cga, hercules, mda or pc3270
//   STDOUT   con (the console), file (a redirection) or nul (the null device)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sim/sim_pc.hpp"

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

const int ARG_COUNT = 8;

int usage() {
  std::fprintf(stderr, "usage: e2e_model ADAPTER MODE ROWS ROW COL RUNS con|file|nul\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != ARG_COUNT) return usage();
  sim_setup s;
  bool known = false;
  for (const adapter_name& a : ADAPTERS)
    if (std::strcmp(argv[1], a.name) == 0) s.adapter = a.adapter, known = true;
  std::string out = argv[7];
  if (!known || (out != "con" && out != "file" && out != "nul")) return usage();
  s.mode = std::atoi(argv[2]);
  s.rows = std::atoi(argv[3]);
  s.row = std::atoi(argv[4]);
  s.col = std::atoi(argv[5]);
  s.stdout_device = out != "file";
  s.stdout_null = out == "nul";
  int runs = std::atoi(argv[6]);

  sim_pc& m = sim_power_on(s);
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
