// The keeper's emulator check: installs BRIGHTKP.COM, sets modes and writes with bit 7 set under
// it, installs it again, has /U refused and then done, and writes to REPORT.TXT what the
// adapter, the vectors, the BIOS data area and DOS's memory looked like at each step.
//
// Command line (decimal numbers): hold stack_top stack_size
//   hold        1: stay after the report, showing the screen until the process is killed
//   stack_top   where the keeper's own stack starts, in its segment (keeper_stack_top) ...
//   stack_size  ... and its bytes, from the keeper's link map
#include <stdint.h>

#include "tests/e2e/dos_program.hpp"
#include "tests/e2e/dos_test.hpp"

extern "C" {
// tests/e2e/keeper_check_start.S
uint16_t int10_depth(uint16_t ax);
void int10_registers(uint16_t ax, uint32_t* out);
void later_hook_install();
void later_hook_remove();
[[noreturn]] void check_main();
}

const uint16_t MCB_CHAIN_LIMIT = 64;  // blocks reported; a longer chain is a broken one here

enum arg : uint8_t { ARG_HOLD, ARG_STACK_TOP, ARG_STACK_SIZE, ARG_COUNT };
static uint16_t args[ARG_COUNT];

static void parse_args() { parse_numbers(args, ARG_COUNT); }

// The keeper's own stack: filled with a pattern after the install, so that the report can say
// how deep the steps reached into it.
const uint8_t OWN_STACK_PATTERN = 0x5A;

static void fill_own_stack(uint16_t segment) {
  for (uint16_t i = args[ARG_STACK_TOP] - args[ARG_STACK_SIZE]; i < args[ARG_STACK_TOP]; ++i)
    poke_far_byte(segment, i, OWN_STACK_PATTERN);
}

static uint16_t own_stack_used(uint16_t segment) {
  uint16_t i = args[ARG_STACK_TOP] - args[ARG_STACK_SIZE];
  while (i < args[ARG_STACK_TOP] && peek_far_byte(segment, i) == OWN_STACK_PATTERN) ++i;
  return args[ARG_STACK_TOP] - i;
}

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

// The adapter's blink state after a call: the attribute controller's mode register (bit 3) and
// the BIOS's copy of the CGA register (bit 5).
struct step_record {
  uint16_t ax, bx;
  uint8_t mode, ac, crt;
};

const uint8_t BRIGHT_ROW_ATTR = 0xCE;  // yellow on red, bit 7 set: bright red once switched

// Writes a row of cells with bit 7 set, as a program would after its mode set.
static void write_bright_row(uint8_t cols) {
  for (uint8_t col = 0; col < cols; ++col)
    poke_far(COLOUR_TEXT_SEGMENT, col * 2, BRIGHT_ROW_ATTR << 8 | 'K');
}

static bool ega_bios;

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

static step_record step(uint16_t ax, uint16_t bx = 0) {
  if (ax == (VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY))
    ask_for_blinking();
  else
    int10(ax, bx);
  const uint8_t mode = bda(BDA_VIDEO_MODE);
  write_bright_row(bda(BDA_SCREEN_COLUMNS));
  return {ax, bx, mode, attribute_mode_register(mode), bda(BDA_CRT_MODE_SET)};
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

static uint8_t bda_copy[BDA_BYTES];
static uint8_t ivt_copy[IVT_BYTES];

// The "repeat-bda" line: the offsets of the BIOS data bytes that differ between `before` and
// `after`, for the runner to judge (the timer's and the diskette motor's change by themselves).
static void put_bda_changes(const uint8_t* before, const uint8_t* after) {
  put_text("repeat-bda");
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

static void put_exec(const char* label, const exec_record& r) {
  put_text("exec ");
  put_text(label);
  put_pair("error", r.error, DECIMAL);
  put_pair("status", r.status, WORD_DIGITS);
  put('\n');
}

static void put_vectors(const char* label, const vectors_record& v) {
  put_text("vectors ");
  put_text(label);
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
  put_text("free ");
  put_text(label);
  put(' ');
  put_hex(r.free, WORD_DIGITS);
  put('\n');
  for (uint16_t i = 0; i < r.count; ++i) {
    const mcb_record& b = r.blocks[i];
    put_text("mcb ");
    put_text(label);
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
  put_pair("mode", s.mode, BYTE_DIGITS);
  put_pair("ac", s.ac, BYTE_DIGITS);
  put_pair("crt", s.crt, BYTE_DIGITS);
  put('\n');
}

// The steps a program makes under the keeper: mode 3, mode 1, mode 3 keeping the display memory;
// its own request for blinking, which lasts through another call until its next mode set.
const uint16_t STEPS[][2] = {
    {VIDEO_SET_MODE << 8 | 3, 0},
    {VIDEO_SET_MODE << 8 | 1, 0},
    {VIDEO_SET_MODE << 8 | VIDEO_MODE_NO_CLEAR | 3, 0},
    {VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY, 1},
    {VIDEO_GET_CURSOR << 8, 0},
    {VIDEO_SET_MODE << 8 | 3, 0},
};
const uint8_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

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
static step_record steps[STEP_COUNT];

void check_main() {
  parse_args();
  const bool hold = args[ARG_HOLD];
  dos(DOS_RESIZE << 8, OWN_PARAGRAPHS);
  const machine m = probe_machine();
  ega_bios = static_cast<uint8_t>(m.ega.bx) != EGA_INFO;
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);

  // An int 10h call's depth on the caller's stack, a mode set and a call that is none.
  const uint16_t DEPTH_CALLS[] = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80,
                                  VIDEO_GET_CURSOR << 8};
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
  uint8_t handles[PSP_HANDLE_COUNT];  // the resident copy's handle table, all closed
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i)
    handles[i] = peek_far_byte(keeper_segment, PSP_HANDLES + i);
  fill_own_stack(keeper_segment);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) depth_installed[i] = call_depth(DEPTH_CALLS[i]);
  for (uint8_t i = 0; i < REGISTER_CALLS; ++i) int10_registers(REGISTER_AX[i], registers[1][i]);

  for (uint8_t i = 0; i < STEP_COUNT; ++i) steps[i] = step(STEPS[i][0], STEPS[i][1]);

  // 50 mode sets: everything but the display as the first of them left it.
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_copy[i] = bda(i);
  for (uint16_t i = 0; i < IVT_BYTES; ++i) ivt_copy[i] = peek_far_byte(IVT_SEGMENT, i);
  static memory_record memory_repeat_before, memory_repeat_after;
  take_memory(memory_repeat_before);
  for (uint8_t i = 0; i < REPEATS; ++i) int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  static uint8_t bda_after[BDA_BYTES];
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_after[i] = bda(i);
  const uint16_t ivt_changed = ivt_changes();
  take_memory(memory_repeat_after);
  const step_record repeated = step(VIDEO_GET_CURSOR << 8);
  write_samples(bda(BDA_SCREEN_COLUMNS));

  const uint16_t own_stack = own_stack_used(keeper_segment);
  const exec_record again = run_keeper(INSTALL_TAIL.bytes);
  later_hook_install();
  const exec_record refused = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record after_refusal = take_vectors();
  later_hook_remove();
  const exec_record uninstall = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record after = take_vectors();
  take_memory(memory_after);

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
  for (uint8_t i = 0; i < STEP_COUNT; ++i) put_step(steps[i]);
  put_text("repeat");
  put_pair("count", REPEATS, DECIMAL);
  put_pair("ivt", ivt_changed, DECIMAL);
  put_pair("memory", !same_memory(memory_repeat_before, memory_repeat_after), DECIMAL);
  put('\n');
  put_bda_changes(bda_copy, bda_after);
  put_step(repeated);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) {
    put_text("depth ");
    put_hex(DEPTH_CALLS[i], WORD_DIGITS);
    put_pair("before", depth_before[i], DECIMAL);
    put_pair("installed", depth_installed[i], DECIMAL);
    put('\n');
  }
  put_field("ownstack", own_stack, DECIMAL);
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
  put_exec("refused", refused);
  put_vectors("refused", after_refusal);
  put_exec("uninstall", uninstall);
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
