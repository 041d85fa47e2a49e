// The one interface through which the program reaches the PC: console, standard output, process
// exit, adapter detection, I/O ports and the video BIOS, bound at link time. Each function says
// who supplies it:
// - the target: on DOS its assembly in platform/dos/, in the host tests the simulated PC in sim/;
// - the shared C++ of platform/, the same on every target, over routines the target supplies
//   beneath it and that are declared beside it: probe_adapter and probe_graphics_controller in
//   platform/detect/probe.hpp, console_setup in platform/console/window.hpp;
// - the keeper's resident code, which in BRIGHTKP takes the place of a shared binding.
// BRIGHTKP's run rests on further target routines of its own, declared in keeper/keeper.hpp.
#pragma once

#include <stdint.h>

#include "platform/exit_status.h"
#include "platform/pc.h"

// The operations have C linkage, so that a target may supply them in assembly.
extern "C" {

// Register block handed to the video BIOS; AL/AH and BL/BH are the low and high bytes.
struct video_regs {
  uint16_t ax, bx, cx, dx, si, di;
  uint16_t cflag;  // non-zero when the BIOS returned with carry set
  uint16_t flags;
};

// Identifies the display adapter from the hardware without changing the display, and stores its
// code (see platform/detect/adapter.hpp) in *gdriver. *gmode receives a graphics mode number of no
// defined value. Shared C++: platform/detect/detect.cpp, over the target's probes.
void detect_adapter(int16_t* gdriver, int16_t* gmode);

// Fixes the console's window for the run from the display that detect_adapter found (call that
// first): the columns and rows of the text mode in force, and its video memory and timing for
// adapter `gdriver`. Returns false, changing nothing, where the display is in a graphics mode,
// which has no text screen for the console; the console is then not to be used. Shared C++:
// platform/console/window.cpp, over the target's console_setup.
bool console_open(int16_t gdriver);

// Formatted print to standard output. Knows "%d" (signed decimal, of the argument's low 16 bits:
// the program's values are 16-bit); every "\n" goes out as CR LF. On a character device each
// call is one DOS write at the hardware cursor; on a file the text is held and written by
// terminate(). Write errors are ignored. The target: platform/dos/stdout.S, sim/stdout.cpp.
void stdout_printf(const char* format, ...);

// Writes any held standard output and ends the process with `status` (platform/exit_status.h).
// The target: platform/dos/stdout.S, sim/stdout.cpp.
[[noreturn]] void terminate(int status);

// Makes `attr` (all eight bits) the attribute of everything the console writes from now on.
// The target: platform/dos/console.S, sim/console.cpp.
void console_set_attr(uint8_t attr);

// Both operations below first bring a hardware cursor found outside the window into it: right
// of the right edge, to the next row's left column; below the bottom row, to the bottom row,
// keeping its column, with the window scrolled up by one row.

// Blanks the cursor's row from the cursor to the window's right edge in the current attribute.
// The cursor does not move, once it is in the window. The target: platform/dos/console.S,
// sim/console.cpp.
void console_clear_eol();

// Writes `text` at the hardware cursor straight into the text screen in the current attribute:
// LF moves down, CR to the left column, other bytes are stored; the cursor wraps at the right
// edge and the window scrolls up at the bottom, the cursor then on the bottom row. The hardware
// cursor is left behind the text. The target: platform/dos/console.S, sim/console.cpp.
void console_write(const char* text);

// Writes `value` to I/O port `port`. The target: platform/dos/hardware.S, sim/hardware.cpp.
void port_write(uint16_t port, uint8_t value);

// Loads AX..DI from *in, calls interrupt 10h, and stores the registers, the carry and the flags
// into *out (which may be in). The target: platform/dos/hardware.S, sim/hardware.cpp.
void video_bios(const video_regs* in, video_regs* out);

// Calls interrupt 10h with AX and BX, for a service that takes no other register and returns
// nothing; the other registers are as the caller left them. Shared C++ (platform/video_call.cpp,
// through video_bios), but in BRIGHTKP the keeper's resident code (keeper/resident.S).
void video_call(uint16_t ax, uint16_t bx);

// Reads and writes a byte of the BIOS data area (segment 0040h). The target:
// platform/dos/hardware.S, sim/hardware.cpp.
uint8_t bda_peek(uint16_t offset);
void bda_poke(uint16_t offset, uint8_t value);

}  // extern "C"

// The program's entry, supplied by the program (run/main.cpp) and called once by the target's
// startup (platform/dos/start.S, sim/machine.cpp). It returns the exit status, with which the
// target then terminates.
extern "C" int brightbg_main();
