// The keeper's emulator check: installs BRIGHTKP.COM, searches for a file with the transfer area
// as DOS left it, sets modes and writes with bit 7 set under it, has a busy timer land inside it
// through hundreds of mode sets, makes mode sets and an uninstall request from inside its calls,
// reads its interrupt-sharing headers, asks its status, suspends it and makes it active again,
// installs it again, has /U refused under a plain hook and done under a second resident program,
// removes it as a generic AMIS tool would, and writes to REPORT.TXT what the adapter, the vectors,
// the BIOS data area, the keeper's image and DOS's memory looked like at each step.
//
// Command line (decimal numbers): hold resident_base end_video_bios end_cga calls_in_flight
//   hold             1: stay after the report, showing the screen until the process is killed
//   resident_base    where its resident image starts, in its segment (RESIDENT_BASE) ...
//   end_video_bios   ... and where it ends with the EGA/VGA's path ...
//   end_cga          ... and with the CGA's, from the keeper's link map
//   calls_in_flight  where its count of calls in flight is (keeper_calls_in_flight)
#include <stdint.h>

#include "tests/e2e/programs/dos_program.hpp"
#include "tests/e2e/programs/dos_test.hpp"
#include "tests/e2e/programs/resident_test.h"

extern "C" {
// tests/e2e/programs/keeper_check_start.S
uint16_t int10_depth(uint16_t ax);
void int10_registers(uint16_t ax, uint32_t* out);
void later_hook_install();
void later_hook_remove();
void looped_install();
void looped_remove();
void sti_shim_install();
void sti_shim_remove();
extern volatile uint8_t sti_shim_on, shim_nest, shim_remove, shim_remove_mux, shim_removal;
extern volatile uint16_t shim_blink_sp, shim_nested, shim_keeper_segment, depth_caller_sp;
void busy_timer();
extern volatile uint32_t busy_previous;
extern volatile uint16_t busy_keeper_segment, busy_count_at, busy_ticks, busy_landings;
extern const uint8_t other_begin[], other_end[];
extern const uint8_t other_int10[], other_int2d[];  // their headers
extern const uint8_t other_mux;
extern const uint16_t other_calls, other_block;
[[noreturn]] void check_main();
}

const uint16_t MCB_CHAIN_LIMIT = 64;  // blocks reported; a longer chain is a broken one here

enum arg : uint8_t {
  ARG_HOLD,
  ARG_RESIDENT_BASE,
  ARG_END_VIDEO_BIOS,
  ARG_END_CGA,
  ARG_CALLS_IN_FLIGHT,
  ARG_COUNT
};
static uint16_t args[ARG_COUNT];

static void parse_args() { parse_numbers(args, ARG_COUNT); }

// The least of a few measures of an int 10h call's depth on this stack: a timer interrupt
// during one of them adds its own.
const uint8_t DEPTH_TRIES = 4;

static uint16_t call_depth(uint16_t ax) {
  uint16_t least = UINT16_MAX;
  for (uint8_t i = 0; i < DEPTH_TRIES; ++i) {
    const uint16_t d = int10_depth(ax);
    if (d < least) least = d;
  }
  return least;
}
const uint8_t REPEATS = 50;  // mode sets in a row

// The report is written at the end, so that no file is open while the keeper runs; each step
// keeps its record until then.

struct mcb_record {
  uint16_t segment, owner, size;
  char name[MCB_NAME_LENGTH + 1];
};

struct memory_record {
  uint16_t free;  // the largest free block, after DOS has merged free neighbours
  uint16_t count;
  mcb_record blocks[MCB_CHAIN_LIMIT];
};

static void take_memory(memory_record& r) {
  r.free = dos_largest_free();  // a failed request walks the chain, which merges free blocks
  r.count = 0;
  uint16_t segment = first_mcb();
  while (r.count < MCB_CHAIN_LIMIT) {
    mcb_record& b = r.blocks[r.count++];
    b.segment = segment;
    b.owner = peek_far(segment, MCB_OWNER);
    b.size = peek_far(segment, MCB_SIZE);
    for (uint16_t i = 0; i < MCB_NAME_LENGTH; ++i) {
      const char c = peek_far_byte(segment, MCB_NAME + i);
      b.name[i] = c > ' ' && c <= '~' ? c : 0;
      if (!b.name[i]) break;
    }
    if (peek_far_byte(segment, 0) == MCB_LAST) break;
    segment += 1 + b.size;
  }
}

static uint32_t vector(uint8_t number) {
  return static_cast<uint32_t>(peek_far(IVT_SEGMENT, number * VECTOR_BYTES + 2)) << 16 |
         peek_far(IVT_SEGMENT, number * VECTOR_BYTES);
}

struct vectors_record {
  uint32_t int10, int2d;
};

static vectors_record take_vectors() {
  return {vector(VIDEO_INTERRUPT), vector(MULTIPLEX_INTERRUPT)};
}

struct exec_record {
  uint16_t error, status;  // DOS's EXEC error; termination type in AH, exit status in AL
};

const char KEEPER_PATH[] = "BRIGHTKP.COM";

static exec_record run_keeper(const uint8_t* tail) {
  exec_record r;
  r.error = dos_exec(KEEPER_PATH, tail);
  r.status = dos(DOS_CHILD_STATUS << 8);
  return r;
}

// What a step's call is to the keeper: the program's own request for blinking, a call after
// which the keeper leaves the display alone, or one of its triggers.
// Also the keeper's own runs that switch: suspended by /B (blinking at once), a mode set while it
// is suspended, and made active again (bright at once).
enum step_kind : uint8_t {
  STEP_BLINK,
  STEP_NONE,
  STEP_MODE_SET,
  STEP_VESA,
  STEP_FONT,
  STEP_SUSPEND,
  STEP_SUSPENDED,
  STEP_RESUME
};
const char* const STEP_KIND_NAMES[] = {"blink", "none",    "mode",      "vesa",
                                       "font",  "suspend", "suspended", "resume"};

// The adapter's blink state after a call: the attribute controller's mode register (bit 3) and
// the BIOS's copy of the CGA register (bit 5).
struct step_record {
  uint16_t ax, bx, back;  // back: AX as the call returned it
  step_kind kind;
  uint8_t mode, ac, crt;
};

const uint8_t BRIGHT_ROW_ATTR = 0xCE;  // yellow on red, bit 7 set: bright red once switched

// Writes a row of cells with bit 7 set, as a program would after its mode set.
static void write_bright_row(uint8_t cols) {
  for (uint8_t col = 0; col < cols; ++col)
    poke_far(COLOUR_TEXT_SEGMENT, col * 2, BRIGHT_ROW_ATTR << 8 | 'K');
}

static bool ega_bios, vga;

const uint16_t BLINK_REQUEST = VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY;

// A program's own request for blinking: the video BIOS service on an EGA-class BIOS; on a CGA,
// whose BIOS has none, the mode control register and its BIOS copy with the blink bit set.
static void ask_for_blinking() {
  if (ega_bios) {
    int10(VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY, 1);
    return;
  }
  const uint8_t value = bda(BDA_CRT_MODE_SET) | CGA_MODE_BLINK;
  poke_far(BDA_SEGMENT, BDA_CRT_MODE_SET, value | bda(BDA_CRT_MODE_SET + 1) << 8);
  port_write(CGA_MODE_CONTROL_PORT, value);
}

// Whether attribute bit 7 blinked after a step: by the attribute controller on a VGA, by the
// BIOS copy of the mode control value elsewhere (an EGA BIOS keeps it in step).
static bool blinked(const step_record& s) {
  return vga ? s.ac & AC_MODE_BLINK : s.crt & CGA_MODE_BLINK;
}

struct step_call {
  uint16_t ax, bx;
  step_kind kind;
};

static step_record step(const step_call& c) {
  uint16_t back = c.ax;
  if (c.kind == STEP_BLINK)
    ask_for_blinking();
  else if (c.kind != STEP_SUSPEND && c.kind != STEP_RESUME)  // the keeper's run has switched
    back = int10(c.ax, c.bx).ax;
  const uint8_t mode = bda(BDA_VIDEO_MODE);
  write_bright_row(bda(BDA_SCREEN_COLUMNS));
  return {c.ax, c.bx, back, c.kind, mode, attribute_mode_register(mode), bda(BDA_CRT_MODE_SET)};
}

// The six sample lines' attributes and lengths, on rows 0-5 of a mode 3 screen, each with its
// blank at column 4 where the picture check finds it.
const uint8_t SAMPLE_ATTRS[] = {0x2F, 0x1E, 0x4A, 0xA5, 0x9E, 0xCE};
const uint8_t SAMPLE_LENGTHS[] = {54, 47, 52, 49, 47, 46};
const char SAMPLE_WORDS[] = "Text kept bright after the mode set by the resident keeper ";

static void write_samples(uint8_t cols) {
  const uint16_t BLANK_CELL = 0x0720;
  for (uint16_t i = 0; i < cols * DEFAULT_ROWS; ++i)
    poke_far(COLOUR_TEXT_SEGMENT, i * 2, BLANK_CELL);
  for (uint8_t line = 0; line < uint8_t{sizeof SAMPLE_ATTRS}; ++line) {
    const uint8_t width = line == 0 ? cols : SAMPLE_LENGTHS[line];  // line 1 fills its row
    for (uint8_t col = 0; col < width; ++col) {
      const char c =
          col < SAMPLE_LENGTHS[line] ? SAMPLE_WORDS[col % (sizeof SAMPLE_WORDS - 1)] : ' ';
      poke_far(COLOUR_TEXT_SEGMENT, (line * cols + col) * 2,
               SAMPLE_ATTRS[line] << 8 | static_cast<uint8_t>(c));
    }
  }
}

// Command tails for BRIGHTKP: length, text, CR.
constexpr command_tail INSTALL_TAIL("");
constexpr command_tail UNINSTALL_TAIL(" /U");
constexpr command_tail STATUS_TAIL(" /S");
constexpr command_tail SUSPEND_TAIL(" /B");

static uint8_t bda_copy[BDA_BYTES];
static uint8_t ivt_copy[IVT_BYTES];

// The "repeat-bda" line (and "busy-bda"): the offsets of the BIOS data bytes that differ between
// `before` and `after`, for the runner to judge (the timer's and the diskette motor's change by
// themselves).
static void put_bda_changes(const char* label, const uint8_t* before, const uint8_t* after) {
  put_text(label);
  for (uint16_t i = 0; i < BDA_BYTES; ++i)
    if (before[i] != after[i]) {
      put(' ');
      put_hex(i, BYTE_DIGITS);
    }
  put('\n');
}

static uint16_t ivt_changes() {
  uint16_t changed = 0;
  for (uint16_t i = 0; i < IVT_BYTES; ++i) changed += ivt_copy[i] != peek_far_byte(IVT_SEGMENT, i);
  return changed;
}

static bool same_memory(const memory_record& a, const memory_record& b) {
  if (a.free != b.free || a.count != b.count) return false;
  for (uint16_t i = 0; i < a.count; ++i)
    if (a.blocks[i].segment != b.blocks[i].segment || a.blocks[i].owner != b.blocks[i].owner ||
        a.blocks[i].size != b.blocks[i].size)
      return false;
  return true;
}

// Opens a report line of a kind the check writes once for each of its steps: "KIND LABEL".
static void put_kind(const char* kind, const char* label) {
  put_text(kind);
  put(' ');
  put_text(label);
}

static void put_exec(const char* label, const exec_record& r) {
  put_kind("exec", label);
  put_pair("error", r.error, DECIMAL);
  put_pair("status", r.status, WORD_DIGITS);
  put('\n');
}

static void put_vectors(const char* label, const vectors_record& v) {
  put_kind("vectors", label);
  put(' ');
  put_hex(v.int10 >> 16, WORD_DIGITS);
  put(':');
  put_hex(v.int10, WORD_DIGITS);
  put(' ');
  put_hex(v.int2d >> 16, WORD_DIGITS);
  put(':');
  put_hex(v.int2d, WORD_DIGITS);
  put('\n');
}

static void put_memory(const char* label, const memory_record& r) {
  put_kind("free", label);
  put(' ');
  put_hex(r.free, WORD_DIGITS);
  put('\n');
  for (uint16_t i = 0; i < r.count; ++i) {
    const mcb_record& b = r.blocks[i];
    put_kind("mcb", label);
    put(' ');
    put_hex(b.segment, WORD_DIGITS);
    put(' ');
    put_hex(b.owner, WORD_DIGITS);
    put(' ');
    put_hex(b.size, WORD_DIGITS);
    put(' ');
    put_text(b.name[0] ? b.name : "-");
    put('\n');
  }
}

static void put_step(const step_record& s) {
  put_text("step ");
  put_hex(s.ax, WORD_DIGITS);
  put(' ');
  put_hex(s.bx, WORD_DIGITS);
  put(' ');
  put_text(STEP_KIND_NAMES[s.kind]);
  put_pair("back", s.back, WORD_DIGITS);
  put_pair("mode", s.mode, BYTE_DIGITS);
  put_pair("ac", s.ac, BYTE_DIGITS);
  put_pair("crt", s.crt, BYTE_DIGITS);
  put('\n');
}

// The steps a program makes under the keeper: mode 3, mode 1, mode 3 keeping the display memory;
// its own request for blinking, which lasts through another call until its next mode set. Then
// each of the keeper's other triggers after such a request: a VESA mode set (mode 3 through
// AX=4F02h, which every VESA BIOS here takes) and a text font load with the rows recalculated
// (the VGA's 8x16 font, else the EGA's 8x14). A BIOS without the function ignores the call, and
// the keeper still acts on it, so the step proves the trigger there too; the report says whether
// the call was answered.
const step_call BLINK_STEP = {BLINK_REQUEST, 1, STEP_BLINK};
const step_call NO_MODE_SET_STEP = {VIDEO_GET_CURSOR << 8, 0, STEP_NONE};
const step_call STEPS[] = {
    {VIDEO_SET_MODE << 8 | 3, 0, STEP_MODE_SET},
    {VIDEO_SET_MODE << 8 | 1, 0, STEP_MODE_SET},
    {VIDEO_SET_MODE << 8 | VIDEO_MODE_NO_CLEAR | 3, 0, STEP_MODE_SET},
    BLINK_STEP,
    NO_MODE_SET_STEP,
    {VIDEO_SET_MODE << 8 | 3, 0, STEP_MODE_SET},
    BLINK_STEP,
    {VESA_SET_MODE, BIOS_MODE_COLOUR_TEXT80, STEP_VESA},
    BLINK_STEP,
};
const uint8_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];
const step_call VGA_FONT_STEP = {0x1114, 0, STEP_FONT};  // AX, BL=0: the VGA's 8x16 ROM font
const step_call EGA_FONT_STEP = {0x1111, 0, STEP_FONT};  // AX, BL=0: the EGA's 8x14 ROM font
const step_call MODE_SET_STEP = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80, 0, STEP_MODE_SET};
// After /B: its own switch, then a mode set while suspended; after a plain run: its switch, then
// a mode set.
const step_call SUSPEND_STEPS[] = {
    {0, 0, STEP_SUSPEND},
    {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80, 0, STEP_SUSPENDED},
};
const step_call RESUME_STEPS[] = {{0, 0, STEP_RESUME}, MODE_SET_STEP};
const uint8_t EXTRA_STEPS = 1 + 2 + 2;  // the mode set after the file search, /B's, the resume's

static memory_record memory_before, memory_installed, memory_after;

// What int 10h calls hand back, without the keeper and under it: a mode set (some BIOSes return
// a value in AL), one that keeps the display memory, a call that is none (AH=0Fh: the mode, the
// columns and the page) and the font information (CX, DL and ES:BP).
const uint16_t REGISTER_AX[] = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80,
                                VIDEO_SET_MODE << 8 | VIDEO_MODE_NO_CLEAR | BIOS_MODE_COLOUR_TEXT80,
                                0x0F00, 0x1130};
const uint8_t REGISTER_CALLS = sizeof REGISTER_AX / sizeof REGISTER_AX[0];
const uint8_t REGISTER_WORDS = 10;  // EAX, EBX, ECX, EDX, ESI, EDI, EBP, flags, DS, ES
static uint32_t registers[2][REGISTER_CALLS][REGISTER_WORDS];
static step_record steps[STEP_COUNT + 1 + EXTRA_STEPS];  // and the font load

// Interrupt vectors, written with interrupts off, as DOS writes them.

static uint32_t far_pointer(uint16_t segment, uint16_t offset) {
  return static_cast<uint32_t>(segment) << 16 | offset;
}

static void set_vector(uint8_t number, uint32_t handler) {
  asm volatile("cli" : : : "memory");
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES, handler);
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES + 2, handler >> 16);
  asm volatile("sti" : : : "memory");
}

static uint16_t own_segment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// A DOS call on the memory block `block` (ES), with BX: 0, or DOS's error.
static uint16_t dos_block(uint8_t function, uint16_t block, uint16_t bx = 0) {
  uint16_t ax = function << 8;
  asm volatile(
      "pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es\n\tjc 1f\n\txorw %%ax, %%ax\n1:"
      : "+a"(ax), "+b"(bx)
      : "r"(block)
      : "cc", "memory");
  return ax;
}

static uint16_t dos_free(uint16_t block) { return dos_block(DOS_FREE, block); }

// int 21h AH=4Eh: the first file matching `pattern`, into the disk transfer area, wherever DOS
// has it; DOS's error, or 0.
const char ANY_FILE[] = "*.*";
const uint8_t DOS_FIND_FIRST = 0x4E;

static uint16_t dos_find_first(const char* pattern) {
  uint16_t ax = DOS_FIND_FIRST << 8;
  asm volatile("int $0x21\n\tjc 1f\n\txorw %%ax, %%ax\n1:"
               : "+a"(ax)
               : "c"(0), "d"(pattern)
               : "cc", "memory");
  return ax;
}

// The keeper's resident image, from RESIDENT_BASE to the end of the path the install kept, as it
// was right after the install: nothing of a call may stay in it.
const uint16_t IMAGE_MAX = 4096;
static uint8_t image_copy[IMAGE_MAX];

static uint16_t image_start() { return args[ARG_RESIDENT_BASE]; }
static uint16_t image_end() { return args[ega_bios ? ARG_END_VIDEO_BIOS : ARG_END_CGA]; }
static uint16_t image_bytes() {
  const uint16_t bytes = image_end() - image_start();
  return bytes < IMAGE_MAX ? bytes : IMAGE_MAX;
}

static void take_image(uint16_t segment) {
  for (uint16_t i = 0; i < image_bytes(); ++i)
    image_copy[i] = peek_far_byte(segment, image_start() + i);
}

// How many bytes of the image differ from the copy, and the offset of the first.
struct image_record {
  uint16_t count, first;
};

static image_record image_changes(uint16_t segment) {
  image_record r{};
  for (uint16_t i = 0; i < image_bytes(); ++i)
    if (peek_far_byte(segment, image_start() + i) != image_copy[i] && !r.count++)
      r.first = image_start() + i;
  return r;
}

// "LABEL-image COUNT FIRST".
static void put_image(const char* label, const image_record& r) {
  put_text(label);
  put_text("-image ");
  put_decimal(r.count);
  put(' ');
  put_hex(r.first, WORD_DIGITS);
  put('\n');
}

// The busy timer (keeper_check_start.S), on int 8 with the PIT made fast while the mode sets run.

static void pit_divisor(uint16_t divisor) {
  port_write(PIT_COMMAND_PORT, PIT_CHANNEL0_SQUARE);
  port_write(PIT_CHANNEL0_PORT, divisor & 0xFF);
  port_write(PIT_CHANNEL0_PORT, divisor >> 8);
}

static void busy_timer_install(uint16_t keeper_segment) {
  busy_keeper_segment = keeper_segment;
  busy_count_at = args[ARG_CALLS_IN_FLIGHT];
  busy_previous = vector(TIMER_INTERRUPT);
  set_vector(TIMER_INTERRUPT, far_pointer(own_segment(), reinterpret_cast<uintptr_t>(busy_timer)));
  pit_divisor(BUSY_TIMER_DIVISOR);
}

static void busy_timer_remove() {
  pit_divisor(PIT_BIOS_DIVISOR);
  set_vector(TIMER_INTERRUPT, busy_previous);
}

const uint16_t BUSY_MODE_SETS = 200;
const uint8_t NESTED_MODE_SETS = 20;  // mode sets with others made inside the keeper's calls
// Between two mode sets, a pause of a varying length: a BIOS that sets the mode with interrupts
// off holds the ticks back until it returns, and an emulator that runs each mode set in the same
// number of steps would otherwise meet the timer at the same point of the keeper's switch every
// time, or never.
const uint16_t BUSY_PAUSE_STEP = 1597;  // rounds of LOOP, modulo BUSY_PAUSE_SPREAD
const uint16_t BUSY_PAUSE_SPREAD = 4096;

static void busy_pause(uint16_t i) {
  uint16_t rounds = i * BUSY_PAUSE_STEP % BUSY_PAUSE_SPREAD;
  asm volatile("jcxz 2f\n1:\tloop 1b\n2:" : "+c"(rounds));
}

struct busy_record {
  uint16_t ticks, landings, ivt;
  bool memory;
  uint16_t clock;  // the BIOS clock's ticks meanwhile, which it counts on its int 8
};

const uint16_t BDA_CLOCK = 0x6C;  // the BIOS's ticks since midnight (dword; the low word here)

// AMIS, on the multiplex interrupt.

struct amis_answer {
  uint16_t ax, bx, cx, dx, di;
};

static amis_answer amis(uint8_t mux, uint8_t function, uint16_t bx = 0) {
  uint16_t ax = mux << 8 | function, cx = 0, dx = 0, di = 0;
  asm volatile("pushw %%bp\n\tint %[vector]\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               : [vector] "i"(MULTIPLEX_INTERRUPT)
               : "cc", "memory", "si");
  return {ax, bx, cx, dx, di};
}

const uint16_t MUX_COUNT = 256;  // also what mux_of() answers where none is found

static bool installed_on(uint16_t mux) {
  return static_cast<uint8_t>(amis(mux, AMIS_INSTALL_CHECK).ax) == AMIS_INSTALLED;
}

// The multiplex number of the program in `segment`, whose installation check points there.
static uint16_t mux_of(uint16_t segment) {
  for (uint16_t mux = 0; mux < MUX_COUNT; ++mux)
    if (installed_on(mux) && amis(mux, AMIS_INSTALL_CHECK).dx == segment) return mux;
  return MUX_COUNT;
}

static uint16_t free_mux() {
  for (uint16_t mux = 0; mux < MUX_COUNT; ++mux)
    if (!installed_on(mux)) return mux;
  return MUX_COUNT;
}

// A program's hooks, from its AMIS list: the interrupt and the handler's offset in `segment`,
// the multiplex interrupt last.
const uint8_t HOOKS_MAX = 8;
struct hook_list {
  uint16_t segment;
  uint8_t count;
  uint8_t number[HOOKS_MAX];
  uint16_t offset[HOOKS_MAX];
};

static hook_list hooks_of(uint8_t mux) {
  hook_list l{};
  const amis_answer a = amis(mux, AMIS_HOOKED);
  if (static_cast<uint8_t>(a.ax) != AMIS_HOOKED) return l;
  l.segment = a.dx;
  while (l.count < HOOKS_MAX) {
    const uint16_t at = a.bx + l.count * AMIS_HOOK_BYTES;
    l.number[l.count] = peek_far_byte(a.dx, at);
    l.offset[l.count] = peek_far(a.dx, at + 1);
    if (l.number[l.count++] == MULTIPLEX_INTERRUPT) break;
  }
  return l;
}

// Takes the handler whose header is at segment:offset out of interrupt `number`'s chain: from
// the vector where it points there, else from the previous-handler field of the header above it,
// found by walking the headers down from the vector. False where a handler on the way has none.
const uint8_t CHAIN_MAX = 16;

static bool unlink(uint8_t number, uint16_t segment, uint16_t offset) {
  const uint32_t handler = far_pointer(segment, offset);
  const uint32_t below = peek_far_dword(segment, offset + ISP_PREVIOUS);
  uint32_t at = vector(number);
  if (at == handler) {
    set_vector(number, below);
    return true;
  }
  for (uint8_t i = 0; i < CHAIN_MAX; ++i) {
    if (peek_far(at >> 16, at + ISP_SIGNATURE_AT) != ISP_SIGNATURE) return false;
    const uint32_t next = peek_far_dword(at >> 16, at + ISP_PREVIOUS);
    if (next == handler) {
      poke_far_as<uint32_t>(at >> 16, at + ISP_PREVIOUS, below);
      return true;
    }
    at = next;
  }
  return false;
}

static uint8_t unlink_all(const hook_list& hooks) {
  uint8_t unlinked = 0;
  for (uint8_t i = 0; i < hooks.count; ++i)
    unlinked += unlink(hooks.number[i], hooks.segment, hooks.offset[i]);
  return unlinked;
}

// A generic AMIS remover, for the program in `segment`: its multiplex number and its hooks
// first, then function 02h, completed as its answer asks (03h, or 04h once it has disabled itself:
// unlink it and free the block in BX). The return address in DX:BX is none: the keeper returns from
// the call.
struct removal_record {
  uint8_t answer, hooks, unlinked;
  uint16_t block, freed;
  bool done;  // removed: by the program itself, or by the remover as the answer asked
};

static removal_record remove_generic(uint16_t segment) {
  removal_record r{};
  const uint16_t mux = mux_of(segment);
  if (mux == MUX_COUNT) return r;  // nothing there answers: nothing done
  const hook_list hooks = hooks_of(mux);
  r.hooks = hooks.count;
  const amis_answer a = amis(mux, AMIS_UNINSTALL);
  r.answer = a.ax;
  r.block = a.bx;
  if (r.answer == AMIS_REMOVE_YOURSELF || r.answer == AMIS_DISABLED) {
    r.unlinked = unlink_all(hooks);
    r.freed = dos_free(r.block);
    r.done = r.unlinked == r.hooks && !r.freed;
  }
  if (r.answer == AMIS_UNINSTALLED) r.done = true;
  return r;
}

// The second resident program (keeper_check_start.S), copied into a block of its own at the
// bottom of the largest free one, above the keeper, with its own multiplex number; the vectors it
// takes are recorded in its headers. Its segment: its code's offsets are those of this image.
struct other_program {
  uint16_t block, segment, mux;
};

const char OTHER_NAME[MCB_NAME_LENGTH + 1] = "SECOND";

static other_program other_install() {
  other_program o;
  const uint16_t bytes = other_end - other_begin;
  o.block = dos(DOS_ALLOCATE << 8, dos_largest_free());
  dos_block(DOS_RESIZE, o.block, bytes / PARAGRAPH_BYTES);
  for (uint8_t i = 0; i < MCB_NAME_LENGTH; ++i)  // as DOS names a program's block
    poke_far_byte(o.block - 1, MCB_NAME + i, OTHER_NAME[i]);
  o.segment = o.block - near(other_begin) / PARAGRAPH_BYTES;
  for (uint16_t i = 0; i < bytes; ++i) poke_far_byte(o.block, i, other_begin[i]);
  o.mux = free_mux();
  poke_far_byte(o.segment, near(&other_mux), o.mux);
  poke_far(o.segment, near(&other_block), o.block);
  poke_far_as<uint32_t>(o.segment, near(other_int10) + ISP_PREVIOUS, vector(VIDEO_INTERRUPT));
  poke_far_as<uint32_t>(o.segment, near(other_int2d) + ISP_PREVIOUS, vector(MULTIPLEX_INTERRUPT));
  set_vector(VIDEO_INTERRUPT, far_pointer(o.segment, near(other_int10)));
  set_vector(MULTIPLEX_INTERRUPT, far_pointer(o.segment, near(other_int2d)));
  return o;
}

static uint16_t other_calls_seen(const other_program& o) {
  return peek_far(o.segment, near(&other_calls));
}

// The checks that the second program works: int 10h calls that it counts, and its installation
// check, which must point at it.
const uint8_t OTHER_PROBES = 3;

struct other_record {
  uint16_t calls;         // of the OTHER_PROBES calls made, those it saw
  bool answers;           // its installation check answers, pointing at its segment
  uint32_t int10, int2d;  // the previous handlers in its headers
};

static other_record probe_other(const other_program& o) {
  const uint16_t before = other_calls_seen(o);
  for (uint8_t i = 0; i < OTHER_PROBES; ++i) int10(VIDEO_GET_CURSOR << 8);
  const amis_answer a = amis(o.mux, AMIS_INSTALL_CHECK);
  return {static_cast<uint16_t>(other_calls_seen(o) - before),
          static_cast<uint8_t>(a.ax) == AMIS_INSTALLED && a.dx == o.segment,
          peek_far_dword(o.segment, near(other_int10) + ISP_PREVIOUS),
          peek_far_dword(o.segment, near(other_int2d) + ISP_PREVIOUS)};
}

// The interrupt-sharing header of a hook, as the keeper's AMIS list names it, judged field by
// field against the image [image_start(), image_end()) and the vector before the install.
enum header_fault : uint8_t {
  FAULT_ENTRY = 1,      // the entry jump is no short jump to code inside the image past the header
  FAULT_PREVIOUS = 2,   // the previous handler is not the vector before the install
  FAULT_SIGNATURE = 4,  // no ISP_SIGNATURE
  FAULT_FLAGS = 8,      // not 0: the keeper is no hardware interrupt's first handler
  FAULT_RESET = 16,     // the reset jump is no short jump to a far return inside the image
  FAULT_RESERVED = 32,  // the reserved bytes are not all zero
};
const char* const FAULT_NAMES[] = {"entry", "previous", "signature", "flags", "reset", "reserved"};
const uint8_t FAULT_KINDS = sizeof FAULT_NAMES / sizeof FAULT_NAMES[0];

struct header_record {
  uint8_t number;
  uint16_t offset, entry, reset;  // entry, reset: where the jumps land
  uint8_t faults;
};

static bool in_image(uint16_t offset) { return offset >= image_start() && offset < image_end(); }

// Where the short jump at segment:offset lands; a jump of another kind lands nowhere (0).
static uint16_t short_jump_target(uint16_t segment, uint16_t offset) {
  if (peek_far_byte(segment, offset) != JMP_SHORT) return 0;
  return offset + JMP_SHORT_BYTES + static_cast<int8_t>(peek_far_byte(segment, offset + 1));
}

static header_record judge_header(uint16_t segment, uint8_t number, uint16_t offset,
                                  uint32_t previous) {
  header_record h{number, offset, short_jump_target(segment, offset + ISP_ENTRY_JUMP),
                  short_jump_target(segment, offset + ISP_RESET_JUMP), 0};
  if (!in_image(h.entry) || (h.entry >= offset && h.entry < offset + ISP_HEADER_BYTES))
    h.faults |= FAULT_ENTRY;
  if (peek_far_dword(segment, offset + ISP_PREVIOUS) != previous) h.faults |= FAULT_PREVIOUS;
  if (peek_far(segment, offset + ISP_SIGNATURE_AT) != ISP_SIGNATURE) h.faults |= FAULT_SIGNATURE;
  if (peek_far_byte(segment, offset + ISP_FLAGS)) h.faults |= FAULT_FLAGS;
  if (!in_image(h.reset) || peek_far_byte(segment, h.reset) != RETF_OPCODE) h.faults |= FAULT_RESET;
  for (uint8_t i = 0; i < ISP_RESERVED; ++i)
    if (peek_far_byte(segment, offset + ISP_RESERVED_AT + i)) h.faults |= FAULT_RESERVED;
  return h;
}

static void put_header(const header_record& h) {
  put_text("isp ");
  put_hex(h.number, BYTE_DIGITS);
  put(' ');
  put_hex(h.offset, WORD_DIGITS);
  put_pair("entry", h.entry, WORD_DIGITS);
  put_pair("reset", h.reset, WORD_DIGITS);
  put_text(" faults");
  for (uint8_t i = 0; i < FAULT_KINDS; ++i)
    if (h.faults & (1 << i)) {
      put(' ');
      put_text(FAULT_NAMES[i]);
    }
  put('\n');
}

// "removal LABEL answer AL block BX hooks N unlinked N freed ERROR done 0/1 left 0/1", in hex.
static void put_removal(const char* label, const removal_record& r, bool left) {
  put_kind("removal", label);
  put_pair("answer", r.answer, BYTE_DIGITS);
  put_pair("block", r.block, WORD_DIGITS);
  put_pair("hooks", r.hooks, BYTE_DIGITS);
  put_pair("unlinked", r.unlinked, BYTE_DIGITS);
  put_pair("freed", r.freed, WORD_DIGITS);
  put_pair("done", r.done, BYTE_DIGITS);
  put_pair("left", left, BYTE_DIGITS);
  put('\n');
}

static void put_far(uint32_t p) {
  put(' ');
  put_hex(p >> 16, WORD_DIGITS);
  put(':');
  put_hex(p, WORD_DIGITS);
}

static void put_other(const char* label, const other_record& r) {
  put_kind("other", label);
  put_pair("calls", r.calls, DECIMAL);
  put_pair("answers", r.answers, DECIMAL);
  put_text(" previous");
  put_far(r.int10);
  put_far(r.int2d);
  put('\n');
}

void check_main() {
  parse_args();
  const bool hold = args[ARG_HOLD];
  dos(DOS_RESIZE << 8, OWN_PARAGRAPHS);
  const machine m = probe_machine();
  ega_bios = static_cast<uint8_t>(m.ega.bx) != EGA_INFO;
  vga = static_cast<uint8_t>(m.dcc.ax) == DCC_SUPPORTED;
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  sti_shim_install();  // for the whole run, so that the keeper chains to it; off until needed

  // An int 10h call's depth on the caller's stack: a mode set, a call that is none, and the
  // blink service the keeper's switch calls (int10_depth's BL is 0: bright backgrounds).
  const uint16_t DEPTH_CALLS[] = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80,
                                  VIDEO_GET_CURSOR << 8, BLINK_REQUEST};
  const uint8_t DEPTH_COUNT = sizeof DEPTH_CALLS / sizeof DEPTH_CALLS[0];
  uint16_t depth_before[DEPTH_COUNT], depth_installed[DEPTH_COUNT];
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) depth_before[i] = call_depth(DEPTH_CALLS[i]);
  for (uint8_t i = 0; i < REGISTER_CALLS; ++i) int10_registers(REGISTER_AX[i], registers[0][i]);

  const vectors_record before = take_vectors();
  take_memory(memory_before);
  const exec_record install = run_keeper(INSTALL_TAIL.bytes);
  const vectors_record installed = take_vectors();
  take_memory(memory_installed);
  const uint16_t keeper_segment = installed.int10 >> 16;
  shim_keeper_segment = keeper_segment;
  take_image(keeper_segment);
  // A file search with the transfer area where DOS left it after the EXEC, as a program that
  // set its own once would make it, then a mode set: the keeper must be intact and at work.
  const uint16_t search_error = dos_find_first(ANY_FILE);
  uint8_t step_count = 0;
  steps[step_count++] = step(MODE_SET_STEP);
  const image_record search_image = image_changes(keeper_segment);
  uint8_t handles[PSP_HANDLE_COUNT];  // the resident copy's handle table, all closed
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i)
    handles[i] = peek_far_byte(keeper_segment, PSP_HANDLES + i);
  // Its interrupt-sharing headers, through its AMIS list, before anything calls it.
  const uint16_t keeper_mux = mux_of(keeper_segment);
  const hook_list keeper_hooks = hooks_of(keeper_mux);
  header_record headers[HOOKS_MAX];
  for (uint8_t i = 0; i < keeper_hooks.count; ++i)
    headers[i] =
        judge_header(keeper_segment, keeper_hooks.number[i], keeper_hooks.offset[i],
                     keeper_hooks.number[i] == VIDEO_INTERRUPT ? before.int10 : before.int2d);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) depth_installed[i] = call_depth(DEPTH_CALLS[i]);
  // The keeper's own part of the caller's stack: from SP at the INT of a mode set to SP where its
  // switch's blink service reaches the BIOS below it (none on a CGA).
  shim_blink_sp = 0;
  int10_depth(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  const uint16_t caller_depth = shim_blink_sp ? depth_caller_sp - shim_blink_sp : 0;
  for (uint8_t i = 0; i < REGISTER_CALLS; ++i) int10_registers(REGISTER_AX[i], registers[1][i]);

  // Its status, suspended (blinking, a mode set that blinks), its status so, and active again.
  const exec_record status_active = run_keeper(STATUS_TAIL.bytes);
  const exec_record suspend = run_keeper(SUSPEND_TAIL.bytes);
  for (const step_call& c : SUSPEND_STEPS) steps[step_count++] = step(c);
  const exec_record status_suspended = run_keeper(STATUS_TAIL.bytes);
  const exec_record resume = run_keeper(INSTALL_TAIL.bytes);
  for (const step_call& c : RESUME_STEPS) steps[step_count++] = step(c);

  for (uint8_t i = 0; i < STEP_COUNT; ++i) steps[step_count++] = step(STEPS[i]);
  steps[step_count++] = step(vga ? VGA_FONT_STEP : EGA_FONT_STEP);

  // 50 mode sets: everything but the display as the first of them left it. They are called with
  // interrupts off, which the BIOS hands back to the keeper's switch, so that no tick of the
  // BIOS's clock lands on its stack: what they use of it is the switch's own.
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_copy[i] = bda(i);
  for (uint16_t i = 0; i < IVT_BYTES; ++i) ivt_copy[i] = peek_far_byte(IVT_SEGMENT, i);
  static memory_record memory_repeat_before, memory_repeat_after;
  take_memory(memory_repeat_before);
  for (uint8_t i = 0; i < REPEATS; ++i) {
    asm volatile("cli" : : : "memory");
    int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
    asm volatile("sti" : : : "memory");
  }
  static uint8_t bda_after[BDA_BYTES];
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_after[i] = bda(i);
  const uint16_t ivt_changed = ivt_changes();
  take_memory(memory_repeat_after);

  // The mode sets again under the busy timer, with the BIOS enabling interrupts: the same must
  // hold, and the image must be as the install left it.
  static uint8_t bda_busy[BDA_BYTES];
  sti_shim_on = 1;  // interrupts land in the switch's BIOS call too
  const uint16_t clock_before = peek_far(BDA_SEGMENT, BDA_CLOCK);
  busy_timer_install(keeper_segment);
  for (uint16_t i = 0; i < BUSY_MODE_SETS; ++i) {
    int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
    busy_pause(i);
  }
  busy_timer_remove();
  const uint16_t clock_after = peek_far(BDA_SEGMENT, BDA_CLOCK);
  sti_shim_on = 0;
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_busy[i] = bda(i);
  static memory_record memory_busy;
  take_memory(memory_busy);
  const busy_record busy = {busy_ticks, busy_landings, ivt_changes(),
                            !same_memory(memory_repeat_before, memory_busy),
                            static_cast<uint16_t>(clock_after - clock_before)};
  const image_record busy_image = image_changes(keeper_segment);

  // Mode sets made from inside the keeper's calls, where an interrupt handler's would land: in
  // its chained mode set and in its switch once that has returned (the shim below it makes
  // them). Every one of the program's mode sets must come back bright.
  uint8_t nested_blinking = 0;
  shim_nested = 0;
  shim_nest = 1;
  for (uint8_t i = 0; i < NESTED_MODE_SETS; ++i) nested_blinking += blinked(step(MODE_SET_STEP));
  shim_nest = 0;
  const image_record nested_image = image_changes(keeper_segment);

  // A removal asked for from inside the keeper's chained mode set: not now, nothing changed.
  static memory_record memory_inside_before, memory_inside_after;
  take_memory(memory_inside_before);
  shim_remove_mux = keeper_mux;
  shim_removal = 0;
  shim_remove = 1;
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  take_memory(memory_inside_after);
  const bool inside_changed = !same_memory(memory_inside_before, memory_inside_after);
  const bool inside_left = mux_of(keeper_segment) != MUX_COUNT;
  const image_record inside_image = image_changes(keeper_segment);

  const step_record repeated = step(NO_MODE_SET_STEP);
  write_samples(bda(BDA_SCREEN_COLUMNS));

  const exec_record again = run_keeper(INSTALL_TAIL.bytes);

  // /U under a hook without a header: refused, nothing changed.
  later_hook_install();
  const vectors_record hooked = take_vectors();
  static memory_record memory_hooked, memory_refused;
  take_memory(memory_hooked);
  take_image(keeper_segment);
  const exec_record refused = run_keeper(UNINSTALL_TAIL.bytes);
  const image_record refused_image = image_changes(keeper_segment);
  const vectors_record after_refusal = take_vectors();
  take_memory(memory_refused);
  later_hook_remove();
  const bool refusal_changed_memory = !same_memory(memory_hooked, memory_refused);

  // /U under a faulty header that leads back to itself: refused, and the walk comes back.
  looped_install();
  const exec_record looped = run_keeper(UNINSTALL_TAIL.bytes);
  looped_remove();

  // /U under the second program, which must go on working once the keeper is gone from below it.
  const other_program other = other_install();
  const vectors_record with_other = take_vectors();
  static memory_record memory_other, memory_uninstalled;
  take_memory(memory_other);
  const other_record other_before = probe_other(other);
  const exec_record uninstall = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record uninstalled = take_vectors();
  take_memory(memory_uninstalled);
  const other_record other_after = probe_other(other);
  const uint16_t keeper_left = mux_of(keeper_segment);  // MUX_COUNT once gone

  // The keeper again, above the second program, removed by the generic remover; where it cannot
  // remove it, /U does, once the second program is gone.
  const exec_record reinstall = run_keeper(INSTALL_TAIL.bytes);
  const uint16_t second_segment = reinstall.status >> 8 == TERMINATED_RESIDENT
                                      ? vector(MULTIPLEX_INTERRUPT) >> 16
                                      : keeper_segment;  // where one still is
  const removal_record removal = remove_generic(second_segment);
  const vectors_record removed = take_vectors();
  static memory_record memory_removed;
  take_memory(memory_removed);
  const bool second_left = mux_of(second_segment) != MUX_COUNT;
  // The second program by the same remover, which it leaves the work to (03h).
  const removal_record other_removal = remove_generic(other.segment);
  const bool other_left = mux_of(other.segment) != MUX_COUNT;
  // The install above the second program switched by itself: the picture is to show what the
  // hook left after the mode sets.
  if (blinked(repeated)) ask_for_blinking();
  exec_record cleanup{};
  const bool cleaning = second_left || keeper_left != MUX_COUNT;
  if (cleaning) cleanup = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record after = take_vectors();
  take_memory(memory_after);
  sti_shim_remove();

  report_open();
  put_machine(m);
  put_vectors("before", before);
  put_memory("before", memory_before);
  put_exec("install", install);
  put_vectors("installed", installed);
  put_memory("installed", memory_installed);
  put_text("handles");
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i) {
    put(' ');
    put_hex(handles[i], BYTE_DIGITS);
  }
  put('\n');
  put_field("mux", keeper_mux, WORD_DIGITS);
  for (uint8_t i = 0; i < keeper_hooks.count; ++i) put_header(headers[i]);
  put_field("image-bytes", image_bytes(), DECIMAL);
  for (uint8_t i = 0; i < step_count; ++i) put_step(steps[i]);
  put_text("repeat");
  put_pair("count", REPEATS, DECIMAL);
  put_pair("ivt", ivt_changed, DECIMAL);
  put_pair("memory", !same_memory(memory_repeat_before, memory_repeat_after), DECIMAL);
  put('\n');
  put_bda_changes("repeat-bda", bda_copy, bda_after);
  put_text("busy");
  put_pair("count", BUSY_MODE_SETS, DECIMAL);
  put_pair("divisor", BUSY_TIMER_DIVISOR, DECIMAL);
  put_pair("stack", BUSY_TIMER_STACK, DECIMAL);
  put_pair("ticks", busy.ticks, DECIMAL);
  put_pair("landings", busy.landings, DECIMAL);
  put_pair("ivt", busy.ivt, DECIMAL);
  put_pair("memory", busy.memory, DECIMAL);
  put_pair("clock", busy.clock, DECIMAL);
  put('\n');
  put_bda_changes("busy-bda", bda_copy, bda_busy);
  put_image("busy", busy_image);
  put_field("search", search_error, DECIMAL);
  put_image("search", search_image);
  put_text("nested");
  put_pair("count", NESTED_MODE_SETS, DECIMAL);
  put_pair("nested", shim_nested, DECIMAL);
  put_pair("blinking", nested_blinking, DECIMAL);
  put('\n');
  put_image("nested", nested_image);
  put_text("inside");
  put_pair("answer", shim_removal, BYTE_DIGITS);
  put_pair("memory", inside_changed, BYTE_DIGITS);
  put_pair("left", inside_left, BYTE_DIGITS);
  put('\n');
  put_image("inside", inside_image);
  put_exec("status-active", status_active);
  put_exec("suspend", suspend);
  put_exec("status-suspended", status_suspended);
  put_exec("resume", resume);
  put_field("caller-depth", caller_depth, DECIMAL);
  put_step(repeated);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) {
    put_text("depth ");
    put_hex(DEPTH_CALLS[i], WORD_DIGITS);
    put_pair("before", depth_before[i], DECIMAL);
    put_pair("installed", depth_installed[i], DECIMAL);
    put('\n');
  }
  for (uint8_t when = 0; when < 2; ++when)
    for (uint8_t i = 0; i < REGISTER_CALLS; ++i) {
      put_text(when ? "registers installed " : "registers before ");
      put_hex(REGISTER_AX[i], WORD_DIGITS);
      for (uint8_t r = 0; r < REGISTER_WORDS; ++r) {
        put(' ');
        put_hex(registers[when][i][r] >> 16, WORD_DIGITS);
        put_hex(registers[when][i][r], WORD_DIGITS);
      }
      put('\n');
    }
  put_exec("again", again);
  put_vectors("hooked", hooked);
  put_exec("refused", refused);
  put_exec("looped", looped);
  put_vectors("refused", after_refusal);
  put_field("refused-memory", refusal_changed_memory, DECIMAL);
  put_image("refused", refused_image);
  put_field("other-mux", other.mux, WORD_DIGITS);
  put_vectors("other", with_other);
  put_memory("other", memory_other);
  put_other("before", other_before);
  put_exec("uninstall", uninstall);
  put_vectors("uninstall", uninstalled);
  put_memory("uninstall", memory_uninstalled);
  put_other("after", other_after);
  put_field("keeper-left", keeper_left != MUX_COUNT, DECIMAL);
  put_exec("reinstall", reinstall);
  put_removal("keeper", removal, second_left);
  put_vectors("removed", removed);
  put_memory("removed", memory_removed);
  put_removal("second", other_removal, other_left);
  if (cleaning) put_exec("cleanup", cleanup);
  put_vectors("after", after);
  put_memory("after", memory_after);
  put_field("cols", bda(BDA_SCREEN_COLUMNS), DECIMAL);
  put_field("rows", DEFAULT_ROWS, DECIMAL);
  put_screen(COLOUR_TEXT_SEGMENT, bda(BDA_SCREEN_COLUMNS), DEFAULT_ROWS);
  report_close();

  if (hold)
    for (;;) asm volatile("sti\n\thlt");
  dos(DOS_EXIT << 8);
  __builtin_unreachable();
}
