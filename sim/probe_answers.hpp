// Probe answers as the BIOS and the hardware give them, named once for the simulated adapters
// (sim/probes.cpp) and the host tests' probe tables.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

const uint8_t NO_DCC = 0x00;  // AL after int 10h AX=1A00h where the function does not exist
const uint8_t DCC = DCC_SUPPORTED;
const uint8_t NO_EGA = EGA_INFO;     // BL after int 10h AH=12h BL=10h where no EGA BIOS answered
const uint8_t MEM_256K = 3;          // ... BL from an EGA-class BIOS with 256 KB
const uint16_t TABLE_3270 = 0x1234;  // CX OR DX after int 10h AX=3000h on a 3270 PC
const uint8_t VSYNC = HERCULES_STATUS_VSYNC;  // port 3BAh bit 7 changed: a Hercules card
