// The sample-line table and the routine that writes a group of it to the console.
#include "run/samples.hpp"

#include "platform/platform.hpp"

// Every line but the first starts with LF CR, so a scroll caused by its line feed fills the new
// row in the attribute already set for that line.
const sample_line SAMPLE_LINES[2 * SAMPLES_PER_GROUP] = {
    // attr  clear  text
    {0x2F, true, "Text should be bright white on normal green background"},
    {0x1E, false, "\n\rText should be yellow on normal blue background"},
    {0x4A, false, "\n\rText should be bright green on normal red background"},
    {0xA5, false, "\n\rText should be magenta on bright green background"},
    {0x9E, false, "\n\rText should be yellow on bright blue background"},
    {0xCE, false, "\n\rText should be yellow on bright red background"},
};

void show_samples(sample_group group) {
  const sample_line* line = &SAMPLE_LINES[group * SAMPLES_PER_GROUP];
  for (uint8_t i = 0; i < SAMPLES_PER_GROUP; ++i, ++line) {
    console_set_attr(line->attr);
    if (line->clear_first) console_clear_eol();
    console_write(line->text);
  }
}
