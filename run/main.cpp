// The program's entry: detect the adapter, open the console, show the samples around the
// intensity switch.
#include "display/intensity.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/platform.hpp"
#include "run/samples.hpp"

static const char NO_ADAPTER[] = NO_ADAPTER_MESSAGE("BRIGHTBG");
static const char NOT_TEXT_MODE[] = "BRIGHTBG:  Requires a text mode\n";

extern "C" int brightbg_main() {
  int16_t gdriver;
  int16_t gmode;
  detect_adapter(&gdriver, &gmode);
  if (gdriver == ADAPTER_NONE) {
    stdout_printf(NO_ADAPTER, gdriver);
    terminate(EXIT_NO_ADAPTER);
  }
  // In a graphics mode the sample lines would land in the picture as pixels, and on a CGA the
  // switch's text-mode value would put the 80-column text clock under a graphics mode's timing.
  if (!console_open(gdriver)) {
    stdout_printf(NOT_TEXT_MODE);
    terminate(EXIT_NOT_TEXT_MODE);
  }
  show_samples(SAMPLES_NORMAL);
  enable_bright_background(gdriver);
  show_samples(SAMPLES_BRIGHT);
  return 0;
}
