// The boot disk's DOS memory: the MCB chain's allocate, resize, free and keep (memory.hpp).
#include "rig/bootdisk/memory.hpp"

#include "rig/programs/dos_interface.h"
#include "rig/programs/far_memory.hpp"

// Keeps the allocator's whole state in the chain itself: each header's size leads to the next
// header, and dos_lists[0] holds the first. memory_start must therefore run before any walk.
// Freeing only clears an owner; free neighbours are joined later, when an allocation or a resize
// reaches them.
uint16_t dos_lists[2];

static uint8_t mcb_type(uint16_t m) { return peek_far_byte(m, MCB_TYPE); }
static uint16_t mcb_owner(uint16_t m) { return peek_far(m, MCB_OWNER); }
static uint16_t mcb_size(uint16_t m) { return peek_far(m, MCB_SIZE); }
static bool mcb_valid(uint16_t m) { return mcb_type(m) == MCB_MIDDLE || mcb_type(m) == MCB_LAST; }
// The extra 1 is the header's own paragraph: a header at 1000h with size 20h is followed by one at
// 1021h.
static uint16_t mcb_next(uint16_t m) { return m + 1 + mcb_size(m); }

static void mcb_write(uint16_t m, uint8_t type, uint16_t owner, uint16_t size) {
  poke_far_byte(m, MCB_TYPE, type);
  poke_far(m, MCB_OWNER, owner);
  poke_far(m, MCB_SIZE, size);
}

// Takes the free blocks that follow block m into it, as DOS does as it walks the chain.
static void absorb_free_after(uint16_t m) {
  while (mcb_type(m) == MCB_MIDDLE) {
    const uint16_t n = mcb_next(m);
    if (!mcb_valid(n) || mcb_owner(n)) return;
    // Taking n's type makes m the last block when n was, which ends the loop. n's header becomes
    // usable too: sizes 4 and 5 give 10.
    mcb_write(m, mcb_type(n), mcb_owner(m), mcb_size(m) + 1 + mcb_size(n));
  }
}

// Cuts block m down to `paragraphs`, the rest a free block after it, with no name.
static void split(uint16_t m, uint16_t paragraphs) {
  const uint16_t size = mcb_size(m);
  if (size <= paragraphs) return;
  const uint16_t rest = m + 1 + paragraphs;
  // Must come before m is rewritten, as the rest inherits m's type and so stays last if m was. One
  // spare paragraph leaves a free block of size 0, a header alone.
  mcb_write(rest, mcb_type(m), 0, size - paragraphs - 1);
  for (uint16_t i = 0; i < MCB_NAME_LENGTH; i += 2) poke_far(rest, MCB_NAME + i, 0);
  mcb_write(m, MCB_MIDDLE, mcb_owner(m), paragraphs);
}

void memory_start(uint16_t first, uint16_t end) {
  mcb_write(first, MCB_LAST, 0, end - first - 1);
  dos_lists[0] = first;
}

memory_answer memory_allocate(uint16_t paragraphs, uint16_t owner) {
  uint16_t largest = 0;
  for (uint16_t m = dos_lists[0];; m = mcb_next(m)) {
    if (!mcb_valid(m)) return {ERROR_MCB_DESTROYED, 0};
    if (!mcb_owner(m)) {
      absorb_free_after(m);
      if (mcb_size(m) >= paragraphs) {
        split(m, paragraphs);
        mcb_write(m, mcb_type(m), owner, mcb_size(m));
        return {0, static_cast<uint16_t>(m + 1)};
      }
      if (mcb_size(m) > largest) largest = mcb_size(m);
    }
    // A failed request has walked the whole chain, so `largest` counts merged blocks.
    if (mcb_type(m) == MCB_LAST) return {ERROR_NOT_ENOUGH_MEMORY, largest};
  }
}

uint16_t memory_free(uint16_t segment) {
  if (!mcb_valid(segment - 1)) return ERROR_INVALID_BLOCK;
  poke_far(segment - 1, MCB_OWNER, 0);
  return 0;
}

memory_answer memory_resize(uint16_t segment, uint16_t paragraphs) {
  const uint16_t m = segment - 1;
  if (!mcb_valid(m)) return {ERROR_INVALID_BLOCK, 0};
  const uint16_t size = mcb_size(m);
  absorb_free_after(m);
  if (paragraphs <= mcb_size(m)) {
    split(m, paragraphs);
    return {0, segment};
  }
  const uint16_t most = mcb_size(m);
  // Gives back what was absorbed: 10 paragraphs with 5 free after them make 16; a request for 20
  // fails with 16, and the block is 10 again.
  split(m, size);
  return {ERROR_NOT_ENOUGH_MEMORY, most};
}

void memory_keep(uint16_t psp, uint16_t paragraphs) {
  memory_resize(psp, paragraphs < KEEP_LEAST ? KEEP_LEAST : paragraphs);
}

void memory_free_owned(uint16_t psp) {
  for (uint16_t m = dos_lists[0]; mcb_valid(m); m = mcb_next(m)) {
    if (mcb_owner(m) == psp) poke_far(m, MCB_OWNER, 0);
    // The last block's size leads to the end of memory, where no header stands.
    if (mcb_type(m) == MCB_LAST) break;
  }
}
