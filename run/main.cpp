// The program's entry: detect the adapter, show the samples around the intensity switch.
#include "display/adapter.hpp"
#include "display/intensity.hpp"
#include "platform/platform.hpp"
#include "run/samples.hpp"

const int EXIT_NO_ADAPTER = 8;

static const char NO_ADAPTER[] = "BRIGHTBG:  No graphics adapter detected, gdriver = %d\n";

extern "C" int brightbg_main() {
  int16_t gdriver;
  int16_t gmode;
  detect_adapter(&gdriver, &gmode);
  if (gdriver == ADAPTER_NONE) {
    stdout_printf(NO_ADAPTER, gdriver);
    terminate(EXIT_NO_ADAPTER);
  }
  show_samples(SAMPLES_NORMAL);
  enable_bright_background(gdriver);
  show_samples(SAMPLES_BRIGHT);
  return 0;
}
