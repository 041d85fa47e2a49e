// Far memory, I/O ports and the BIOS data area, for the DOS test programs and the boot disk's
// little DOS alike; with FAR_MEMORY_SIMULATED, far memory is an array, for the host tests.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

#ifdef FAR_MEMORY_SIMULATED
#include <string.h>

// The host tests' far memory: the first megabyte and the 64 KB above it, as real mode addresses
// them with the A20 line on, in an array the test defines.
const uint32_t FAR_MEMORY_BYTES = 0x110000;
const uint32_t SEGMENT_UNIT = 16;  // a segment number counts 16-byte paragraphs
extern uint8_t far_memory[FAR_MEMORY_BYTES];

template <typename T>
static inline T peek_far_as(uint16_t segment, uint16_t offset) {
  T value;
  memcpy(&value, &far_memory[uint32_t{segment} * SEGMENT_UNIT + offset], sizeof value);
  return value;
}

template <typename T>
static inline void poke_far_as(uint16_t segment, uint16_t offset, T value) {
  memcpy(&far_memory[uint32_t{segment} * SEGMENT_UNIT + offset], &value, sizeof value);
}
#else
// Real-mode far memory through FS, which neither the compiler nor the string instructions use.
// One MOV for a byte, a word or a dword: the register the compiler picks gives the size.
template <typename T>
static inline T peek_far_as(uint16_t segment, uint16_t offset) {
  T value;
  asm volatile("movw %w1, %%fs\n\tmov %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

template <typename T>
static inline void poke_far_as(uint16_t segment, uint16_t offset, T value) {
  asm volatile("movw %w0, %%fs\n\tmov %2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}
#endif

static inline uint16_t peek_far(uint16_t segment, uint16_t offset) {
  return peek_far_as<uint16_t>(segment, offset);
}
static inline void poke_far(uint16_t segment, uint16_t offset, uint16_t value) {
  poke_far_as<uint16_t>(segment, offset, value);
}
static inline uint8_t peek_far_byte(uint16_t segment, uint16_t offset) {
  return peek_far_as<uint8_t>(segment, offset);
}
static inline void poke_far_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  poke_far_as<uint8_t>(segment, offset, value);
}
static inline uint32_t peek_far_dword(uint16_t segment, uint16_t offset) {
  return peek_far_as<uint32_t>(segment, offset);
}

static inline uint8_t port_read(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

static inline void port_write(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

static inline uint8_t bda(uint16_t offset) { return peek_far(BDA_SEGMENT, offset); }

// A near address in the program's segment, as DOS and BIOS calls want it in a register.
static inline uint16_t near(const volatile void* p) { return reinterpret_cast<uintptr_t>(p); }

const uint16_t VECTOR_BYTES = 4;  // an interrupt vector at 0000:0000h: offset, then segment
