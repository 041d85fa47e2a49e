// What each target (DOS or the simulated PC) supplies beneath the shared adapter detection: the
// probe answers, and the console set-up that follows from them.
#pragma once

#include <stdint.h>

#include "platform/adapter_detect.hpp"

// Fills *probes with what the hardware answers to the adapter probes; mode 7's probes
// (Hercules, colour memory) only in mode 7. Leaves the display as it was.
extern "C" void probe_adapter(adapter_probes* probes);

// Fixes the console's window for the run (the BIOS's columns and `rows` rows) and where its
// video memory is, from the probe answers and the adapter code they gave.
extern "C" void console_setup(const adapter_probes* probes, unsigned rows, int16_t gdriver);
