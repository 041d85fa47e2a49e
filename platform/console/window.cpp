// The attribute console's window: its rows, from the probe answers.
#include "platform/console/window.hpp"

#include "platform/pc.h"

unsigned console_rows(const adapter_probes& p) {
  if (ega_bios(p) && p.mode == BIOS_MODE_COLOUR_TEXT80) return p.last_row + 1u;
  return DEFAULT_TEXT_ROWS;
}
