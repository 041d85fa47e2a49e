// The C++ half of the keeper's resident part: the decision the int 10h hook asks for, and the
// switch it makes afterwards. The linker script keeps both, with the switch they call, resident.
#include "display/intensity.hpp"
#include "keeper/decide.hpp"
#include "keeper/keeper.hpp"
#include "platform/platform.hpp"

bool keeper_acts(uint16_t ax) {
  // The control builds leave one trigger out each.
#ifdef KEEPER_SKIP_MODE_SET
  if (ax >> 8 == VIDEO_SET_MODE) return false;
#endif
#ifdef KEEPER_SKIP_VESA
  if (ax == VESA_SET_MODE) return false;
#endif
#ifdef KEEPER_SKIP_FONT
  if (ax >> 8 == VIDEO_CHARGEN) return false;
#endif
  return keeper_acts_on(ax);
}

void keeper_reapply() {
  if (keeper_switches_in(bda_peek(BDA_VIDEO_MODE)))
    switch_to_intensity(static_cast<intensity_method>(keeper_method));
}
