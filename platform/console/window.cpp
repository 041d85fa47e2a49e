// The attribute console's window: its rows, from the probe answers.
#include "platform/console/window.hpp"

#include "platform/pc.h"

unsigned console_rows(const adapter_probes& p) {
  if (p.mode == BIOS_MODE_COLOUR_TEXT80 && ega_bios(p)) return p.last_row + 1u;
  return DEFAULT_TEXT_ROWS;
}
