// The C++ side of the DOS startup: run the program, then end the process with its status.
#include <stddef.h>

#include "platform/adapter_detect.hpp"
#include "platform/platform.hpp"

// The assembly routines address these structures by fixed offsets.
static_assert(offsetof(adapter_probes, mode) == 0 && offsetof(adapter_probes, dcc) == 2 &&
              offsetof(adapter_probes, ega_switches) == 6 &&
              offsetof(adapter_probes, colour_memory) == 9 &&
              offsetof(adapter_probes, last_row) == 11);
static_assert(offsetof(video_regs, si) == 8 && offsetof(video_regs, flags) == 14);

extern "C" [[noreturn]] void dos_start() { terminate(brightbg_main()); }
