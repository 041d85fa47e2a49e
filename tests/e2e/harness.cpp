// The emulator-test harness: sets up a start state, runs BRIGHTBG.COM under an int 10h recorder,
// and writes what the PC looks like afterwards to REPORT.TXT.
//
// Command line (decimal numbers):
//   mode rows row col runs drop_blink hold [blank [arguments [block]]]
//   mode        BIOS video mode to set (int 10h AH=00h)
//   rows        25, or 43/50 for an EGA or VGA in mode 3 (8x8 font)
//   row col     hardware cursor to place before the first run
//   runs        how many times to run the program in a row
//   drop_blink  1: swallow int 10h AX=1003h, so the switch never happens (the control case)
//   hold        1: stay resident after the report, showing the screen until the process is killed
//   blank       1: start from a blank screen instead of the pattern, for showing to people
//   arguments   1: give the program a command tail, which it must ignore
//   block       run the program in a memory block of this many paragraphs, PSP included, with
//               guard memory on both sides that the report says whether the run changed
#include <stdint.h>

extern "C" {
// tests/e2e/harness_start.S
extern volatile uint8_t hook_logging;
extern volatile uint8_t hook_drop_blink;
extern volatile uint16_t hook_count;
extern volatile uint8_t exec_arguments;
extern volatile uint16_t hook_log[];
void hook_install();
void hook_remove();
uint16_t exec_child();
[[noreturn]] void harness_main();
}

// Real-mode far memory through FS, which neither the compiler nor the string instructions use.
static uint16_t peek_far(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

static void poke_far(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

static uint8_t peek_far_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

static void poke_far_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

static uint8_t port_read(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

const uint16_t HOOK_LOG_MAX = 256;  // as in harness_start.S
const uint8_t RUNS_MAX = 4;

// Video BIOS, int 10h.
const uint8_t VIDEO_SET_MODE = 0x00;                // AH: set mode AL
const uint8_t VIDEO_SET_CURSOR = 0x02;              // AH: cursor of page BH to DH, DL
const uint8_t VIDEO_GET_CURSOR = 0x03;              // AH: cursor of page BH in DH, DL
const uint16_t VIDEO_LOAD_8X8_FONT = 0x1112;        // AX: ROM 8x8 font, 43 rows on EGA, 50 on VGA
const uint16_t VIDEO_ALTERNATE_SELECT = 0x1200;     // AH=12h with BL selecting the function
const uint16_t VIDEO_ALTERNATE_350_LINES = 0x1201;  // AX with BL=30h: 350 scan lines next mode set
const uint8_t ALTERNATE_EGA_INFO = 0x10;            // BL: EGA information
const uint8_t ALTERNATE_SCAN_LINES = 0x30;          // BL: scan lines for text modes
const uint16_t VIDEO_DISPLAY_COMBINATION = 0x1A00;  // AX: display combination code in BL
const uint8_t DCC_SUPPORTED = 0x1A;                 // AL on return from 1A00h
const uint16_t VESA_CONTROLLER_INFO = 0x4F00;       // AX: VBE controller information at ES:DI
const uint16_t VESA_INFO_SIZE = 512;

// DOS, int 21h.
const uint8_t DOS_CREATE = 0x3C;             // AH: create file DS:DX, handle in AX
const uint8_t DOS_CLOSE = 0x3E;              // AH: close handle BX
const uint8_t DOS_WRITE = 0x40;              // AH: write CX bytes from DS:DX to handle BX
const uint8_t DOS_ALLOCATE = 0x48;           // AH: allocate BX paragraphs, segment in AX
const uint8_t DOS_FREE = 0x49;               // AH: free the memory block ES
const uint8_t DOS_RESIZE = 0x4A;             // AH: resize memory block ES to BX paragraphs
const uint8_t DOS_LIST_OF_LISTS = 0x52;      // AH: DOS's internal lists at ES:BX
const uint8_t DOS_EXIT = 0x4C;               // AH: end with status AL
const uint8_t DOS_CHILD_STATUS = 0x4D;       // AH: the last child's termination type and status
const uint8_t DOS_RENAME = 0x56;             // AH: rename DS:DX to ES:DI
const uint16_t HARNESS_PARAGRAPHS = 0x1000;  // keep the one 64 KB segment; the rest for the child

// BIOS data area (segment 0040h) and ROM.
const uint16_t BDA_SEGMENT = 0x40;
const uint16_t BDA_VIDEO_MODE = 0x49;
const uint16_t BDA_SCREEN_COLUMNS = 0x4A;
const uint16_t BDA_CRT_MODE_SET = 0x65;  // the BIOS copy of the CGA mode control register
const uint16_t BDA_SCREEN_LAST_ROW = 0x84;
const uint16_t ROM_SEGMENT = 0xF000;
const uint16_t ROM_MODEL_BYTE = 0xFFFE;  // FFh Tandy, FDh PCjr, FCh AT class

// VGA attribute controller: reading the status register resets its address/data flip-flop.
const uint16_t COLOUR_STATUS_PORT = 0x3DA;
const uint16_t MONO_STATUS_PORT = 0x3BA;
const uint16_t AC_ADDRESS_PORT = 0x3C0;
const uint16_t AC_DATA_READ_PORT = 0x3C1;
const uint8_t AC_MODE_CONTROL_INDEX = 0x30;  // index 10h with bit 5 set: the display stays on

const uint8_t MONO_TEXT_MODE = 7;
const uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
const uint16_t MONO_TEXT_SEGMENT = 0xB000;
const uint8_t DEFAULT_ROWS = 25;
const uint8_t EGA_43_ROWS = 43;

const uint16_t PSP_TAIL_LENGTH = 0x80;  // command tail: length byte, then the text
const uint16_t PSP_TAIL = 0x81;

struct regs {
  uint16_t ax, bx, cx, dx;
};

static regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t di = 0) {
  // Some BIOSes lose BP; ES is the harness's own segment, as the VBE call wants for ES:DI.
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               :
               : "cc", "memory", "si");
  return {ax, bx, cx, dx};
}

static uint16_t dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                    uint16_t di = 0) {
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di) : : "cc", "memory");
  return ax;
}

// A near address in the harness's one segment, as DOS and BIOS calls want it in a register.
static uint16_t near(const void* p) { return reinterpret_cast<uintptr_t>(p); }

static void port_write(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

static uint8_t bda(uint16_t offset) { return peek_far(BDA_SEGMENT, offset); }

// Command line.

// Positions of the numbers on the command line.
enum arg : uint8_t {
  ARG_MODE,
  ARG_ROWS,
  ARG_ROW,
  ARG_COL,
  ARG_RUNS,
  ARG_DROP_BLINK,
  ARG_HOLD,
  ARG_BLANK,
  ARG_ARGUMENTS,
  ARG_BLOCK,
  ARG_COUNT
};
static uint16_t args[ARG_COUNT];

static void parse_args() {
  const char* p = reinterpret_cast<const char*>(PSP_TAIL);
  const char* end = p + *reinterpret_cast<const uint8_t*>(PSP_TAIL_LENGTH);
  uint8_t n = 0;
  while (p < end && n < ARG_COUNT) {
    while (p < end && (*p < '0' || *p > '9')) ++p;
    if (p == end) break;
    uint16_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    args[n++] = v;
  }
}

// Report file, written through a small buffer.

const char REPORT_TEMP[] = "REPORT.TMP";
const char REPORT_NAME[] = "REPORT.TXT";  // appears complete, by rename, once written
const uint16_t OUT_BUFFER_SIZE = 256;
static char out_buffer[OUT_BUFFER_SIZE];
static uint16_t out_held;
static uint16_t report_handle;

static void flush() {
  dos(DOS_WRITE << 8, report_handle, out_held, near(out_buffer));
  out_held = 0;
}

static void put(char c) {
  if (out_held == OUT_BUFFER_SIZE) flush();
  out_buffer[out_held++] = c;
}

static void put_text(const char* s) {
  while (*s) put(*s++);
}

const uint8_t BYTE_DIGITS = 2;  // hexadecimal digits of a byte, and of a word
const uint8_t WORD_DIGITS = 4;
const uint8_t DECIMAL = 0;  // put_field: the value in decimal

static void put_hex(uint16_t v, uint8_t digits) {
  const char HEX[] = "0123456789ABCDEF";
  while (digits) put(HEX[(v >> (4 * --digits)) & 0xF]);
}

static void put_decimal(uint16_t v) {
  char digits[5];
  uint8_t n = 0;
  do {
    digits[n++] = '0' + v % 10;
    v /= 10;
  } while (v);
  while (n) put(digits[--n]);
}

static void put_field(const char* key, uint16_t v, uint8_t hex_digits) {
  put_text(key);
  put(' ');
  if (hex_digits)
    put_hex(v, hex_digits);
  else
    put_decimal(v);
  put('\n');
}

// What the runs leave.

struct run_record {
  uint16_t exec_error;
  uint16_t status;  // termination type in AH, exit status in AL
  uint16_t calls;   // int 10h calls made during the run, recorded or not
  uint16_t log[HOOK_LOG_MAX * 2];
};

static run_record runs[RUNS_MAX];
static uint8_t vesa_info[VESA_INFO_SIZE];

static void run_program(run_record& r) {
  hook_count = 0;
  hook_logging = 1;
  r.exec_error = exec_child();
  hook_logging = 0;
  r.status = dos(DOS_CHILD_STATUS << 8);
  r.calls = hook_count;
  uint16_t kept = r.calls < HOOK_LOG_MAX ? r.calls : HOOK_LOG_MAX;
  for (uint16_t i = 0; i < kept * 2; ++i) r.log[i] = hook_log[i];
}

// A small memory block for the program, with guard memory around it.
//
// DOS gives a .COM the largest free block. The harness allocates, from its own end upwards:
// a hole for the environment copy that DOS makes for the program (the first free block that
// fits takes it), guard memory below, the program's block, and all the rest as guard memory
// above. Freeing the hole and the program's block leaves the latter the largest free block.

const uint16_t PARAGRAPH_BYTES = 16;  // DOS allocates memory in paragraphs
// A memory control block (MCB) is the paragraph before its block: type, owner's PSP (0 when
// free), size, and from MCB_NAME the owner's name, which DOS writes on EXEC.
const uint16_t MCB_HEADER_BYTES = PARAGRAPH_BYTES;
const uint16_t MCB_TYPE = 0;  // 'M', or 'Z' for the last block
const uint16_t MCB_SIZE = 3;  // paragraphs in the block, header not counted
const uint16_t MCB_NAME = 8;
const uint16_t MCB_NAME_LENGTH = 8;  // NUL-padded
const uint8_t MCB_MIDDLE = 'M';
const uint8_t MCB_LAST = 'Z';
const uint16_t MCB_CHAIN_LIMIT = 1000;       // more blocks than this: the chain is broken
const uint16_t LIST_FIRST_MCB = 2;           // the first MCB's segment, just before the lists
const uint16_t ENV_HOLE_PARAGRAPHS = 64;     // more than the environment copy takes
const uint16_t BELOW_PARAGRAPHS = 16;        // guard memory below the program's MCB
const uint16_t SEGMENT_PARAGRAPHS = 0x1000;  // 64 KB, as far as the program's segment reaches
const uint16_t ALLOCATE_ALL = 0xFFFF;        // a request that fails with the largest size in BX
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
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "memory");
  return failed ? 0 : ax;
}

static uint16_t dos_largest_free() {
  uint16_t ax = DOS_ALLOCATE << 8, bx = ALLOCATE_ALL;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
  return bx;
}

static void dos_free(uint16_t segment) {
  uint16_t ax = DOS_FREE << 8;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax)
               : "r"(segment)
               : "cc", "memory");
}

static uint16_t first_mcb() {
  uint16_t segment, offset;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(segment), "=b"(offset)
               : "a"(DOS_LIST_OF_LISTS << 8)
               : "cc", "memory");
  return peek_far(segment, offset - LIST_FIRST_MCB);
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
  layout.env_hole = dos_allocate(ENV_HOLE_PARAGRAPHS);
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
// three around the program's block are among them.
static bool arena_intact() {
  uint16_t segment = first_mcb();
  uint8_t seen = 0;
  for (uint16_t n = 0; n < MCB_CHAIN_LIMIT; ++n) {
    const uint8_t type = peek_far_byte(segment, MCB_TYPE);
    if (type != MCB_MIDDLE && type != MCB_LAST) return false;
    const uint16_t block = segment + 1;
    seen += block == layout.below || block == layout.block || block == layout.above;
    if (type == MCB_LAST) return seen == GUARDED_HEADERS;
    segment = block + peek_far(segment, MCB_SIZE);
  }
  return false;
}

static void put_pair(const char* key, uint16_t v, uint8_t hex_digits) {
  put(' ');
  put_text(key);
  put(' ');
  if (hex_digits)
    put_hex(v, hex_digits);
  else
    put_decimal(v);
}

// The report line: the block and the name in its MCB (the program's, when DOS ran it there),
// changed guard bytes below and above (with the first and last changed offset from the program's
// PSP), changed header bytes, the chain, and how far down from the block's top the program's
// stack reached.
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
  put('\n');
}

static uint8_t attribute_mode_register(uint8_t mode) {
  uint16_t status = mode == MONO_TEXT_MODE ? MONO_STATUS_PORT : COLOUR_STATUS_PORT;
  port_read(status);
  port_write(AC_ADDRESS_PORT, AC_MODE_CONTROL_INDEX);
  uint8_t value = port_read(AC_DATA_READ_PORT);
  port_read(status);
  return value;
}

void harness_main() {
  parse_args();
  const uint8_t mode = args[ARG_MODE];
  const uint8_t rows_wanted = args[ARG_ROWS] ? args[ARG_ROWS] : DEFAULT_ROWS;
  const uint16_t cursor = args[ARG_ROW] << 8 | args[ARG_COL];
  uint8_t run_count = args[ARG_RUNS] ? args[ARG_RUNS] : 1;
  if (run_count > RUNS_MAX) run_count = RUNS_MAX;
  hook_drop_blink = args[ARG_DROP_BLINK];
  const bool hold = args[ARG_HOLD];
  const bool blank = args[ARG_BLANK];
  exec_arguments = args[ARG_ARGUMENTS];
  const uint16_t block = args[ARG_BLOCK];

  dos(DOS_RESIZE << 8, HARNESS_PARAGRAPHS);

  // Which machine this is, before anything is changed.
  const uint8_t start_mode = bda(BDA_VIDEO_MODE);
  const uint8_t model = peek_far(ROM_SEGMENT, ROM_MODEL_BYTE);
  const regs dcc = int10(VIDEO_DISPLAY_COMBINATION);
  const regs ega = int10(VIDEO_ALTERNATE_SELECT, ALTERNATE_EGA_INFO);
  const regs vesa = int10(VESA_CONTROLLER_INFO, 0, 0, 0, near(vesa_info));
  const bool vga = static_cast<uint8_t>(dcc.ax) == DCC_SUPPORTED;
  const bool ega_bios = static_cast<uint8_t>(ega.bx) != ALTERNATE_EGA_INFO;

  // Start state: mode, rows, screen pattern, cursor.
  if (rows_wanted == EGA_43_ROWS && vga) int10(VIDEO_ALTERNATE_350_LINES, ALTERNATE_SCAN_LINES);
  int10(VIDEO_SET_MODE << 8 | mode);
  if (rows_wanted > DEFAULT_ROWS) int10(VIDEO_LOAD_8X8_FONT);
  const uint8_t cols = bda(BDA_SCREEN_COLUMNS);
  const uint8_t rows = ega_bios ? bda(BDA_SCREEN_LAST_ROW) + 1 : DEFAULT_ROWS;
  const uint16_t segment = mode == MONO_TEXT_MODE ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
  const uint16_t cells = cols * rows;
  // The simulated PC's power-on pattern: printable characters, attributes 01h-7Fh.
  const uint8_t PREFILL_ATTRS = 0x7F, PREFILL_CHARS = 94;
  const uint16_t BLANK_CELL = 0x0720;  // a space in light grey on black
  for (uint16_t i = 0; i < cells; ++i)
    poke_far(segment, i * 2,
             blank ? BLANK_CELL : (1 + i % PREFILL_ATTRS) << 8 | ('!' + i % PREFILL_CHARS));
  int10(VIDEO_SET_CURSOR << 8, 0, 0, cursor);

  const bool block_ready = block && memory_prepare(block);
  hook_install();
  for (uint8_t i = 0; i < run_count; ++i) run_program(runs[i]);
  hook_remove();

  const uint16_t cursor_after = int10(VIDEO_GET_CURSOR << 8).dx;
  const uint8_t mode_after = bda(BDA_VIDEO_MODE);
  const uint8_t ac_mode = attribute_mode_register(mode_after);

  report_handle = dos(DOS_CREATE << 8, 0, 0, near(REPORT_TEMP));
  put_text("machine model ");
  put_hex(model, BYTE_DIGITS);
  put_text(" dcc ");
  put_hex(dcc.ax, WORD_DIGITS);
  put(' ');
  put_hex(dcc.bx, WORD_DIGITS);
  put_text(" ega ");
  put_hex(ega.bx, WORD_DIGITS);
  put_text(" vesa ");
  put_hex(vesa.ax, WORD_DIGITS);
  put_text(" startmode ");
  put_hex(start_mode, BYTE_DIGITS);
  put('\n');
  for (uint8_t i = 0; i < run_count; ++i) {
    const run_record& r = runs[i];
    put_text("run ");
    put_decimal(i + 1);
    put_text(" status ");
    put_hex(r.status, WORD_DIGITS);
    put_text(" calls ");
    put_decimal(r.calls);
    put_text(" exec ");
    put_decimal(r.exec_error);
    put('\n');
    uint16_t kept = r.calls < HOOK_LOG_MAX ? r.calls : HOOK_LOG_MAX;
    for (uint16_t c = 0; c < kept; ++c) {
      put_text("call ");
      put_decimal(i + 1);
      put(' ');
      put_hex(r.log[c * 2], WORD_DIGITS);  // AX, then BX
      put(' ');
      put_hex(r.log[c * 2 + 1], WORD_DIGITS);
      put('\n');
    }
  }
  put_field("mode", mode_after, BYTE_DIGITS);
  put_field("cols", cols, DECIMAL);
  put_field("rows", rows, DECIMAL);
  put_text("cursor ");
  put_decimal(cursor_after >> 8);
  put(' ');
  put_decimal(cursor_after & 0xFF);
  put('\n');
  put_field("crtmode", bda(BDA_CRT_MODE_SET), BYTE_DIGITS);
  put_field("acmode", ac_mode, BYTE_DIGITS);
  if (block_ready) memory_report(block);
  for (uint8_t row = 0; row < rows; ++row) {
    put_text("row ");
    put_decimal(row);
    for (uint8_t col = 0; col < cols; ++col) {
      put(' ');
      put_hex(peek_far(segment, (row * cols + col) * 2), WORD_DIGITS);
    }
    put('\n');
  }
  flush();
  dos(DOS_CLOSE << 8, report_handle);
  dos(DOS_RENAME << 8, 0, 0, near(REPORT_TEMP), near(REPORT_NAME));

  // Keeps the screen as the runs left it until the runner has taken its picture.
  if (hold)
    for (;;) asm volatile("sti\n\thlt");
  dos(DOS_EXIT << 8);
  __builtin_unreachable();
}
