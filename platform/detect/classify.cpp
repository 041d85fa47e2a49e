// The adapter decision over probe answers, shared by the DOS target and the simulated PC.
#include "platform/detect/classify.hpp"

#include "display/adapter.hpp"
#include "platform/pc.h"

// EGA configuration switches 0-5 describe the same displays as 6-11 with the EGA as the second
// adapter; within each half: 0-1 a 200-line colour display, 2-3 an enhanced colour display,
// 4-5 a monochrome display.
const uint8_t EGA_SWITCH_HALF = 6;
const uint8_t EGA_SWITCH_ENHANCED = 2;
const uint8_t EGA_SWITCH_MONO = 4;

static int8_t classify_ega(const adapter_probes& p) {
  if (p.ega_mono || p.mode == BIOS_MODE_MONO_TEXT) return ADAPTER_EGAMONO;
  uint8_t display = p.ega_switches % EGA_SWITCH_HALF;
  if (display >= EGA_SWITCH_MONO) return ADAPTER_EGAMONO;
  if (display >= EGA_SWITCH_ENHANCED && p.ega_memory > EGA_MEMORY_64K) return ADAPTER_EGA;
  return ADAPTER_EGA64;
}

const int8_t DCC_UNDECIDED = 0;  // the older probes decide

// The adapter for each active display code from int 10h AX=1A00h.
static const int8_t DCC_ADAPTER[] = {
    DCC_UNDECIDED,    // 00h no display
    DCC_UNDECIDED,    // 01h MDA
    ADAPTER_CGA,      // 02h CGA
    DCC_UNDECIDED,    // 03h reserved
    DCC_UNDECIDED,    // 04h EGA colour: its memory and display come from the EGA information
    DCC_UNDECIDED,    // 05h EGA mono
    DCC_UNDECIDED,    // 06h PGA
    ADAPTER_EGAMONO,  // 07h VGA mono
    ADAPTER_VGA,      // 08h VGA colour
    DCC_UNDECIDED,    // 09h reserved
    ADAPTER_MCGA,     // 0Ah MCGA digital colour
    ADAPTER_MCGA,     // 0Bh MCGA mono
    ADAPTER_MCGA,     // 0Ch MCGA analog colour
};

// The decision in 8 bits, which every adapter code fits: each code costs a byte to load, and the
// result is widened once.
static int8_t classify(const adapter_probes& p) {
  bool mono_mode = p.mode == BIOS_MODE_MONO_TEXT;
  if (p.dcc_function == DCC_SUPPORTED && p.dcc < sizeof DCC_ADAPTER &&
      DCC_ADAPTER[p.dcc] != DCC_UNDECIDED) {
    int8_t code = DCC_ADAPTER[p.dcc];
    // A VGA switched to mode 7 can still report its colour display here.
    return code == ADAPTER_VGA && mono_mode ? ADAPTER_EGAMONO : code;
  }
  if (p.pc3270) return ADAPTER_PC3270;
  if (ega_bios(p)) return classify_ega(p);
  if (!mono_mode) return ADAPTER_CGA;
  if (p.hercules) return ADAPTER_HERCULES;
  if (p.colour_memory) return ADAPTER_CGA;  // a second, colour adapter beside the mono one
  return ADAPTER_NONE;
}

int16_t classify_adapter(const adapter_probes& p) { return classify(p); }
