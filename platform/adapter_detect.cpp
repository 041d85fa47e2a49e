// The adapter decision over probe answers, shared by the DOS target and the simulated PC.
#include "platform/adapter_detect.hpp"

#include "display/adapter.hpp"

const uint8_t BIOS_MODE_COLOUR_TEXT80 = 3;
const uint8_t DEFAULT_TEXT_ROWS = 25;

// EGA configuration switches 0-5 describe the same displays as 6-11 with the EGA as the second
// adapter; within each half: 0-1 a 200-line colour display, 2-3 an enhanced colour display,
// 4-5 a monochrome display.
const uint8_t EGA_SWITCH_HALF = 6;
const uint8_t EGA_SWITCH_ENHANCED = 2;
const uint8_t EGA_SWITCH_MONO = 4;

static int16_t classify_ega(const adapter_probes& p) {
  uint8_t display = p.ega_switches % EGA_SWITCH_HALF;
  if (p.ega_mono || p.mode == BIOS_MODE_MONO_TEXT || display >= EGA_SWITCH_MONO)
    return ADAPTER_EGAMONO;
  if (display >= EGA_SWITCH_ENHANCED && p.ega_memory > EGA_MEMORY_64K) return ADAPTER_EGA;
  return ADAPTER_EGA64;
}

int16_t classify_adapter(const adapter_probes& p) {
  if (p.dcc_supported) {
    switch (p.dcc) {
      case DCC_VGA_COLOUR:
        // A VGA switched to mode 7 can still report its colour display here.
        return p.mode == BIOS_MODE_MONO_TEXT ? ADAPTER_EGAMONO : ADAPTER_VGA;
      case DCC_VGA_MONO:
        return ADAPTER_EGAMONO;
      case DCC_MCGA_DIGITAL:
      case DCC_MCGA_MONO:
      case DCC_MCGA_ANALOG:
        return ADAPTER_MCGA;
      case DCC_CGA:
        return ADAPTER_CGA;
      default:  // EGA, MDA, PGA, none, unknown: the older probes tell
        break;
    }
  }
  if (p.pc3270) return ADAPTER_PC3270;
  if (p.ega_bios) return classify_ega(p);
  if (p.mode != BIOS_MODE_MONO_TEXT) return ADAPTER_CGA;
  if (p.hercules) return ADAPTER_HERCULES;
  if (p.colour_memory) return ADAPTER_CGA;  // a second, colour adapter beside the mono one
  return ADAPTER_NONE;
}

text_window console_window_for(const adapter_probes& p, uint8_t bda_columns, uint8_t bda_last_row) {
  text_window w = {bda_columns, DEFAULT_TEXT_ROWS};
  if (p.ega_bios && p.mode == BIOS_MODE_COLOUR_TEXT80) w.rows = bda_last_row + 1;
  return w;
}
