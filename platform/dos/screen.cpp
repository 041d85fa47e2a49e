// The text screen of a real PC: cells in video memory, the cursor through the video BIOS.
#include "platform/dos/io.hpp"
#include "platform/dos/screen.hpp"
#include "platform/platform.hpp"
#include "platform/target.hpp"

const uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
const uint16_t MONO_TEXT_SEGMENT = 0xB000;
const uint8_t VIDEO_SET_CURSOR = 0x02;  // int 10h AH: cursor of page BH to row DH, column DL
const uint8_t VIDEO_GET_CURSOR = 0x03;  // int 10h AH: cursor of page BH in DH, DL
const uint16_t CGA_STATUS_PORT = 0x3DA;  // CGA status register
const uint8_t CGA_STATUS_RETRACE = 0x01;  // bit 0: display not being drawn (retrace)
// An IBM CGA shows snow where the CPU reaches its memory while a line is drawn. A scan line
// lasts 64 us, far below this many port reads; the limit only stops a dead status port hanging.
const uint16_t CGA_RETRACE_POLLS = 0x400;

static uint16_t segment;
static bool retrace_sync;

void screen_setup(bool mono, bool cga) {
  segment = mono ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
  retrace_sync = cga && !mono;
}

// With interrupts off, waits for the start of a horizontal retrace, so that the access which
// follows falls inside it.
static void wait_retrace() {
  if (!retrace_sync) return;
  asm volatile("cli");
  uint16_t n = CGA_RETRACE_POLLS;
  while ((port_read(CGA_STATUS_PORT) & CGA_STATUS_RETRACE) && --n) {
  }
  n = CGA_RETRACE_POLLS;
  while (!(port_read(CGA_STATUS_PORT) & CGA_STATUS_RETRACE) && --n) {
  }
}

static void end_retrace() {
  if (retrace_sync) asm volatile("sti");
}

uint16_t screen_peek(uint16_t cell) {
  wait_retrace();
  uint16_t value = peek_far(segment, cell * 2);
  end_retrace();
  return value;
}

void screen_poke(uint16_t cell, uint16_t value) {
  wait_retrace();
  poke_far(segment, cell * 2, value);
  end_retrace();
}

uint16_t screen_cursor() {
  video_regs r = {};
  r.ax = VIDEO_GET_CURSOR << 8;
  video_bios(&r, &r);
  return r.dx;
}

void screen_place_cursor(uint16_t row_col) {
  video_regs r = {};
  r.ax = VIDEO_SET_CURSOR << 8;
  r.dx = row_col;
  video_bios(&r, &r);
}
