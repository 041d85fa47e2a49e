// The demonstration lines: three in dark colour pairs, three that need bright backgrounds.
#pragma once

#include <stdint.h>

struct sample_line {
  uint8_t attr;      // text attribute: foreground, background, bit 7 blink or intensity
  bool clear_first;  // blank the rest of the cursor's row in `attr` before writing
  const char* text;
};

enum sample_group : uint8_t {
  SAMPLES_NORMAL,  // bit 7 clear: right on every colour adapter
  SAMPLES_BRIGHT,  // bit 7 set: bright backgrounds once switched, blinking otherwise
};

const uint8_t SAMPLE_GROUP_COUNT = SAMPLES_BRIGHT + 1;
const uint8_t SAMPLES_PER_GROUP = 3;

// Every line but the first starts with LF CR, so a scroll caused by its line feed fills the new
// row in the attribute already set for that line. The program ships these lines packed (see
// run/samples.cpp); this table is what the packed form must expand to.
inline constexpr sample_line SAMPLE_LINES[SAMPLE_GROUP_COUNT * SAMPLES_PER_GROUP] = {
    // attr  clear  text
    {0x2F, true, "Text should be bright white on normal green background"},
    {0x1E, false, "\n\rText should be yellow on normal blue background"},
    {0x4A, false, "\n\rText should be bright green on normal red background"},
    {0xA5, false, "\n\rText should be magenta on bright green background"},
    {0x9E, false, "\n\rText should be yellow on bright blue background"},
    {0xCE, false, "\n\rText should be yellow on bright red background"},
};

// Writes the group's lines to the console, each in its own attribute.
void show_samples(sample_group group);
