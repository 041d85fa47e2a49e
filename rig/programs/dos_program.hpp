// What the two test programs that run under DOS (HARNESS.COM, KEEPCHK.COM) share beyond
// dos_test.hpp, which the boot-disk loader takes too: DOS's calls (their numbers are in
// dos_interface.h, which the loader's little DOS serves), the numbers on their command line, and
// the report file they leave.
#pragma once

#include <stdint.h>

#include "rig/programs/dos_interface.h"
#include "rig/programs/dos_test.hpp"

// Keep the one 64 KB segment of the program; the rest is for the program it runs.
const uint16_t OWN_PARAGRAPHS = 0x1000;

static inline uint16_t dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                           uint16_t di = 0) {
  asm volatile("int %[dos]"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               : [dos] "i"(DOS_INTERRUPT)
               : "cc", "memory");
  return ax;
}

// The largest free block DOS has, in paragraphs: what a request for ALLOCATE_ALL fails with.
// The failed request walks the chain, which merges free neighbours.
const uint16_t ALLOCATE_ALL = 0xFFFF;
static inline uint16_t dos_largest_free() {
  uint16_t ax = DOS_ALLOCATE << 8, bx = ALLOCATE_ALL;
  asm volatile("int %[dos]" : "+a"(ax), "+b"(bx) : [dos] "i"(DOS_INTERRUPT) : "cc", "memory");
  return bx;
}

// The segment of DOS's first memory control block, which DOS keeps just before its list of
// lists.
static inline uint16_t first_mcb() {
  uint16_t segment, offset;
  asm volatile("pushw %%es\n\tint %[dos]\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(segment), "=b"(offset)
               : "a"(DOS_LIST_OF_LISTS << 8), [dos] "i"(DOS_INTERRUPT)
               : "cc", "memory");
  return peek_far(segment, offset - LIST_FIRST_MCB);
}

// Reads up to `count` decimal numbers from the command tail into `numbers`, in order; what
// separates them is anything else.
static inline void parse_numbers(uint16_t* numbers, uint8_t count) {
  const char* p = reinterpret_cast<const char*>(PSP_TAIL);
  const char* end = p + *reinterpret_cast<const uint8_t*>(PSP_COMMAND_TAIL);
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
