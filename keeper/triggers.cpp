// The int 10h calls after which the keeper switches again: the one table that the resident hook
// walks (keeper/resident.S) and the simulated PC reads (sim/keeper.cpp). A program's own request
// for blinking (AX=1003h BL=1) is in no row, so that it holds until the next of these calls.
#include "keeper/decide.hpp"

// A control build leaves rows out (each bit a row, in the table's order); a row left out matches
// no call.
#ifndef KEEPER_TRIGGERS_LEFT_OUT
#define KEEPER_TRIGGERS_LEFT_OUT 0
#endif

static constexpr keeper_trigger row(uint8_t index, keeper_trigger t) {
  return KEEPER_TRIGGERS_LEFT_OUT >> index & 1 ? keeper_trigger{0, 1, 0} : t;
}

// Resident: the hook reads it in place.
__attribute__((used, section(".resident.triggers")))
const keeper_trigger keeper_triggers[KEEPER_TRIGGER_COUNT] = {
    // A mode set, with or without the no-clear bit.
    row(0, {0xFF00, VIDEO_SET_MODE << 8, 0}),
    // A VESA mode set.
    row(1, {0xFFFF, VESA_SET_MODE, 0}),
    // A text font load, AL 00h-04h, with or without recalculating the rows (AL bit 4).
    row(2, {static_cast<uint16_t>(~CHARGEN_RECALCULATE), VIDEO_CHARGEN << 8, CHARGEN_LOAD_LAST}),
};
