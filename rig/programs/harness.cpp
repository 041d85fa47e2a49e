// The emulator-test harness: sets up a start state, runs BRIGHTBG.COM under an int 10h recorder,
// and writes what the PC looks like afterwards to REPORT.TXT.
//
// Command line: the start state's fields (rig/start_state.py, the generated start_state.h)
// as decimal numbers in their order; fields left off are 0.
#include <stdint.h>

#include "rig/programs/dos_program.hpp"
#include "rig/programs/dos_test.hpp"

extern "C" {
// rig/programs/harness_start.S
extern volatile uint8_t hook_logging;
extern volatile uint8_t hook_drop_blink;
extern volatile uint16_t hook_count;
extern volatile uint16_t hook_log[];
void hook_install();
void hook_remove();
[[noreturn]] void harness_main();
}

const uint8_t RUNS_MAX = 4;

// Command line.

static start_state state;

static void parse_args() {
  uint16_t numbers[START_STATE_COUNT] = {};
  parse_numbers(numbers, START_STATE_COUNT);
  uint8_t n = 0;
#define TAKE(name) state.name = numbers[n++];
  START_STATE_FIELDS(TAKE)
#undef TAKE
}

// What the runs leave.

struct run_record {
  uint16_t exec_error;
  uint16_t status;  // termination type in AH, exit status in AL
  uint16_t calls;   // int 10h calls made during the run, recorded or not
  uint16_t log[HOOK_LOG_MAX * HOOK_ENTRY_WORDS];
};

static run_record runs[RUNS_MAX];

// The program under test, and its command tails: none, or arguments it must ignore.
const char CHILD_PATH[] = "BRIGHTBG.COM";
constexpr command_tail EMPTY_TAIL("");
constexpr command_tail ARGUMENTS_TAIL(" /? /X VGA 80 43");

static void run_program(run_record& r, bool arguments) {
  hook_count = 0;
  hook_logging = 1;
  r.exec_error = dos_exec(CHILD_PATH, arguments ? ARGUMENTS_TAIL.bytes : EMPTY_TAIL.bytes);
  hook_logging = 0;
  r.status = dos(DOS_CHILD_STATUS << 8);
  r.calls = hook_count;
  uint16_t kept = r.calls < HOOK_LOG_MAX ? r.calls : HOOK_LOG_MAX;
  for (uint16_t i = 0; i < kept * HOOK_ENTRY_WORDS; ++i) r.log[i] = hook_log[i];
}

// A small memory block for the program, with guard memory around it.
//
// DOS gives a .COM the largest free block. The harness allocates, from its own end upwards:
// a hole for the environment copy that DOS makes for the program (the first free block that
// fits takes it), guard memory below, the program's block, and all the rest as guard memory
// above. Freeing the hole and the program's block leaves the latter the largest free block.

const uint16_t MCB_CHAIN_LIMIT = 1000;  // more blocks than this: the chain is broken
// The copy DOS makes for a child holds the parent's environment, then a word and the child's
// full path (at most 128 bytes): the hole takes the harness's own environment block and that.
const uint16_t ENV_PATH_PARAGRAPHS = (2 + 128 + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
const uint16_t BELOW_PARAGRAPHS = 16;        // guard memory below the program's MCB
const uint16_t SEGMENT_PARAGRAPHS = 0x1000;  // 64 KB, as far as the program's segment reaches
const uint8_t GUARD_BYTE = 0xCC;             // guard pattern: neither zero nor a likely stack word
const uint16_t STACK_GAP = 64;               // untouched bytes that end the stack's extent

const uint8_t GUARDED_HEADERS = 3;  // the MCBs of the guard below, the block and the guard above

struct memory_layout {
  uint16_t env_hole, below, block, above;
  uint8_t headers[GUARDED_HEADERS][MCB_HEADER_BYTES];  // as they were before the run
};
static memory_layout layout;

static uint16_t dos_allocate(uint16_t paragraphs) {
  uint16_t ax = DOS_ALLOCATE << 8, bx = paragraphs;
  bool failed;
  asm volatile("int %[dos]"
               : "+a"(ax), "+b"(bx), "=@ccc"(failed)
               : [dos] "i"(DOS_INTERRUPT)
               : "memory");
  return failed ? 0 : ax;
}

static void dos_free(uint16_t segment) {
  uint16_t ax = DOS_FREE << 8;
  asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\tint %[dos]\n\tpopw %%es"
               : "+a"(ax)
               : [segment] "r"(segment), [dos] "i"(DOS_INTERRUPT)
               : "cc", "memory");
}

static void save_header(uint8_t* header, uint16_t block) {
  for (uint16_t i = 0; i < MCB_HEADER_BYTES; ++i) header[i] = peek_far_byte(block - 1, i);
}

// Bytes of the header that differ from the saved copy; the name is left out where DOS writes it.
static uint16_t header_changes(const uint8_t* header, uint16_t block, uint16_t length) {
  uint16_t changed = 0;
  for (uint16_t i = 0; i < length; ++i) changed += header[i] != peek_far_byte(block - 1, i);
  return changed;
}

// Sets up the blocks; false when DOS has too little memory for them, or for a block that leaves
// no guard memory inside the program's segment.
static bool memory_prepare(uint16_t paragraphs) {
  if (paragraphs >= SEGMENT_PARAGRAPHS - 1) return false;
  const uint16_t environment = *reinterpret_cast<const uint16_t*>(PSP_ENVIRONMENT);
  layout.env_hole = dos_allocate(peek_far(environment - 1, MCB_SIZE) + ENV_PATH_PARAGRAPHS);
  layout.below = dos_allocate(BELOW_PARAGRAPHS);
  layout.block = dos_allocate(paragraphs);
  layout.above = dos_allocate(dos_largest_free());
  if (!layout.env_hole || !layout.below || !layout.block || !layout.above) return false;
  for (uint16_t i = 0; i < BELOW_PARAGRAPHS * PARAGRAPH_BYTES; ++i)
    poke_far_byte(layout.below, i, GUARD_BYTE);
  // The program's block and the guard above it, to the end of the program's 64 KB segment.
  for (uint16_t i = 0; i < paragraphs; ++i)
    for (uint16_t b = 0; b < PARAGRAPH_BYTES; ++b) poke_far_byte(layout.block + i, b, GUARD_BYTE);
  for (uint16_t i = (paragraphs + 1) * PARAGRAPH_BYTES; i != 0; ++i)
    poke_far_byte(layout.block, i, GUARD_BYTE);
  dos_free(layout.env_hole);
  dos_free(layout.block);
  save_header(layout.headers[0], layout.below);
  save_header(layout.headers[1], layout.block);
  save_header(layout.headers[2], layout.above);
  return true;
}

// Walks the chain of MCBs from DOS's first: every header is 'M' until the last, 'Z', and the
// three around the program's block, where there is one, are among them.
static bool arena_intact() {
  uint16_t segment = first_mcb();
  uint8_t seen = 0;
  for (uint16_t n = 0; n < MCB_CHAIN_LIMIT; ++n) {
    const uint8_t type = peek_far_byte(segment, MCB_TYPE);
    if (type != MCB_MIDDLE && type != MCB_LAST) return false;
    const uint16_t block = segment + 1;
    seen += block == layout.below || block == layout.block || block == layout.above;
    if (type == MCB_LAST) return seen == (layout.block ? GUARDED_HEADERS : 0);
    segment = block + peek_far(segment, MCB_SIZE);
  }
  return false;
}

// The report line: the block and the name in its MCB (the program's, when DOS ran it there),
// changed guard bytes below and above (with the first and last changed offset from the program's
// PSP), changed header bytes, the chain, how far down from the block's top the program's stack
// reached, and the owner and size its MCB has now (free again after an exit; the program's PSP
// and what it kept after a keep-resident end).
static void memory_report(uint16_t paragraphs) {
  uint16_t below = 0;
  for (uint16_t i = 0; i < BELOW_PARAGRAPHS * PARAGRAPH_BYTES; ++i)
    below += peek_far_byte(layout.below, i) != GUARD_BYTE;
  uint16_t above = 0, first = 0, last = 0;
  for (uint16_t i = (paragraphs + 1) * PARAGRAPH_BYTES; i != 0; ++i) {
    if (peek_far_byte(layout.block, i) == GUARD_BYTE) continue;
    if (!above++) first = i;
    last = i;
  }
  const uint16_t headers = header_changes(layout.headers[0], layout.below, MCB_HEADER_BYTES) +
                           header_changes(layout.headers[1], layout.block, MCB_NAME) +
                           header_changes(layout.headers[2], layout.above, MCB_HEADER_BYTES);
  uint16_t lowest = paragraphs * PARAGRAPH_BYTES, gap = 0;
  for (uint16_t i = lowest; i-- > 0 && gap < STACK_GAP;) {
    const bool touched = peek_far_byte(layout.block, i) != GUARD_BYTE;
    gap = touched ? 0 : gap + 1;
    if (touched) lowest = i;
  }
  put_text("memory");
  put_pair("block", layout.block, WORD_DIGITS);
  put_pair("paragraphs", paragraphs, DECIMAL);
  put_text(" name ");
  uint8_t named = 0;
  for (uint16_t i = MCB_NAME; i < MCB_NAME + MCB_NAME_LENGTH; ++i, ++named) {
    const char c = peek_far_byte(layout.block - 1, i);
    if (c <= ' ' || c > '~') break;
    put(c);
  }
  if (!named) put('-');  // no name: the line keeps its pairs
  put_pair("below", below, DECIMAL);
  put_pair("above", above, DECIMAL);
  put_pair("first", first, WORD_DIGITS);
  put_pair("last", last, WORD_DIGITS);
  put_pair("headers", headers, DECIMAL);
  put_pair("arena", arena_intact(), DECIMAL);
  put_pair("stack", paragraphs * PARAGRAPH_BYTES - lowest, DECIMAL);
  put_pair("owner", peek_far(layout.block - 1, MCB_OWNER), WORD_DIGITS);
  put_pair("kept", peek_far(layout.block - 1, MCB_SIZE), DECIMAL);
  put('\n');
}

void harness_main() {
  parse_args();
  uint8_t run_count = state.runs ? state.runs : 1;
  if (run_count > RUNS_MAX) run_count = RUNS_MAX;
  hook_drop_blink = state.drop_blink;
  const uint16_t block = state.block;

  dos(DOS_RESIZE << 8, OWN_PARAGRAPHS);

  const machine m = probe_machine();
  const screen start = set_start_state(state, m);

  const bool block_ready = block && memory_prepare(block);
  static snapshot before;
  take_snapshot(before, start);
  hook_install();
  for (uint8_t i = 0; i < run_count; ++i) run_program(runs[i], state.arguments);
  hook_remove();
  static snapshot after;
  take_snapshot(after, start);

  const uint16_t cursor_after = int10(VIDEO_GET_CURSOR << 8).dx;
  const uint8_t mode_after = bda(BDA_VIDEO_MODE);
  const uint8_t ac_mode = attribute_mode_register(mode_after);

  report_open();
  put_machine(m);
  for (uint8_t i = 0; i < run_count; ++i) {
    const run_record& r = runs[i];
    put_text("run ");
    put_decimal(i + 1);
    put_pair("status", r.status, WORD_DIGITS);
    put_pair("calls", r.calls, DECIMAL);
    put_pair("exec", r.exec_error, DECIMAL);
    put('\n');
    put_calls(i + 1, r.log, r.calls);
  }
  put_start(start);
  put_state(mode_after, start.cols, start.rows, cursor_after, ac_mode);
  put_changes(before, after);
  put_field("arena", arena_intact(), DECIMAL);
  if (block_ready) memory_report(block);
  put_screen(start.segment, start.cols, start.rows);
  report_close();

  // Keeps the screen as the runs left it until the runner has taken its picture.
  if (state.hold)
    for (;;) asm volatile("sti\n\thlt");
  dos(DOS_EXIT << 8);
  __builtin_unreachable();
}
