// The boot-disk loader: sets up a test case's start state, runs BRIGHTBG.COM once under an
// int 10h recorder with the little DOS of loader_start.S, and reports what the PC looks like
// afterwards over port E9h in HARNESS.COM's report format; then it ends the emulator.
//
// Runs in segment 0 with CS = DS = ES = SS = 0, so the interrupt table and the BIOS data area
// are near memory too; they are still reached through peek_far and poke_far, as in the harness.
#include <stdint.h>

#include "tests/e2e/dos_test.hpp"

// The case, in the sector the test writes into the image (tests/e2e/bootdisk/bootdisk.py): its
// start state (tests/e2e/start_state.py), the program's size and its command tail.
struct __attribute__((packed)) case_params {
  start_state state;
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

const uint16_t CAPTURE_MAX = 512;

// Interrupt vectors: offset, then segment, at 4 bytes a vector in segment 0.
const uint16_t IVT_SEGMENT = 0;
const uint8_t VIDEO_INT = 0x10;
const uint8_t DOS_TERMINATE_INT = 0x20;
const uint8_t DOS_INT = 0x21;
const uint8_t MEMORY_SIZE_INT = 0x12;  // AX: conventional memory in KB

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

static uint16_t memory_kb() {
  uint16_t kb;
  asm volatile("int %1" : "=a"(kb) : "i"(MEMORY_SIZE_INT) : "cc");
  return kb;
}

static void set_vector(uint8_t number, void (*handler)()) {
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES, reinterpret_cast<uintptr_t>(handler));
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES + 2, 0);
}

// The report, straight to the debug port.

static void put(char c) { port_write(DEBUG_PORT, c); }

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

void loader_main() {
  stdout_device = params.state.out == START_OUT_CON;

  const machine m = probe_machine();
  const screen start = set_start_state(params.state, m);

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
  bios_int10[0] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES);
  bios_int10[1] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES + 2);
  set_vector(VIDEO_INT, int10_hook);

  static snapshot before;
  take_snapshot(before, start);
  const uint16_t status = run_program(PROGRAM_SEGMENT);
  static snapshot after;  // before the vector is put back
  take_snapshot(after, start);

  poke_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES, bios_int10[0]);
  poke_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES + 2, bios_int10[1]);
  const uint16_t calls = hook_count;
  const uint16_t cursor_after = int10(VIDEO_GET_CURSOR << 8).dx;
  const uint8_t mode_after = bda(BDA_VIDEO_MODE);
  const uint8_t ac_mode = attribute_mode_register(mode_after);

  put_machine(m);
  put_text("run 1");
  put_pair("status", status, WORD_DIGITS);
  put_pair("calls", calls, DECIMAL);
  put('\n');
  put_calls(1, hook_log, calls);
  put_start(start);
  put_state(mode_after, start.cols, start.rows, cursor_after, ac_mode);
  put_changes(before, after);
  put_screen(start.segment, start.cols, start.rows);
  put_bytes("stdout", &stdout_count);
  put_bytes("stderr", &stderr_count);
  put_text("end\n");  // the report is complete

  // Keeps the screen as the run left it until the runner has taken its picture.
  if (params.state.hold)
    for (;;) asm volatile("sti\n\thlt");
  const char SHUTDOWN[] = "Shutdown";
  for (const char* p = SHUTDOWN; *p; ++p) port_write(BOCHS_SHUTDOWN_PORT, *p);
  port_write(QEMU_EXIT_PORT, QEMU_EXIT_VALUE);
  for (;;) asm volatile("cli\n\thlt");
}
