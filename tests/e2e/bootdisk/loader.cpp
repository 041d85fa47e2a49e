// The boot-disk loader: sets up a test case's start state, runs BRIGHTBG.COM once under an
// int 10h recorder with the little DOS of loader_start.S, and reports what the PC looks like
// afterwards over port E9h in HARNESS.COM's report format; then it ends the emulator.
//
// Runs in segment 0 with CS = DS = ES = SS = 0, so the interrupt table and the BIOS data area
// are near memory too; they are still reached through peek_far and poke_far, as in the harness.
#include <stdint.h>

// The case, in the sector the test writes into the image (tests/e2e/bootdisk/bootdisk.py).
struct case_params {
  uint8_t mode;           // BIOS video mode to set (int 10h AH=00h)
  uint8_t rows;           // 25, or 50 on a VGA in mode 3 (8x8 font)
  uint8_t row, col;       // hardware cursor to place before the run
  uint8_t stdout_device;  // 1: handle 1 is the console; 0: a file
  uint8_t hold;           // 1: stay after the report, showing the screen, until killed
  uint16_t program_size;  // bytes of the program behind this sector
  uint8_t tail[128];      // command tail as at PSP:0080h: length, text, CR
};

extern "C" {
// tests/e2e/bootdisk/loader_start.S
extern const case_params params;
extern const uint8_t program_image[];
extern volatile uint8_t stdout_device;
extern volatile uint16_t hook_count;
extern volatile uint16_t hook_log[];
extern volatile uint16_t bios_int10[2];
extern volatile uint16_t stdout_count;
extern volatile uint16_t stderr_count;
void int10_hook();
void int20_handler();
void int21_handler();
uint16_t run_program(uint16_t segment);
[[noreturn]] void loader_main();
}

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

static uint8_t port_read(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

static void port_write(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

const uint16_t HOOK_LOG_MAX = 256;  // as in loader_start.S
const uint16_t CAPTURE_MAX = 512;

// Video BIOS, int 10h.
const uint8_t VIDEO_SET_MODE = 0x00;                // AH: set mode AL
const uint8_t VIDEO_SET_CURSOR = 0x02;              // AH: cursor of page BH to DH, DL
const uint8_t VIDEO_GET_CURSOR = 0x03;              // AH: cursor of page BH in DH, DL
const uint16_t VIDEO_LOAD_8X8_FONT = 0x1112;        // AX: ROM 8x8 font, 50 rows on a VGA
const uint16_t VIDEO_ALTERNATE_SELECT = 0x1200;     // AH=12h with BL selecting the function
const uint8_t ALTERNATE_EGA_INFO = 0x10;            // BL: EGA information
const uint16_t VIDEO_DISPLAY_COMBINATION = 0x1A00;  // AX: display combination code in BL
const uint16_t VESA_CONTROLLER_INFO = 0x4F00;       // AX: VBE controller information at ES:DI
const uint16_t VESA_INFO_SIZE = 512;

// Interrupt vectors: offset, then segment, at 4 bytes a vector in segment 0.
const uint16_t IVT_SEGMENT = 0;
const uint16_t VECTOR_SIZE = 4;
const uint8_t VIDEO_INT = 0x10;
const uint8_t DOS_TERMINATE_INT = 0x20;
const uint8_t DOS_INT = 0x21;
const uint8_t MEMORY_SIZE_INT = 0x12;  // AX: conventional memory in KB

// BIOS data area (segment 0040h) and ROM.
const uint16_t BDA_SEGMENT = 0x40;
const uint16_t BDA_VIDEO_MODE = 0x49;
const uint16_t BDA_SCREEN_COLUMNS = 0x4A;
const uint16_t BDA_CRT_MODE_SET = 0x65;  // the BIOS copy of the CGA mode control register
const uint16_t BDA_SCREEN_LAST_ROW = 0x84;
const uint16_t ROM_SEGMENT = 0xF000;
const uint16_t ROM_MODEL_BYTE = 0xFFFE;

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

// Where the program runs: a segment clear of the loader, which ends below 1000h:0000h.
const uint16_t PROGRAM_SEGMENT = 0x1000;
const uint16_t PSP_INT20 = 0x00;  // the program segment prefix: int 20h, for a near return to 0
const uint16_t INT20_CODE = 0x20CD;
const uint16_t PSP_MEMORY_TOP = 0x02;  // first paragraph past the program's memory
const uint16_t PSP_TAIL = 0x80;
const uint16_t PSP_SIZE = 0x100;
const uint16_t PARAGRAPHS_PER_KB = 64;

// Emulator ports.
const uint16_t DEBUG_PORT = 0xE9;             // QEMU -debugcon, Bochs port_e9_hack: the report
const uint16_t BOCHS_SHUTDOWN_PORT = 0x8900;  // Bochs ends on "Shutdown" written here
const uint16_t QEMU_EXIT_PORT = 0xF4;         // QEMU isa-debug-exit at iobase F4h
const uint8_t QEMU_EXIT_VALUE = 0;            // QEMU exits with status 2 * value + 1

struct regs {
  uint16_t ax, bx, cx, dx;
};

static regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t di = 0) {
  // Some BIOSes lose BP; ES is 0, the loader's segment, as the VBE call wants for ES:DI.
  asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               :
               : "cc", "memory", "si");
  return {ax, bx, cx, dx};
}

static uint16_t memory_kb() {
  uint16_t kb;
  asm volatile("int %1" : "=a"(kb) : "i"(MEMORY_SIZE_INT) : "cc");
  return kb;
}

static uint16_t near(const volatile void* p) { return reinterpret_cast<uintptr_t>(p); }

static uint8_t bda(uint16_t offset) { return peek_far(BDA_SEGMENT, offset); }

static void set_vector(uint8_t number, void (*handler)()) {
  poke_far(IVT_SEGMENT, number * VECTOR_SIZE, reinterpret_cast<uintptr_t>(handler));
  poke_far(IVT_SEGMENT, number * VECTOR_SIZE + 2, 0);
}

// The report, straight to the debug port.

static void put(char c) { port_write(DEBUG_PORT, c); }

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

// A count and the bytes after it, as loader_start.S keeps handles 1 and 2.
static void put_bytes(const char* key, const volatile uint16_t* count) {
  const volatile uint8_t* bytes = reinterpret_cast<const volatile uint8_t*>(count + 1);
  put_text(key);
  for (uint16_t i = 0; i < *count && i < CAPTURE_MAX; ++i) {
    put(' ');
    put_hex(bytes[i], BYTE_DIGITS);
  }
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

static uint8_t vesa_info[VESA_INFO_SIZE];

void loader_main() {
  stdout_device = params.stdout_device;

  // Which machine this is, before anything is changed.
  const uint8_t start_mode = bda(BDA_VIDEO_MODE);
  const uint8_t model = peek_far(ROM_SEGMENT, ROM_MODEL_BYTE);
  const regs dcc = int10(VIDEO_DISPLAY_COMBINATION);
  const regs ega = int10(VIDEO_ALTERNATE_SELECT, ALTERNATE_EGA_INFO);
  const regs vesa = int10(VESA_CONTROLLER_INFO, 0, 0, 0, near(vesa_info));

  // Start state: mode, rows, the harness's screen pattern, cursor.
  const uint8_t mode = params.mode;
  int10(VIDEO_SET_MODE << 8 | mode);
  if (params.rows > DEFAULT_ROWS) int10(VIDEO_LOAD_8X8_FONT);
  const uint8_t cols = bda(BDA_SCREEN_COLUMNS);
  const uint8_t rows = bda(BDA_SCREEN_LAST_ROW) + 1;  // a VGA BIOS keeps it
  const uint16_t segment = mode == MONO_TEXT_MODE ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
  const uint16_t cells = cols * rows;
  // The simulated PC's power-on pattern: printable characters, attributes 01h-7Fh.
  const uint8_t PREFILL_ATTRS = 0x7F, PREFILL_CHARS = 94;
  for (uint16_t i = 0; i < cells; ++i)
    poke_far(segment, i * 2, (1 + i % PREFILL_ATTRS) << 8 | ('!' + i % PREFILL_CHARS));
  int10(VIDEO_SET_CURSOR << 8, 0, 0, params.row << 8 | params.col);

  // The program: its prefix with the command tail, its image at 100h, and the DOS it calls.
  for (uint16_t i = 0; i < PSP_SIZE; i += 2) poke_far(PROGRAM_SEGMENT, i, 0);
  poke_far(PROGRAM_SEGMENT, PSP_INT20, INT20_CODE);
  poke_far(PROGRAM_SEGMENT, PSP_MEMORY_TOP, memory_kb() * PARAGRAPHS_PER_KB);
  for (uint16_t i = 0; i < sizeof params.tail; i += 2)
    poke_far(PROGRAM_SEGMENT, PSP_TAIL + i, params.tail[i] | params.tail[i + 1] << 8);
  for (uint16_t i = 0; i < params.program_size; i += 2)
    poke_far(PROGRAM_SEGMENT, PSP_SIZE + i, program_image[i] | program_image[i + 1] << 8);
  set_vector(DOS_TERMINATE_INT, int20_handler);
  set_vector(DOS_INT, int21_handler);
  bios_int10[0] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_SIZE);
  bios_int10[1] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_SIZE + 2);
  set_vector(VIDEO_INT, int10_hook);

  const uint16_t status = run_program(PROGRAM_SEGMENT);

  poke_far(IVT_SEGMENT, VIDEO_INT * VECTOR_SIZE, bios_int10[0]);
  poke_far(IVT_SEGMENT, VIDEO_INT * VECTOR_SIZE + 2, bios_int10[1]);
  const uint16_t calls = hook_count;
  const uint16_t cursor_after = int10(VIDEO_GET_CURSOR << 8).dx;
  const uint8_t mode_after = bda(BDA_VIDEO_MODE);
  const uint8_t ac_mode = attribute_mode_register(mode_after);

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
  put_text("run 1 status ");
  put_hex(status, WORD_DIGITS);
  put_text(" calls ");
  put_decimal(calls);
  put('\n');
  for (uint16_t c = 0; c < calls && c < HOOK_LOG_MAX; ++c) {
    put_text("call 1 ");
    put_hex(hook_log[c * 2], WORD_DIGITS);  // AX, then BX
    put(' ');
    put_hex(hook_log[c * 2 + 1], WORD_DIGITS);
    put('\n');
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
  for (uint8_t row = 0; row < rows; ++row) {
    put_text("row ");
    put_decimal(row);
    for (uint8_t col = 0; col < cols; ++col) {
      put(' ');
      put_hex(peek_far(segment, (row * cols + col) * 2), WORD_DIGITS);
    }
    put('\n');
  }
  put_bytes("stdout", &stdout_count);
  put_bytes("stderr", &stderr_count);
  put_text("end\n");  // the report is complete

  // Keeps the screen as the run left it until the runner has taken its picture.
  if (params.hold)
    for (;;) asm volatile("sti\n\thlt");
  const char SHUTDOWN[] = "Shutdown";
  for (const char* p = SHUTDOWN; *p; ++p) port_write(BOCHS_SHUTDOWN_PORT, *p);
  port_write(QEMU_EXIT_PORT, QEMU_EXIT_VALUE);
  for (;;) asm volatile("cli\n\thlt");
}
