// The compile-time check of the packed sample lines: it accepts a faithful stream and refuses
// each way a table or a stream can fail to expand back to its lines.
#include <gtest/gtest.h>

#include "run/sample_packer.hpp"

namespace {

struct test_line {
  uint8_t attr;
  bool clear_first;
  const char* text;
};

constexpr const char* PIECES[] = {"\n\rsay ", " on a rug"};
const size_t GROUP = 2;

// Two groups of two lines that use whole pieces, tails of pieces and plain characters.
struct table {
  test_line lines[4] = {
      {0x2F, true, "say cat on a rug"},
      {0x1E, false, "\n\rsay dog on a rug"},
      {0x4A, false, "\n\rsay a rug"},
      {0x9E, false, "\n\rsay owl"},
  };
};

bool packs_faithfully(const table& t) {
  sample_pack::draft d = sample_pack::pack(t.lines, GROUP, PIECES);
  return sample_pack::round_trips(t.lines, GROUP, d, d.bytes);
}

TEST(SamplePackTest, AFaithfulTableRoundTripsThroughSharedPieces) {
  table t;
  sample_pack::draft d = sample_pack::pack(t.lines, GROUP, PIECES);
  EXPECT_TRUE(sample_pack::round_trips(t.lines, GROUP, d, d.bytes));
  size_t text_bytes = 0;
  for (const test_line& l : t.lines) text_bytes += sample_pack::length(l.text);
  EXPECT_LT(d.size - d.dictionary, text_bytes) << "the lines must share the pieces";
}

// A table the stream cannot express, which the check must refuse rather than ship.
TEST(SamplePackTest, TablesTheStreamCannotHoldAreRefused) {
  struct {
    const char* fault;
    size_t index;
    test_line changed;
  } const cases[] = {
      {"a character that reads as a piece code", 1, {0x1E, false, "\n\rsay d\xE9j\xE0 vu"}},
      {"a text that starts like the clear code", 2, {0x4A, false, "\x01say a rug"}},
      {"an attribute that reads as the group end", 3, {GROUP_END, false, "\n\rsay owl"}},
  };
  for (const auto& c : cases) {
    table t;
    t.lines[c.index] = c.changed;
    EXPECT_FALSE(packs_faithfully(t)) << c.fault;
  }
}

// A stream packed from a table that differs in one field does not pass for the table.
TEST(SamplePackTest, AStreamOfAnotherTableIsRefused) {
  struct {
    const char* field;
    void (*change)(table&);
  } const cases[] = {
      {"clearing added", [](table& t) { t.lines[2].clear_first = true; }},
      {"clearing dropped", [](table& t) { t.lines[0].clear_first = false; }},
      {"attribute", [](table& t) { t.lines[3].attr = 0x9F; }},
      {"text one longer", [](table& t) { t.lines[1].text = "\n\rsay dog on a rugs"; }},
  };
  for (const auto& c : cases) {
    table shipped, other;
    c.change(other);
    sample_pack::draft d = sample_pack::pack(other.lines, GROUP, PIECES);
    EXPECT_FALSE(sample_pack::round_trips(shipped.lines, GROUP, d, d.bytes)) << c.field;
  }
}

// Any single wrong byte of a stream changes what some line shows, and the check sees it.
TEST(SamplePackTest, EveryByteOfAStreamIsChecked) {
  table t;
  sample_pack::draft d = sample_pack::pack(t.lines, GROUP, PIECES);
  for (size_t i = 0; i < d.size; ++i) {
    sample_pack::draft broken = d;
    broken.bytes[i] ^= 1;
    EXPECT_FALSE(sample_pack::round_trips(t.lines, GROUP, d, broken.bytes)) << "byte " << i;
  }
}

}  // namespace
