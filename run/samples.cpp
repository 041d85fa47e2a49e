// The sample lines as the program ships them, packed over shared pieces, and the routine that
// writes a group of them to the console.
#include "run/samples.hpp"

#include "platform/platform.hpp"
#include "run/sample_decoder.hpp"
#include "run/sample_packer.hpp"

namespace {

// Strings that several sample texts share; the packed form holds each once.
constexpr const char* SHARED_PIECES[] = {
    "\n\rText should be ",
    " on normal ",
    " on bright ",
    " background",
    "yellow",
    "green",
    "blue",
    "red",
};

constexpr sample_pack::draft DRAFT =
    sample_pack::pack(SAMPLE_LINES, SAMPLES_PER_GROUP, SHARED_PIECES);
constexpr auto PACKED = sample_pack::trim<DRAFT.size>(DRAFT);
static_assert(DRAFT.dictionary <= UINT8_MAX + 1 - PIECE_CODE,
              "a piece code must reach every piece");
static_assert(DRAFT.fewest_uses >= 2, "a piece that serves one text only costs bytes");
static_assert(sample_pack::round_trips(SAMPLE_LINES, SAMPLES_PER_GROUP, DRAFT, PACKED.bytes),
              "the packed groups must expand to the table's lines");

}  // namespace

// Where a group's first line is in the packed form. Of two groups, the choice of one of two
// constant addresses is 6 bytes shorter than a table of their offsets.
static_assert(SAMPLE_GROUP_COUNT == 2, "a group is the normal or the bright one");
static const uint8_t* group_start(sample_group group) {
  if (group == SAMPLES_BRIGHT) return PACKED.bytes + DRAFT.group_start[SAMPLES_BRIGHT];
  return PACKED.bytes + DRAFT.group_start[SAMPLES_NORMAL];
}

void show_samples(sample_group group) {
  const uint8_t* in = group_start(group);
  // Each line is expanded here and written with one console_write. A fixed buffer rather than
  // one in the frame: its address is a constant, which is shorter to load than a frame offset
  // (12 bytes here).
  static char text[DRAFT.longest + 1];
  for (uint8_t attr; (attr = *in++) != GROUP_END;) {
    console_set_attr(attr);
    if (*in == CLEAR_CODE) {
      ++in;
      console_clear_eol();
    }
    in = expand_text(PACKED.bytes, in, text);
    console_write(text);
  }
}
