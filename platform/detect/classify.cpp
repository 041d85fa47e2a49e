// The adapter decision over probe answers, shared by the DOS target and the simulated PC.
#include "platform/detect/classify.hpp"

#include "platform/detect/adapter.hpp"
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

// The adapter for each active display code from int 10h AX=1A00h that decides it; the older
// probes decide the rest: no display, an MDA, a PGA, and an EGA, whose memory and display come
// from the EGA information.
struct dcc_row {
  uint8_t dcc;
  int8_t adapter;
};
constexpr dcc_row DCC_ROWS[] = {
    {DCC_CGA, ADAPTER_CGA},        {DCC_VGA_MONO, ADAPTER_EGAMONO},
    {DCC_VGA_COLOUR, ADAPTER_VGA}, {DCC_MCGA_DIGITAL, ADAPTER_MCGA},
    {DCC_MCGA_MONO, ADAPTER_MCGA}, {DCC_MCGA_ANALOG, ADAPTER_MCGA},
};

// The same as a table indexed by the code, up to the highest code that decides, built at compile
// time: what the program looks up.
struct dcc_table {
  int8_t adapter[DCC_MCGA_ANALOG + 1];
};
constexpr dcc_table dcc_table_of_rows() {
  dcc_table t = {};
  for (const dcc_row& r : DCC_ROWS) t.adapter[r.dcc] = r.adapter;
  return t;
}
static constexpr dcc_table DCC_ADAPTER = dcc_table_of_rows();
static_assert(DCC_UNDECIDED == 0, "a code no row names is left undecided");

// The decision in 8 bits, which every adapter code fits: each code costs a byte to load, and the
// result is widened once.
static int8_t classify(const adapter_probes& p) {
  bool mono_mode = p.mode == BIOS_MODE_MONO_TEXT;
  if (p.dcc_function == DCC_SUPPORTED && p.dcc < sizeof DCC_ADAPTER.adapter &&
      DCC_ADAPTER.adapter[p.dcc] != DCC_UNDECIDED) {
    int8_t code = DCC_ADAPTER.adapter[p.dcc];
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
