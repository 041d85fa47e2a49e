// What the DOS test programs (HARNESS.COM and the boot-disk loader) share: far memory and ports,
// the video BIOS, the machine they find, the start-state screen pattern, the attribute controller
// read-back, and the lines of the report, which each program sends through its own put().
#pragma once

#include <stdint.h>

#include "platform/pc.h"

// Real-mode far memory through FS, which neither the compiler nor the string instructions use.
static inline uint16_t peek_far(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

static inline void poke_far(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

static inline uint8_t port_read(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

static inline void port_write(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

static inline uint8_t bda(uint16_t offset) { return peek_far(BDA_SEGMENT, offset); }

// A near address in the program's segment, as DOS and BIOS calls want it in a register.
static inline uint16_t near(const volatile void* p) { return reinterpret_cast<uintptr_t>(p); }

const uint16_t HOOK_LOG_MAX = 256;  // int 10h calls each start file's hook keeps

// Video BIOS, int 10h, beyond what the program itself uses.
const uint16_t VIDEO_LOAD_8X8_FONT = 0x1112;        // AX: ROM 8x8 font, 43 rows on EGA, 50 on VGA
const uint16_t VIDEO_ALTERNATE_350_LINES = 0x1201;  // AX with BL=30h: 350 scan lines next mode set
const uint8_t ALTERNATE_SCAN_LINES = 0x30;          // BL: scan lines for text modes
const uint16_t VESA_CONTROLLER_INFO = 0x4F00;       // AX: VBE controller information at ES:DI
const uint16_t VESA_INFO_SIZE = 512;

// ROM.
const uint16_t ROM_SEGMENT = 0xF000;
const uint16_t ROM_MODEL_BYTE = 0xFFFE;  // FFh Tandy, FDh PCjr, FCh AT class

// VGA attribute controller: reading the status register resets its address/data flip-flop.
const uint16_t AC_ADDRESS_PORT = 0x3C0;
const uint16_t AC_DATA_READ_PORT = 0x3C1;
const uint8_t AC_MODE_CONTROL_INDEX = 0x30;  // index 10h with bit 5 set: the display stays on

const uint8_t DEFAULT_ROWS = 25;

struct regs {
  uint16_t ax, bx, cx, dx;
};

static inline regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                         uint16_t di = 0) {
  // Some BIOSes lose BP; ES is the program's own segment, as the VBE call wants for ES:DI.
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               :
               : "cc", "memory", "si");
  return {ax, bx, cx, dx};
}

// Which machine this is, taken before the start state is set.
struct machine {
  uint8_t model;  // ROM model byte
  uint8_t start_mode;
  regs dcc;   // int 10h AX=1A00h
  regs ega;   // int 10h AH=12h BL=10h
  regs vesa;  // int 10h AX=4F00h
};

static inline machine probe_machine() {
  static uint8_t vesa_info[VESA_INFO_SIZE];
  machine m;
  m.start_mode = bda(BDA_VIDEO_MODE);
  m.model = peek_far(ROM_SEGMENT, ROM_MODEL_BYTE);
  m.dcc = int10(VIDEO_DISPLAY_COMBINATION);
  m.ega = int10(VIDEO_EGA_INFO, EGA_INFO);
  m.vesa = int10(VESA_CONTROLLER_INFO, 0, 0, 0, near(vesa_info));
  return m;
}

static inline uint16_t text_segment(uint8_t mode) {
  return mode == BIOS_MODE_MONO_TEXT ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
}

// Fills the screen with the simulated PC's power-on pattern (printable characters, attributes
// 01h-7Fh), or blank cells for showing to people.
static inline void prefill_screen(uint16_t segment, uint16_t cells, bool blank) {
  const uint8_t PREFILL_ATTRS = 0x7F, PREFILL_CHARS = 94;
  const uint16_t BLANK_CELL = 0x0720;  // a space in light grey on black
  for (uint16_t i = 0; i < cells; ++i)
    poke_far(segment, i * 2,
             blank ? BLANK_CELL : (1 + i % PREFILL_ATTRS) << 8 | ('!' + i % PREFILL_CHARS));
}

// The attribute controller's mode control register (bit 3: attribute bit 7 blinks).
static inline uint8_t attribute_mode_register(uint8_t mode) {
  uint16_t status = mode == BIOS_MODE_MONO_TEXT ? MDA_STATUS_PORT : CGA_STATUS_PORT;
  port_read(status);
  port_write(AC_ADDRESS_PORT, AC_MODE_CONTROL_INDEX);
  uint8_t value = port_read(AC_DATA_READ_PORT);
  port_read(status);
  return value;
}

// The report: lines of a key and its values, written through the program's put().

static void put(char c);

static inline void put_text(const char* s) {
  while (*s) put(*s++);
}

const uint8_t BYTE_DIGITS = 2;  // hexadecimal digits of a byte, and of a word
const uint8_t WORD_DIGITS = 4;
const uint8_t DECIMAL = 0;  // put_field: the value in decimal

static inline void put_hex(uint16_t v, uint8_t digits) {
  const char HEX[] = "0123456789ABCDEF";
  while (digits) put(HEX[(v >> (4 * --digits)) & 0xF]);
}

static inline void put_decimal(uint16_t v) {
  char digits[5];
  uint8_t n = 0;
  do {
    digits[n++] = '0' + v % 10;
    v /= 10;
  } while (v);
  while (n) put(digits[--n]);
}

// A value in hex with `hex_digits`, or in decimal.
static inline void put_value(uint16_t v, uint8_t hex_digits) {
  if (hex_digits)
    put_hex(v, hex_digits);
  else
    put_decimal(v);
}

// " key value".
static inline void put_pair(const char* key, uint16_t v, uint8_t hex_digits) {
  put(' ');
  put_text(key);
  put(' ');
  put_value(v, hex_digits);
}

// "key value" as a line of its own.
static inline void put_field(const char* key, uint16_t v, uint8_t hex_digits) {
  put_text(key);
  put(' ');
  put_value(v, hex_digits);
  put('\n');
}

static inline void put_machine(const machine& m) {
  put_text("machine model ");
  put_hex(m.model, BYTE_DIGITS);
  put_text(" dcc ");
  put_hex(m.dcc.ax, WORD_DIGITS);
  put(' ');
  put_hex(m.dcc.bx, WORD_DIGITS);
  put_pair("ega", m.ega.bx, WORD_DIGITS);
  put_pair("vesa", m.vesa.ax, WORD_DIGITS);
  put_pair("startmode", m.start_mode, BYTE_DIGITS);
  put('\n');
}

// One line a call: the run's number, AX and BX, from a log of AX, BX pairs.
static inline void put_calls(uint8_t run, const volatile uint16_t* log, uint16_t calls) {
  for (uint16_t c = 0; c < calls && c < HOOK_LOG_MAX; ++c) {
    put_text("call ");
    put_decimal(run);
    put(' ');
    put_hex(log[c * 2], WORD_DIGITS);
    put(' ');
    put_hex(log[c * 2 + 1], WORD_DIGITS);
    put('\n');
  }
}

// What the runs left: mode, window, cursor, the CGA register's BIOS copy, the attribute
// controller's mode register.
static inline void put_state(uint8_t mode, uint8_t cols, uint8_t rows, uint16_t cursor,
                             uint8_t ac_mode) {
  put_field("mode", mode, BYTE_DIGITS);
  put_field("cols", cols, DECIMAL);
  put_field("rows", rows, DECIMAL);
  put_text("cursor ");
  put_decimal(cursor >> 8);
  put(' ');
  put_decimal(cursor & 0xFF);
  put('\n');
  put_field("crtmode", bda(BDA_CRT_MODE_SET), BYTE_DIGITS);
  put_field("acmode", ac_mode, BYTE_DIGITS);
}

// Every cell of the screen, a line a row.
static inline void put_screen(uint16_t segment, uint8_t cols, uint8_t rows) {
  for (uint8_t row = 0; row < rows; ++row) {
    put_text("row ");
    put_decimal(row);
    for (uint8_t col = 0; col < cols; ++col) {
      put(' ');
      put_hex(peek_far(segment, (row * cols + col) * 2), WORD_DIGITS);
    }
    put('\n');
  }
}
