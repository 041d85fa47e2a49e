// The boot disk's DOS memory: one chain of memory control blocks (MCBs, dos_interface.h),
// allocated first fit with free neighbours merged as DOS merges them, resized, freed and kept
// resident, as int 21h AH=48h, 4Ah, 49h and 31h serve them. It reaches memory only through
// far_memory.hpp, so that the host tests run it over simulated memory.
#pragma once

#include <stdint.h>

struct memory_answer {
  uint16_t error;  // 0, or DOS's error code
  uint16_t value;  // the block's segment; where there is too little memory, the most there is
};

const uint16_t KEEP_LEAST = 6;  // paragraphs: DOS keeps at least the PSP's first 96 bytes

// DOS's list of lists: [0] the first MCB's segment, which int 21h AH=52h answers just before [1].
extern uint16_t dos_lists[2];

// All memory from the MCB at segment `first` up to segment `end` one free block, the last.
void memory_start(uint16_t first, uint16_t end);
// AH=48h: the first free block of at least `paragraphs`, for `owner`.
memory_answer memory_allocate(uint16_t paragraphs, uint16_t owner);
// AH=49h: frees the block at `segment`; 0, or DOS's error code.
uint16_t memory_free(uint16_t segment);
// AH=4Ah: the block at `segment` cut or grown to `paragraphs`.
memory_answer memory_resize(uint16_t segment, uint16_t paragraphs);
// AH=31h: the program's block (its PSP's) cut to `paragraphs`, or the least DOS keeps.
void memory_keep(uint16_t psp, uint16_t paragraphs);
// A program ends: every block it owns is free.
void memory_free_owned(uint16_t psp);
