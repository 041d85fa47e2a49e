// What each target (DOS or the simulated PC) supplies beneath the shared adapter detection, and
// what the detection keeps for the console's set-up.
#pragma once

#include <stdint.h>

#include "platform/detect/classify.hpp"

// The probe answers of detect_adapter, from which the console takes its window. Shared C++
// (platform/detect/detect.cpp), with C linkage, so that the DOS probes store them and the DOS
// console reads them.
extern "C" adapter_probes detected_probes;

// Fills detected_probes with what the hardware answers to the adapter probes; mode 7's probes
// (Hercules, colour memory) only in mode 7. Leaves the display as it was. The target:
// platform/dos/probes.S, sim/probes.cpp.
extern "C" void probe_adapter();

// A VGA's graphics controller miscellaneous register (VGA_GC_MISC), with the controller's index
// register put back as it was found. Only for a VGA: an EGA's index register cannot be read back.
// The target: platform/dos/probes.S, sim/probes.cpp.
extern "C" uint8_t probe_graphics_controller();
