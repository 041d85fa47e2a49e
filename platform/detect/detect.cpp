// Adapter detection: the target's probe answers, the shared decision, and the console set-up
// that follows from them.
#include "display/adapter.hpp"
#include "platform/console/window.hpp"
#include "platform/detect/classify.hpp"
#include "platform/detect/probe.hpp"
#include "platform/platform.hpp"

void detect_adapter(int16_t* gdriver, int16_t* gmode) {
  static adapter_probes probes;  // static: addressed directly, which is shorter than through SP
  probe_adapter(&probes);
  *gdriver = classify_adapter(probes);
  *gmode = 0;
  console_setup(&probes, console_rows(probes), *gdriver == ADAPTER_CGA);
}
