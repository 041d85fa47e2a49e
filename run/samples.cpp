// The sample lines packed over a shared dictionary, and the routine that writes a group of them
// to the console.
#include "run/samples.hpp"

#include "platform/platform.hpp"
#include "run/sample_text.hpp"

namespace {

// Strings that several sample texts share; each is stored once.
constexpr const char* SHARED_PIECES[] = {
    "\n\rText should be ", " on normal ", " on bright ", " background", "yellow", "green", "blue",
};

constexpr sample_pack::draft DRAFT = sample_pack::pack(SAMPLE_LINES, SHARED_PIECES);
constexpr auto PACKED = sample_pack::trim<DRAFT.size>(DRAFT);
static_assert(DRAFT.size <= 0x100 + PIECE_CODE, "piece codes must reach every piece");
static_assert(sample_pack::round_trips(SAMPLE_LINES, DRAFT, PACKED.bytes),
              "the packed lines must expand to the table's texts and attributes");

// Where each group's first line starts in the stream.
constexpr uint16_t GROUP_START[] = {
    static_cast<uint16_t>(DRAFT.line_start[0]),
    static_cast<uint16_t>(DRAFT.line_start[SAMPLES_PER_GROUP]),
};

// Bit n set: line n clears the rest of its row first.
constexpr uint8_t clear_mask() {
  uint8_t mask = 0;
  for (uint8_t n = 0; n < 2 * SAMPLES_PER_GROUP; ++n)
    if (SAMPLE_LINES[n].clear_first) mask |= 1 << n;
  return mask;
}
constexpr uint8_t CLEAR_MASK = clear_mask();

}  // namespace

void show_samples(sample_group group) {
  const uint8_t* in = &PACKED.bytes[GROUP_START[group]];
  uint8_t n = group * SAMPLES_PER_GROUP;
  for (uint8_t i = 0; i < SAMPLES_PER_GROUP; ++i, ++n) {
    char text[DRAFT.longest + 1];
    console_set_attr(*in++);
    if (CLEAR_MASK >> n & 1) console_clear_eol();
    in = expand_text(PACKED.bytes, in, text);
    console_write(text);
  }
}
