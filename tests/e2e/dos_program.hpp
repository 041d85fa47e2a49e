// What the two test programs that run under DOS (HARNESS.COM, KEEPCHK.COM) share beyond
// dos_test.hpp, which the boot-disk loader takes too: DOS's calls, the numbers on their command
// line, and the report file they leave.
#pragma once

#include <stdint.h>

#include "tests/e2e/dos_test.hpp"

// DOS, int 21h.
const uint8_t DOS_CREATE = 0x3C;         // AH: create file DS:DX, handle in AX
const uint8_t DOS_CLOSE = 0x3E;          // AH: close handle BX
const uint8_t DOS_ALLOCATE = 0x48;       // AH: allocate BX paragraphs; the largest free in BX
const uint8_t DOS_RESIZE = 0x4A;         // AH: resize memory block ES to BX paragraphs
const uint8_t DOS_LIST_OF_LISTS = 0x52;  // AH: DOS's internal lists at ES:BX
const uint8_t DOS_CHILD_STATUS = 0x4D;   // AH: the last child's termination type and status
const uint8_t DOS_RENAME = 0x56;         // AH: rename DS:DX to ES:DI
const uint16_t LIST_FIRST_MCB = 2;       // the first MCB's segment, just before DOS's lists
// Keep the one 64 KB segment of the program; the rest is for the program it runs.
const uint16_t OWN_PARAGRAPHS = 0x1000;

const uint16_t PARAGRAPH_BYTES = 16;  // DOS allocates memory in paragraphs
// A memory control block (MCB) is the paragraph before its block: type, owner's PSP (0 when
// free), size, and from MCB_NAME the owner's name, which DOS writes on EXEC.
const uint16_t MCB_HEADER_BYTES = PARAGRAPH_BYTES;
const uint16_t MCB_TYPE = 0;   // 'M', or 'Z' for the last block
const uint16_t MCB_OWNER = 1;  // the owner's PSP, 0 when free
const uint16_t MCB_SIZE = 3;   // paragraphs in the block, header not counted
const uint16_t MCB_NAME = 8;
const uint16_t MCB_NAME_LENGTH = 8;  // NUL-padded
const uint8_t MCB_MIDDLE = 'M';
const uint8_t MCB_LAST = 'Z';

const uint16_t PSP_TAIL_LENGTH = 0x80;  // command tail: length byte, then the text
const uint16_t PSP_TAIL = 0x81;

static inline uint16_t dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                           uint16_t di = 0) {
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di) : : "cc", "memory");
  return ax;
}

// The segment of DOS's first memory control block, which DOS keeps just before its list of
// lists.
static inline uint16_t first_mcb() {
  uint16_t segment, offset;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(segment), "=b"(offset)
               : "a"(DOS_LIST_OF_LISTS << 8)
               : "cc", "memory");
  return peek_far(segment, offset - LIST_FIRST_MCB);
}

// Reads up to `count` decimal numbers from the command tail into `numbers`, in order; what
// separates them is anything else.
static inline void parse_numbers(uint16_t* numbers, uint8_t count) {
  const char* p = reinterpret_cast<const char*>(PSP_TAIL);
  const char* end = p + *reinterpret_cast<const uint8_t*>(PSP_TAIL_LENGTH);
  uint8_t n = 0;
  while (p < end && n < count) {
    while (p < end && (*p < '0' || *p > '9')) ++p;
    if (p == end) break;
    uint16_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    numbers[n++] = v;
  }
}

// The report file, written through a small buffer under a temporary name and renamed once
// complete, so that the runner never reads half of it.
const char REPORT_TEMP[] = "REPORT.TMP";
const char REPORT_NAME[] = "REPORT.TXT";
const uint16_t OUT_BUFFER_SIZE = 256;
static char out_buffer[OUT_BUFFER_SIZE];
static uint16_t out_held;
static uint16_t report_handle;

static inline void flush() {
  dos(DOS_WRITE << 8, report_handle, out_held, near(out_buffer));
  out_held = 0;
}

static void put(char c) {
  if (out_held == OUT_BUFFER_SIZE) flush();
  out_buffer[out_held++] = c;
}

static inline void report_open() { report_handle = dos(DOS_CREATE << 8, 0, 0, near(REPORT_TEMP)); }

static inline void report_close() {
  flush();
  dos(DOS_CLOSE << 8, report_handle);
  dos(DOS_RENAME << 8, 0, 0, near(REPORT_TEMP), near(REPORT_NAME));
}
