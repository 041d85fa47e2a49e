// The adapter decision: what the hardware probes answered, in; the adapter code, out.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

// Active display codes from int 10h AX=1A00h (display combination code) in BL.
const uint8_t DCC_NONE = 0x00;
const uint8_t DCC_MDA = 0x01;
const uint8_t DCC_CGA = 0x02;
const uint8_t DCC_EGA_COLOUR = 0x04;
const uint8_t DCC_EGA_MONO = 0x05;
const uint8_t DCC_PGA = 0x06;
const uint8_t DCC_VGA_MONO = 0x07;
const uint8_t DCC_VGA_COLOUR = 0x08;
const uint8_t DCC_MCGA_DIGITAL = 0x0A;
const uint8_t DCC_MCGA_MONO = 0x0B;
const uint8_t DCC_MCGA_ANALOG = 0x0C;
const uint8_t DCC_UNKNOWN = 0xFF;

const uint8_t EGA_MEMORY_64K = 0;  // int 10h AH=12h BL=10h: BL 0..3 is 64 KB..256 KB

// The probe answers, as the hardware gives them, in the order the probes take them; the decision
// reads their meaning. The assembly probe stores them in this field order, one STOSB or STOSW
// after another, and its assembler checks fail the build where the generated offsets of these
// fields no longer follow each other so.
struct adapter_probes {
  uint8_t mode;          // BIOS video mode, 0040:0049h
  uint8_t columns;       // text columns, 0040:004Ah
  uint8_t last_row;      // EGA/VGA: text rows minus one, 0040:0084h
  uint8_t dcc_function;  // int 10h AX=1A00h: AL, DCC_SUPPORTED where the function exists
  uint8_t dcc;           // ... BL: the active display code
  uint8_t ega_memory;    // int 10h AH=12h BL=10h: BL, still EGA_INFO where no EGA-class BIOS
                         // answered, else the display memory, EGA_MEMORY_64K and up
  uint8_t ega_mono;      // ... BH: 1 where it drives a monochrome display, else 0
  uint8_t ega_switches;  // ... CL: the card's configuration switches
  uint16_t pc3270;       // int 10h AX=3000h: CX OR DX, non-zero on a 3270 PC
  uint8_t hercules;      // mode 7 only: non-zero where port 3BAh bit 7 (vertical sync) changed
  bool colour_memory;    // mode 7 only: display memory answers at B800h
};

// Whether an EGA-class video BIOS answered the EGA information request.
inline bool ega_bios(const adapter_probes& p) { return p.ega_memory != EGA_INFO; }

// The adapter code for these probe answers; see platform/detect/adapter.hpp.
int16_t classify_adapter(const adapter_probes& probes);
