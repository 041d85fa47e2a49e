// The assembly routines address these structures by fixed offsets: the build stops if they move.
#include <stddef.h>

#include "platform/adapter_detect.hpp"
#include "platform/platform.hpp"

static_assert(offsetof(adapter_probes, mode) == 0 && offsetof(adapter_probes, dcc) == 2 &&
              offsetof(adapter_probes, ega_switches) == 6 &&
              offsetof(adapter_probes, colour_memory) == 9 &&
              offsetof(adapter_probes, last_row) == 11);
static_assert(offsetof(video_regs, si) == 8 && offsetof(video_regs, flags) == 14);
