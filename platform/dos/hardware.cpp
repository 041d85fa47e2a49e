// I/O port output, the video BIOS interrupt and the BIOS data area on a real PC.
#include "platform/dos/io.hpp"
#include "platform/platform.hpp"

const uint16_t FLAGS_CARRY = 0x0001;

void port_write(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

void video_bios(const video_regs* in, video_regs* out) {
  uint16_t ax = in->ax, bx = in->bx, cx = in->cx, dx = in->dx, si = in->si, di = in->di;
  uint16_t flags;
  // Some old BIOSes lose BP across int 10h; the compiler may keep a frame in it.
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp\n\tpushfw\n\tpopw %w6"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=m"(flags)
               :
               : "cc", "memory");
  *out = {ax, bx, cx, dx, si, di, static_cast<uint16_t>(flags & FLAGS_CARRY), flags};
}

uint8_t bda_peek(uint16_t offset) { return peek_far(BDA_SEGMENT, offset); }

void bda_poke(uint16_t offset, uint8_t value) {
  uint16_t word = peek_far(BDA_SEGMENT, offset);
  poke_far(BDA_SEGMENT, offset, (word & 0xFF00) | value);
}
