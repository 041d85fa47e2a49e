// What the DOS test programs (HARNESS.COM and the boot-disk loader) share: far memory and ports,
// the video BIOS, the machine they find, the start-state screen pattern, the attribute controller
// read-back, and the lines of the report, which each program sends through its own put().
#pragma once

#include <stdint.h>

#include "platform/pc.h"
#include "rig/programs/far_memory.hpp"
#include "rig/programs/hook_log.h"
#include "start_state.h"  // generated from rig/start_state.py

// rig/programs/dos_exec.S: runs the program at `path` with the command tail `tail` (length,
// text, CR) through DOS's EXEC. Returns 0, or DOS's error code.
extern "C" uint16_t dos_exec(const char* path, const uint8_t* tail);

// A command tail as DOS's EXEC takes it, made from its text: the length, the text, then CR.
template <unsigned N>
struct command_tail {
  uint8_t bytes[N + 1];
  constexpr command_tail(const char (&text)[N]) : bytes{} {
    bytes[0] = N - 1;
    for (unsigned i = 0; i + 1 < N; ++i) bytes[i + 1] = text[i];
    bytes[N] = '\r';
  }
};

const uint16_t HOOK_ENTRY_WORDS = HOOK_ENTRY_BYTES / 2;  // a call in the hook's log: AX, BX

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
const uint8_t AC_MODE_BLINK = 0x08;          // ... the mode control register's bit 3: bit 7 blinks

const uint8_t DEFAULT_ROWS = 25;
const uint8_t EGA_43_ROWS = 43;  // the 8x8 font at 350 scan lines

struct regs {
  uint16_t ax, bx, cx, dx;
};

static inline regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                         uint16_t di = 0) {
  // Some BIOSes lose BP; ES is the program's own segment, as the VBE call wants for ES:DI.
  asm volatile("pushw %%bp\n\tint %[video]\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               : [video] "i"(VIDEO_INTERRUPT)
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

// Fills the screen with the start state's pattern (start_state.h), which the simulated PC powers
// on with, or blank cells for showing to people.
static inline void prefill_screen(uint16_t segment, uint16_t cells, bool blank) {
  for (uint16_t i = 0; i < cells; ++i)
    poke_far(segment, i * 2, blank ? START_BLANK_CELL : start_prefill_cell(i));
}

// What a start state leaves, as the BIOS data area has it once it is set up: the screen, where
// it is and its size, and the cursor.
struct screen {
  uint16_t segment;
  uint8_t mode, cols, rows, row, col;
  bool graphics;     // a graphics mode: no text window, nothing on the screen may change
  uint16_t repeats;  // 0, or the bytes after which the adapter shows its text memory again
  uint32_t below;    // 0, or how far below the text segment the adapter shows it too
};

// A CGA decodes its 16 KB of text memory twice in B800h-BFFFh, an MDA its 4 KB eight times in
// B000h-B7FFh (so does DOSBox-X's Hercules card); an EGA-class adapter shows it once. An MCGA's
// 64 KB are at A000h-AFFFh, and its text memory at B800h is their upper half, at A800h too.
const uint32_t MCGA_TEXT_BELOW = 0x10000;
const uint16_t CGA_MEMORY_BYTES = 0x4000;
const uint16_t MDA_MEMORY_BYTES = 0x1000;
const uint16_t TEXT_SEGMENT_BYTES = 0x8000;  // B000h-B7FFh, or B800h-BFFFh

// Sets up the start state `s` on machine `m`: the mode (through AH=00h, or VESA's AX=4F02h), the
// 8x8 font, the screen pattern (or a blank screen) and the cursor, through AH=02h or written
// straight into the BIOS data area.
static inline screen set_start_state(const start_state& s, const machine& m) {
  const bool vga = static_cast<uint8_t>(m.dcc.ax) == DCC_SUPPORTED;
  const bool ega_bios = static_cast<uint8_t>(m.ega.bx) != EGA_INFO;
  if (s.font8x8 && s.rows == EGA_43_ROWS && vga)
    int10(VIDEO_ALTERNATE_350_LINES, ALTERNATE_SCAN_LINES);
  if (s.vesa)
    int10(VESA_SET_MODE, s.vesa);
  else
    int10(VIDEO_SET_MODE << 8 | s.mode);
  if (s.font8x8) int10(VIDEO_LOAD_8X8_FONT);
  screen sc;
  sc.mode = bda(BDA_VIDEO_MODE);
  sc.cols = bda(BDA_SCREEN_COLUMNS);
  sc.rows = ega_bios ? bda(BDA_SCREEN_LAST_ROW) + 1 : DEFAULT_ROWS;
  sc.segment = text_segment(sc.mode);
  sc.graphics = start_graphics_mode(sc.mode);
  sc.repeats = ega_bios ? 0 : sc.segment == MONO_TEXT_SEGMENT ? MDA_MEMORY_BYTES : CGA_MEMORY_BYTES;
  const bool mcga = vga && !ega_bios;  // the display combination call, but no EGA BIOS
  sc.below = mcga ? MCGA_TEXT_BELOW : 0;
  prefill_screen(sc.segment, sc.cols * sc.rows, s.blank);
  if (s.bda_cursor)
    poke_far(BDA_SEGMENT, BDA_CURSOR_PAGE0, s.row << 8 | s.col);
  else
    int10(VIDEO_SET_CURSOR << 8, 0, 0, s.row << 8 | s.col);
  sc.col = bda(BDA_CURSOR_PAGE0);
  sc.row = bda(BDA_CURSOR_PAGE0 + 1);
  return sc;
}

// What every run must leave as it was: the BIOS data area (but what the program may change,
// which the runner judges), the interrupt vectors, the graphics controller's index register,
// and the video memory from A000h to CFFFh outside the visible text window, which is compared
// cell by cell instead. The video memory is
// kept as a hash of each 1 KB block, what the CPU reads there: in a planar mode, one plane.
const uint16_t IVT_BYTES = 256 * VECTOR_BYTES;  // at 0000:0000h
const uint16_t BDA_BYTES = 256;
const uint16_t VIDEO_FIRST_SEGMENT = 0xA000;
const uint16_t VIDEO_BLOCK_PARAGRAPHS = 0x40;  // 1 KB
const uint16_t VIDEO_BLOCK_BYTES = VIDEO_BLOCK_PARAGRAPHS * 16;
const uint8_t VIDEO_BLOCKS = (0xD000 - VIDEO_FIRST_SEGMENT) / VIDEO_BLOCK_PARAGRAPHS;

struct snapshot {
  uint8_t ivt[IVT_BYTES];
  uint8_t bda[BDA_BYTES];
  uint16_t video[VIDEO_BLOCKS];
  uint8_t gc_index;  // a VGA's graphics controller index, which the program's probe puts back
};

// Whether the byte at `offset` from the text segment is in the window, or where the adapter
// shows the window again; none is in a graphics mode.
static inline bool in_window(int32_t offset, const screen& sc) {
  if (offset < 0) offset += sc.below;
  if (sc.graphics || offset < 0 || offset >= TEXT_SEGMENT_BYTES) return false;
  if (sc.repeats) offset %= sc.repeats;
  return offset < sc.cols * sc.rows * 2;
}

// The hash of video memory block `block`, leaving out the bytes of the text window, four at a
// time: the window and its images start and end on such a boundary (the columns are even). A
// block that no image of the window reaches is hashed without asking, which keeps a run short
// on an emulator with a slow processor.
static inline uint16_t video_block_hash(uint8_t block, const screen& sc) {
  const uint16_t segment = VIDEO_FIRST_SEGMENT + block * VIDEO_BLOCK_PARAGRAPHS;
  const int32_t from_window = (static_cast<int32_t>(segment) - sc.segment) * 16;
  const bool reached = !sc.graphics && from_window + VIDEO_BLOCK_BYTES > -int32_t(sc.below) &&
                       from_window < TEXT_SEGMENT_BYTES;
  uint32_t hash = 0;
  for (uint16_t i = 0; i < VIDEO_BLOCK_BYTES; i += 4) {
    if (reached && in_window(from_window + i, sc)) continue;
    hash = (hash << 1 | hash >> 31) + peek_far_dword(segment, i);
  }
  return static_cast<uint16_t>(hash ^ hash >> 16);
}

static inline void take_snapshot(snapshot& s, const screen& sc) {
  for (uint16_t i = 0; i < IVT_BYTES; ++i) s.ivt[i] = peek_far_byte(0, i);
  for (uint16_t i = 0; i < BDA_BYTES; ++i) s.bda[i] = peek_far_byte(BDA_SEGMENT, i);
  for (uint8_t b = 0; b < VIDEO_BLOCKS; ++b) s.video[b] = video_block_hash(b, sc);
  s.gc_index = port_read(VGA_GC_INDEX_PORT);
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
    put_hex(log[c * HOOK_ENTRY_WORDS], WORD_DIGITS);
    put(' ');
    put_hex(log[c * HOOK_ENTRY_WORDS + 1], WORD_DIGITS);
    put('\n');
  }
}

// The start state as set up, before the first run: mode, window and cursor.
static inline void put_start(const screen& sc) {
  put_text("start");
  put_pair("mode", sc.mode, BYTE_DIGITS);
  put_pair("cols", sc.cols, DECIMAL);
  put_pair("rows", sc.rows, DECIMAL);
  put_pair("row", sc.row, DECIMAL);
  put_pair("col", sc.col, DECIMAL);
  put('\n');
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

// The report's "changed" lines: the BIOS data offsets, the vector numbers and the segments of
// the video memory blocks that differ between the two snapshots, each in hex.
static inline void put_changes(const snapshot& before, const snapshot& after) {
  put_text("changed bda");
  for (uint16_t i = 0; i < BDA_BYTES; ++i)
    if (after.bda[i] != before.bda[i]) {
      put(' ');
      put_hex(i, BYTE_DIGITS);
    }
  put_text("\nchanged vectors");
  for (uint16_t v = 0; v < IVT_BYTES / VECTOR_BYTES; ++v) {
    bool changed = false;
    for (uint8_t i = 0; i < VECTOR_BYTES; ++i)
      changed |= after.ivt[v * VECTOR_BYTES + i] != before.ivt[v * VECTOR_BYTES + i];
    if (changed) {
      put(' ');
      put_hex(v, BYTE_DIGITS);
    }
  }
  put_text("\nchanged video");
  for (uint8_t b = 0; b < VIDEO_BLOCKS; ++b)
    if (after.video[b] != before.video[b]) {
      put(' ');
      put_hex(VIDEO_FIRST_SEGMENT + b * VIDEO_BLOCK_PARAGRAPHS, WORD_DIGITS);
    }
  put_text("\nchanged ports");
  if (after.gc_index != before.gc_index) {
    put(' ');
    put_hex(VGA_GC_INDEX_PORT, WORD_DIGITS);
  }
  put('\n');
}
