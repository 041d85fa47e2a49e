// Adapter detection: the target's probe answers, the shared decision, and the console set-up
// that follows from them.
#include "display/adapter.hpp"
#include "platform/adapter_detect.hpp"
#include "platform/platform.hpp"
#include "platform/target.hpp"

void detect_adapter(int16_t* gdriver, int16_t* gmode) {
  adapter_probes probes;
  probe_adapter(&probes);
  int16_t code = classify_adapter(probes);
  *gdriver = code;
  *gmode = 0;
  console_setup(probes);
  screen_setup(probes.mode == BIOS_MODE_MONO_TEXT, code == ADAPTER_CGA);
}
