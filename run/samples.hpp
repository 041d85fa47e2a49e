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

const uint8_t SAMPLES_PER_GROUP = 3;

extern const sample_line SAMPLE_LINES[2 * SAMPLES_PER_GROUP];

// Writes the group's lines to the console, each in its own attribute.
void show_samples(sample_group group);
