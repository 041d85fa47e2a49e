// The boot disk's DOS memory calls (rig/bootdisk/memory.cpp) over simulated far memory:
// the whole MCB chain after each allocate, resize, free and keep, block by block.
#include <gtest/gtest.h>
#include <string.h>

#include <ostream>
#include <vector>

#include "rig/bootdisk/memory.hpp"
#include "rig/programs/dos_interface.h"
#include "rig/programs/far_memory.hpp"

uint8_t far_memory[FAR_MEMORY_BYTES];

namespace {

struct block {
  uint16_t segment;  // the MCB's
  uint8_t type;      // MCB_MIDDLE or MCB_LAST
  uint16_t owner, size;
  bool operator==(const block&) const = default;
};

std::ostream& operator<<(std::ostream& os, const block& b) {
  return os << std::hex << b.segment << ":" << b.type << " owner " << b.owner << " size " << b.size;
}

const uint16_t FIRST = 0x1000, END = 0x1100;    // the chain's first MCB and the end of its memory
const uint16_t ARENA = END - FIRST - 1;         // paragraphs of the one free block it starts as
const uint16_t PSP_A = 0x2000, PSP_B = 0x3000;  // two owners
const uint8_t FILLER = 0xCC;                    // memory outside the chain: no MCB
const size_t CHAIN_LIMIT = 64;                  // blocks read at most: more is a broken chain

class BootDiskMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(far_memory, FILLER, sizeof far_memory);
    memory_start(FIRST, END);
  }

  // The chain from the first MCB to the last.
  static std::vector<block> chain() {
    std::vector<block> blocks;
    for (uint16_t m = dos_lists[0]; blocks.size() < CHAIN_LIMIT;) {
      blocks.push_back(
          {m, peek_far_byte(m, MCB_TYPE), peek_far(m, MCB_OWNER), peek_far(m, MCB_SIZE)});
      if (blocks.back().type != MCB_MIDDLE) break;
      m += 1 + blocks.back().size;
    }
    return blocks;
  }

  // Allocates `paragraphs` for `owner`, which must succeed; the block's segment.
  static uint16_t take(uint16_t paragraphs, uint16_t owner) {
    const memory_answer a = memory_allocate(paragraphs, owner);
    EXPECT_EQ(a.error, 0);
    return a.value;
  }
};

TEST_F(BootDiskMemory, AllocateSplitsTheRestOffAndTakesAnExactFitWhole) {
  EXPECT_EQ(take(16, PSP_A), FIRST + 1);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 16},
                                         {FIRST + 17, MCB_LAST, 0, ARENA - 17}}));
  EXPECT_EQ(take(ARENA - 17, PSP_B), FIRST + 18);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 16},
                                         {FIRST + 17, MCB_LAST, PSP_B, ARENA - 17}}));
  const memory_answer none = memory_allocate(1, PSP_A);
  EXPECT_EQ(none.error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(none.value, 0);  // the most there is
}

TEST_F(BootDiskMemory, AllocateTakesTheFirstFreeBlockThatFitsNotTheSmallest) {
  const uint16_t a = take(20, PSP_A);
  take(5, PSP_B);
  const uint16_t c = take(10, PSP_A);
  take(ARENA - 38, PSP_B);  // the rest
  ASSERT_EQ(memory_free(a), 0);
  ASSERT_EQ(memory_free(c), 0);
  EXPECT_EQ(take(8, PSP_B), a);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_B, 8},
                                         {FIRST + 9, MCB_MIDDLE, 0, 11},
                                         {FIRST + 21, MCB_MIDDLE, PSP_B, 5},
                                         {FIRST + 27, MCB_MIDDLE, 0, 10},
                                         {FIRST + 38, MCB_LAST, PSP_B, ARENA - 38}}));
}

TEST_F(BootDiskMemory, FreeNeighboursMergeAsTheChainIsWalked) {
  const uint16_t a = take(10, PSP_A);
  const uint16_t b = take(10, PSP_A);
  const uint16_t c = take(10, PSP_B);
  const uint16_t d = take(ARENA - 33, PSP_B);
  ASSERT_EQ(memory_free(a), 0);
  ASSERT_EQ(memory_free(b), 0);
  // Freeing merges nothing; a request too big for either block walks the chain and merges them.
  const memory_answer most = memory_allocate(30, PSP_A);
  EXPECT_EQ(most.error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(most.value, 21);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, 0, 21},
                                         {FIRST + 22, MCB_MIDDLE, PSP_B, 10},
                                         {FIRST + 33, MCB_LAST, PSP_B, ARENA - 33}}));
  // The merged block takes a request as big as both with the header between them.
  EXPECT_EQ(take(21, PSP_A), a);
  // A free last block that merges into the one before makes that one the last.
  ASSERT_EQ(memory_free(d), 0);
  ASSERT_EQ(memory_free(c), 0);
  EXPECT_EQ(memory_allocate(ARENA, PSP_A).value, ARENA - 22);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 21},
                                         {FIRST + 22, MCB_LAST, 0, ARENA - 22}}));
}

TEST_F(BootDiskMemory, ResizeCutsGrowsIntoFreeNeighboursAndRefusesWhatIsNotThere) {
  const uint16_t a = take(10, PSP_A);
  EXPECT_EQ(memory_resize(a, 4).error, 0);  // the rest merges with the free block after it
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 4},
                                         {FIRST + 5, MCB_LAST, 0, ARENA - 5}}));
  EXPECT_EQ(memory_resize(a, 100).error, 0);  // over the free block after it
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 100},
                                         {FIRST + 101, MCB_LAST, 0, ARENA - 101}}));
  const uint16_t b = take(20, PSP_B);
  take(30, PSP_B);
  ASSERT_EQ(memory_free(b), 0);
  // Too big even with the free block after it: the answer is the most the block can have, and
  // the block keeps its size, the free block after it as it was.
  const memory_answer most = memory_resize(a, 150);
  EXPECT_EQ(most.error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(most.value, 121);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 100},
                                         {FIRST + 101, MCB_MIDDLE, 0, 20},
                                         {FIRST + 122, MCB_MIDDLE, PSP_B, 30},
                                         {FIRST + 153, MCB_LAST, 0, ARENA - 153}}));
  EXPECT_EQ(memory_resize(END + 1, 1).error, ERROR_INVALID_BLOCK);  // no MCB before it
}

TEST_F(BootDiskMemory, FreeClearsTheOwnerOfAnMcbOnly) {
  const uint16_t a = take(10, PSP_A);
  EXPECT_EQ(memory_free(a), 0);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, 0, 10},
                                         {FIRST + 11, MCB_LAST, 0, ARENA - 11}}));
  EXPECT_EQ(memory_free(a + 1), ERROR_INVALID_BLOCK);
  EXPECT_EQ(far_memory[a * SEGMENT_UNIT + MCB_OWNER], FILLER);  // its would-be MCB left alone
}

TEST_F(BootDiskMemory, KeepResidentCutsTheProgramsBlockToAtLeastThePspsStart) {
  const uint16_t psp = take(ARENA, PSP_A);  // a .COM's block: all there is
  memory_keep(psp, 1);
  EXPECT_EQ(chain(),
            (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, KEEP_LEAST},
                                {FIRST + KEEP_LEAST + 1, MCB_LAST, 0, ARENA - KEEP_LEAST - 1}}));
  memory_keep(psp, 40);  // grows back over the free rest, as AH=4Ah would
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, PSP_A, 40},
                                         {FIRST + 41, MCB_LAST, 0, ARENA - 41}}));
}

TEST_F(BootDiskMemory, AnEndingProgramsBlocksAreFreedAndNoOthers) {
  take(10, PSP_A);
  take(10, PSP_B);
  take(10, PSP_A);
  take(ARENA - 33, PSP_B);
  memory_free_owned(PSP_A);
  EXPECT_EQ(chain(), (std::vector<block>{{FIRST, MCB_MIDDLE, 0, 10},
                                         {FIRST + 11, MCB_MIDDLE, PSP_B, 10},
                                         {FIRST + 22, MCB_MIDDLE, 0, 10},
                                         {FIRST + 33, MCB_LAST, PSP_B, ARENA - 33}}));
}

}  // namespace
