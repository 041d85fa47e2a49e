// The attribute console's window, fixed for the run from the adapter probes, and the set-up that
// each target's console supplies.
#pragma once

#include <stdint.h>

#include "platform/detect/classify.hpp"

const uint8_t DEFAULT_TEXT_ROWS = 25;

// The console's rows: 25, or the BIOS's row count for an EGA or VGA in 80-column colour text
// mode 3. (Its columns are the BIOS's in every mode.)
unsigned console_rows(const adapter_probes& probes);

// Fixes the console's window for the run (the BIOS's columns and `rows` rows) and where its
// video memory is, from the probe answers: the mono screen in mode 7, the colour one otherwise,
// reached only during retrace when `cga` says the colour adapter is a CGA.
extern "C" void console_setup(const adapter_probes* probes, unsigned rows, bool cga);
