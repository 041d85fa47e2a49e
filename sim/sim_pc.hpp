// The simulated PC that host tests run the program on: adapter, text screen, cursor, BIOS data,
// adapter registers, standard output, and logs of every port write and video BIOS call.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/platform.hpp"

enum class sim_adapter : uint8_t {
  mda,       // plain monochrome adapter
  hercules,  // Hercules monochrome card
  cga,
  mcga,
  ega,       // 256 KB on an enhanced colour display
  ega64k,    // 64 KB on an enhanced colour display
  ega200,    // on a 200-line colour display
  ega_mono,  // on a monochrome display
  vga,
  pc3270,
};

struct sim_setup {
  sim_adapter adapter = sim_adapter::vga;
  uint8_t mode = 3;   // BIOS video mode at start
  uint8_t rows = 25;  // text rows on the screen (43, 50 or 60 on an EGA or VGA)
  uint8_t row = 0;    // hardware cursor at start, anywhere the BIOS data can say
  uint8_t col = 0;
  uint8_t cols = 0;            // text columns, where a mode above 7 has other than 80
  bool svga_graphics = false;  // a mode above 13h that a VGA's graphics controller shows as
                               // graphics (modes up to 13h: as their number says)
  bool stdout_device = true;   // standard output is the console, not a file
  bool stdout_null = false;    // ... the character device is NUL, which shows nothing
  bool second_cga = false;     // a CGA beside a monochrome adapter
};

struct sim_port_write {
  uint16_t port;
  uint8_t value;
  bool operator==(const sim_port_write&) const = default;
};

struct sim_pc {
  sim_setup setup;
  uint8_t cols = 0;
  uint8_t rows = 0;
  std::vector<uint16_t> cells;   // display page 0: character low, attribute high
  uint8_t bda[256] = {};         // BIOS data area, segment 0040h
  uint8_t cga_mode_control = 0;  // last value written to 3D8h (the register is write-only)
  bool cga_written = false;
  bool blink = true;    // attribute bit 7 blinks on the screen the samples go to
  uint8_t gc_misc = 0;  // VGA graphics controller's miscellaneous register
  std::vector<sim_port_write> port_writes;
  std::vector<video_regs> bios_calls;  // video_bios calls, as the registers went in
  std::string stdout_bytes;            // every byte DOS received on handle 1
  uint16_t stdout_writes = 0;          // how many DOS writes carried them

  uint16_t cell(uint8_t row, uint8_t col) const { return cells[row * cols + col]; }
  std::string row_text(uint8_t row) const;
  uint8_t cursor_row() const;
  uint8_t cursor_col() const;
};

// What a cell of a freshly set-up screen holds, so that untouched cells can be told apart.
uint16_t sim_prefill(uint16_t cell);

// Builds the machine that the platform functions act on, screen pre-filled.
sim_pc& sim_power_on(const sim_setup& setup);

// The machine the platform functions act on.
sim_pc& sim_machine();

// Runs the program once on the current machine, as DOS would, and returns its exit status.
int sim_run();
