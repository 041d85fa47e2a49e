// The boot-disk loader: reads the case's files from the disk, sets up its start state and runs
// the first file under the little DOS of dos.cpp. It runs BRIGHTBG.COM once under an int 10h
// recorder and reports what the PC looks like afterwards over port E9h in HARNESS.COM's report
// format; or it runs KEEPCHK.COM, which writes its own report to a file, which goes to port E9h
// too. Then it ends the emulator.
//
// Runs in segment 0 with CS = DS = ES = SS = 0, so the interrupt table and the BIOS data area
// are near memory too; they are still reached through peek_far and poke_far, as in the harness.
#include <stdint.h>

#include "rig/bootdisk/disk.h"
#include "rig/bootdisk/dos.hpp"
#include "rig/programs/dos_test.hpp"

// The case, in the sector the test writes into the image (rig/bootdisk/bootdisk.py): its
// start state (rig/start_state.py), the first program's command tail, who reports, and the
// files on the disk behind this sector, the first program first.
struct __attribute__((packed)) case_params {
  start_state state;
  uint8_t tail[PSP_TAIL_BYTES];  // command tail as at PSP:0080h: length, text, CR
  uint8_t program_reports;       // 1: the program writes the report to its file (KEEPCHK.COM)
  uint8_t file_count;
  disk_file files[DISK_FILES_MAX];
};

extern "C" {
// rig/bootdisk/loader_start.S
extern const case_params params;
extern const uint8_t files_start[];  // the disk sector after the case's, where the files start
extern uint8_t boot_drive;
extern volatile uint8_t hook_logging;
extern volatile uint16_t hook_count;
extern volatile uint16_t hook_log[];
extern volatile uint16_t bios_int10[2];
void int10_hook();
[[noreturn]] void loader_main();
}

const uint8_t VIDEO_INT = 0x10;

// The files are read from the disk to FILE_SEGMENT (disk.h); DOS's memory ends there.

static bool read_sector(uint16_t lba, uint16_t segment) {
  const uint8_t cylinder = lba / (SECTORS_PER_TRACK * HEADS);
  const uint8_t head = lba / SECTORS_PER_TRACK % HEADS;
  const uint8_t sector = lba % SECTORS_PER_TRACK + 1;
  for (uint8_t i = 0; i < READ_TRIES; ++i) {
    uint16_t ax = DISK_READ << 8 | 1;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x13\n\tpopw %%es\n\tsbbw %0, %0"
                 : "+a"(ax)
                 : "c"(cylinder << 8 | sector), "d"(head << 8 | boot_drive), "r"(segment), "b"(0)
                 : "cc", "memory");
    if (!ax) return true;
    asm volatile("int $0x13" : : "a"(DISK_RESET << 8), "d"(boot_drive) : "cc");
  }
  return false;
}

// Reads the files from the disk, the sector after the case's on, to FILE_SEGMENT.
static bool read_files() {
  uint32_t bytes = 0;
  for (uint8_t i = 0; i < params.file_count; ++i) bytes += params.files[i].size;
  if (bytes > static_cast<uint32_t>(FILE_SEGMENT_END - FILE_SEGMENT) * 16) return false;
  const uint16_t first = (near(files_start) - BOOT_ORIGIN) / SECTOR_BYTES;
  const uint16_t sectors = (bytes + SECTOR_BYTES - 1) / SECTOR_BYTES;
  for (uint16_t i = 0; i < sectors; ++i)
    if (!read_sector(first + i, FILE_SEGMENT + i * (SECTOR_BYTES / 16))) return false;
  return true;
}

// Emulator ports.
const uint16_t DEBUG_PORT = 0xE9;             // QEMU -debugcon, Bochs port_e9_hack: the report
const uint16_t BOCHS_SHUTDOWN_PORT = 0x8900;  // Bochs ends on "Shutdown" written here
const uint8_t QEMU_EXIT_VALUE = 0;            // QEMU exits with status 2 * value + 1

static void set_vector(uint8_t number, void (*handler)()) {
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES, reinterpret_cast<uintptr_t>(handler));
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES + 2, 0);
}

// The report, straight to the debug port.

static void put(char c) { port_write(DEBUG_PORT, c); }

// What a handle received, as the harness reports it.
static void put_bytes(const char* key, const capture& kept) {
  put_text(key);
  for (uint16_t i = 0; i < kept.count && i < CAPTURE_MAX; ++i) {
    put(' ');
    put_hex(kept.bytes[i], BYTE_DIGITS);
  }
  put('\n');
}

// The end of every report: what handles 1 and 2 received, then the end line.
static void put_end() {
  put_bytes("stdout", stdout_capture);
  put_bytes("stderr", stderr_capture);
  put_text("end\n");  // the report is complete
}

// A program that reports for itself writes its report to its file, through the debug port.
void file_byte(uint8_t c) { put(c); }
void file_closed() { put_end(); }

[[noreturn]] static void finish() {
  // Keeps the screen as the run left it until the runner has taken its picture.
  if (params.state.hold)
    for (;;) asm volatile("sti\n\thlt");
  const char SHUTDOWN[] = "Shutdown";
  for (const char* p = SHUTDOWN; *p; ++p) port_write(BOCHS_SHUTDOWN_PORT, *p);
  port_write(QEMU_EXIT_PORT, QEMU_EXIT_VALUE);
  for (;;) asm volatile("cli\n\thlt");
}

void loader_main() {
  stdout_console = params.state.out == START_OUT_CON;
  if (!read_files()) {
    put_text("no files: the disk could not be read\n");
    finish();
  }

  const machine m = probe_machine();
  const screen start = set_start_state(params.state, m);
  dos_start(params.files, params.file_count, FILE_SEGMENT, FILE_SEGMENT);
  bios_int10[0] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES);
  bios_int10[1] = peek_far(IVT_SEGMENT, VIDEO_INT * VECTOR_BYTES + 2);
  if (params.program_reports) {
    dos_run(0, params.tail);  // its report is complete when its file is closed
    finish();
  }

  // The loader reports, as HARNESS.COM does, on the program's calls through its int 10h hook.
  set_vector(VIDEO_INT, int10_hook);
  static snapshot before;
  take_snapshot(before, start);
  hook_count = 0;
  hook_logging = 1;
  const uint16_t status = dos_run(0, params.tail);
  hook_logging = 0;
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
  put_end();
  finish();
}
