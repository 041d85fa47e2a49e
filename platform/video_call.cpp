// The video BIOS call with AX and BX only, through video_bios and a register block: the binding
// of every program but the resident keeper, whose own binding (keeper/resident.S) keeps no block.
#include "platform/platform.hpp"

void video_call(uint16_t ax, uint16_t bx) {
  // The block is static: addressed directly, it is 5 bytes shorter than a block in the frame
  // through SP. The other registers stay unset: the services called through here take none.
  static video_regs regs;
  regs.ax = ax;
  regs.bx = bx;
  video_bios(&regs, &regs);
}
