// The C++ half of the keeper's resident part: the switch the int 10h hook makes after a call that
// may have brought blinking back. The linker script keeps it, with the switch it calls, resident.
#include "display/intensity.hpp"
#include "keeper/decide.hpp"
#include "keeper/keeper.hpp"
#include "platform/platform.hpp"

void keeper_reapply() {
  if (keeper_switches_in(bda_peek(BDA_VIDEO_MODE)))
    switch_to_intensity(static_cast<intensity_method>(keeper_method));
}
