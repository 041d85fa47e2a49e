// What each target (DOS or the simulated PC) supplies beneath the shared adapter detection.
#pragma once

#include "platform/detect/classify.hpp"

// Fills *probes with what the hardware answers to the adapter probes; mode 7's probes
// (Hercules, colour memory) only in mode 7. Leaves the display as it was.
extern "C" void probe_adapter(adapter_probes* probes);
