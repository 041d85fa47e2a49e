// The hardware probes behind adapter detection on a real PC. Each only reads, or puts back
// what it wrote, so the display is as it was.
#include "display/adapter.hpp"
#include "platform/adapter_detect.hpp"
#include "platform/dos/io.hpp"
#include "platform/dos/screen.hpp"
#include "platform/platform.hpp"
#include "platform/target.hpp"

const uint16_t VIDEO_DISPLAY_COMBINATION = 0x1A00;  // int 10h AX: read display combination
const uint8_t DCC_SUPPORTED = 0x1A;                 // ... AL on return when supported
const uint16_t VIDEO_ALTERNATE_SELECT = 0x1200;     // int 10h AH=12h ...
const uint8_t ALTERNATE_EGA_INFO = 0x10;            // ... BL=10h: EGA information
const uint16_t VIDEO_3270_CONFIG = 0x3000;          // int 10h AX: 3270 PC configuration table
const uint16_t MDA_STATUS_PORT = 0x3BA;             // MDA/Hercules CRT status
const uint8_t HERCULES_VSYNC = 0x80;                // bit 7: vertical sync, Hercules only
// Vertical sync changes twice in a 20 ms frame; this many ISA reads take longer than that.
const uint16_t HERCULES_VSYNC_POLLS = 0x8000;
const uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
const uint16_t MEMORY_PROBE_PATTERN = 0xA55A;

static video_regs bios_call(uint16_t ax, uint16_t bx) {
  video_regs r = {};
  r.ax = ax;
  r.bx = bx;
  video_bios(&r, &r);
  return r;
}

static bool hercules_vsync_changes() {
  uint8_t first = port_read(MDA_STATUS_PORT) & HERCULES_VSYNC;
  for (uint16_t n = HERCULES_VSYNC_POLLS; n; --n)
    if ((port_read(MDA_STATUS_PORT) & HERCULES_VSYNC) != first) return true;
  return false;
}

// Writes a pattern to the first word at B800h and reads it back, reading other memory in
// between so that a floating bus cannot echo the pattern; then puts the word back.
static bool colour_memory_answers() {
  uint16_t saved = peek_far(COLOUR_TEXT_SEGMENT, 0);
  poke_far(COLOUR_TEXT_SEGMENT, 0, MEMORY_PROBE_PATTERN);
  bda_peek(BDA_VIDEO_MODE);
  bool answers = peek_far(COLOUR_TEXT_SEGMENT, 0) == MEMORY_PROBE_PATTERN;
  poke_far(COLOUR_TEXT_SEGMENT, 0, saved);
  return answers;
}

void detect_adapter(int16_t* gdriver, int16_t* gmode) {
  adapter_probes p = {};
  p.mode = bda_peek(BDA_VIDEO_MODE);

  video_regs r = bios_call(VIDEO_DISPLAY_COMBINATION, 0);
  p.dcc_supported = static_cast<uint8_t>(r.ax) == DCC_SUPPORTED;
  p.dcc = r.bx;

  r = bios_call(VIDEO_ALTERNATE_SELECT, ALTERNATE_EGA_INFO);
  p.ega_bios = static_cast<uint8_t>(r.bx) != ALTERNATE_EGA_INFO;
  p.ega_mono = r.bx >> 8;
  p.ega_memory = r.bx;
  p.ega_switches = r.cx;

  r = bios_call(VIDEO_3270_CONFIG, 0);
  p.pc3270 = r.cx | r.dx;

  if (p.mode == BIOS_MODE_MONO_TEXT) {
    p.hercules = hercules_vsync_changes();
    p.colour_memory = colour_memory_answers();
  }

  *gdriver = classify_adapter(p);
  *gmode = 0;
  console_setup(p);
  screen_setup(p.mode == BIOS_MODE_MONO_TEXT, *gdriver == ADAPTER_CGA);
}
