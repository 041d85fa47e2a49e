// Adapter detection: the target's probe answers and the shared decision over them.
#include "platform/detect/classify.hpp"
#include "platform/detect/probe.hpp"
#include "platform/platform.hpp"

// The run's probe answers, at a fixed address that the probes store to and the console reads.
adapter_probes detected_probes;

void detect_adapter(int16_t* gdriver, int16_t* gmode) {
  probe_adapter();
  *gdriver = classify_adapter(detected_probes);
  *gmode = 0;
}
