// KEEPCHK.COM's records: DOS's memory, the vectors and the keeper's image as a step leaves them,
// and the interrupt-sharing headers judged field by field.
#include "tests/e2e/programs/keeper_check.hpp"

void take_memory(memory_record& r) {
  r.free = dos_largest_free();  // a failed request walks the chain, which merges free blocks
  r.count = 0;
  uint16_t segment = first_mcb();
  while (r.count < MCB_CHAIN_LIMIT) {
    mcb_record& b = r.blocks[r.count++];
    b.segment = segment;
    b.owner = peek_far(segment, MCB_OWNER);
    b.size = peek_far(segment, MCB_SIZE);
    for (uint16_t i = 0; i < MCB_NAME_LENGTH; ++i) {
      const char c = peek_far_byte(segment, MCB_NAME + i);
      b.name[i] = c > ' ' && c <= '~' ? c : 0;
      if (!b.name[i]) break;
    }
    if (peek_far_byte(segment, 0) == MCB_LAST) break;
    segment += 1 + b.size;
  }
}

uint32_t vector(uint8_t number) {
  return static_cast<uint32_t>(peek_far(IVT_SEGMENT, number * VECTOR_BYTES + 2)) << 16 |
         peek_far(IVT_SEGMENT, number * VECTOR_BYTES);
}

vectors_record take_vectors() { return {vector(VIDEO_INTERRUPT), vector(MULTIPLEX_INTERRUPT)}; }

uint16_t ivt_changes() {
  uint16_t changed = 0;
  for (uint16_t i = 0; i < IVT_BYTES; ++i) changed += ivt_copy[i] != peek_far_byte(IVT_SEGMENT, i);
  return changed;
}

bool same_memory(const memory_record& a, const memory_record& b) {
  if (a.free != b.free || a.count != b.count) return false;
  for (uint16_t i = 0; i < a.count; ++i)
    if (a.blocks[i].segment != b.blocks[i].segment || a.blocks[i].owner != b.blocks[i].owner ||
        a.blocks[i].size != b.blocks[i].size)
      return false;
  return true;
}

// The keeper's resident image, from RESIDENT_BASE to the end of the path the install kept, as it
// was right after the install: nothing of a call may stay in it.
const uint16_t IMAGE_MAX = 4096;
static uint8_t image_copy[IMAGE_MAX];

uint16_t image_start() { return args[ARG_RESIDENT_BASE]; }
uint16_t image_end() { return args[ega_bios ? ARG_END_VIDEO_BIOS : ARG_END_CGA]; }
uint16_t image_bytes() {
  const uint16_t bytes = image_end() - image_start();
  return bytes < IMAGE_MAX ? bytes : IMAGE_MAX;
}

void take_image(uint16_t segment) {
  for (uint16_t i = 0; i < image_bytes(); ++i)
    image_copy[i] = peek_far_byte(segment, image_start() + i);
}

image_record image_changes(uint16_t segment) {
  image_record r{};
  for (uint16_t i = 0; i < image_bytes(); ++i)
    if (peek_far_byte(segment, image_start() + i) != image_copy[i] && !r.count++)
      r.first = image_start() + i;
  return r;
}

bool in_image(uint16_t offset) { return offset >= image_start() && offset < image_end(); }

// Where the short jump at segment:offset lands; a jump of another kind lands nowhere (0).
uint16_t short_jump_target(uint16_t segment, uint16_t offset) {
  if (peek_far_byte(segment, offset) != JMP_SHORT) return 0;
  return offset + JMP_SHORT_BYTES + static_cast<int8_t>(peek_far_byte(segment, offset + 1));
}

header_record judge_header(uint16_t segment, uint8_t number, uint16_t offset, uint32_t previous) {
  header_record h{number, offset, short_jump_target(segment, offset + ISP_ENTRY_JUMP),
                  short_jump_target(segment, offset + ISP_RESET_JUMP), 0};
  if (!in_image(h.entry) || (h.entry >= offset && h.entry < offset + ISP_HEADER_BYTES))
    h.faults |= FAULT_ENTRY;
  if (peek_far_dword(segment, offset + ISP_PREVIOUS) != previous) h.faults |= FAULT_PREVIOUS;
  if (peek_far(segment, offset + ISP_SIGNATURE_AT) != ISP_SIGNATURE) h.faults |= FAULT_SIGNATURE;
  if (peek_far_byte(segment, offset + ISP_FLAGS)) h.faults |= FAULT_FLAGS;
  if (!in_image(h.reset) || peek_far_byte(segment, h.reset) != RETF_OPCODE) h.faults |= FAULT_RESET;
  for (uint8_t i = 0; i < ISP_RESERVED; ++i)
    if (peek_far_byte(segment, offset + ISP_RESERVED_AT + i)) h.faults |= FAULT_RESERVED;
  return h;
}
