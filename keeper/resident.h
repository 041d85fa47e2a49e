/* The keeper's names that its resident assembly and its C++ share: its version, the modes it
   switches in, and the layout of the table of calls that make it act (keeper/triggers.cpp). */
#ifndef KEEPER_RESIDENT_H
#define KEEPER_RESIDENT_H

#include "platform/pc.h"

/* CX of the AMIS installation check, and what /? and /S print: major in the high byte, minor in
   the low one (2.00). A transient copy writes the resident one's flag only where they agree. */
PC_CONST(uint16_t, KEEPER_VERSION, 0x0200)

/* The standard modes (0 to BIOS_MODE_LAST_STANDARD) the keeper switches in, one bit a mode: the
   text modes, 0-3 and 7. Not in a standard graphics mode, where the CGA's value would force
   80-column text onto the display, so the keeper waits there for the next text mode set. Above
   the standard modes it always switches: only an EGA or VGA has such modes, and there the BIOS
   call is harmless in graphics too (their BIOSes leave bit 3 of the attribute controller's mode
   register clear in every graphics mode). */
PC_CONST(uint32_t, KEEPER_SWITCH_MODES,
         ((1 << (BIOS_MODE_CGA_LAST_TEXT + 1)) - 1) | (1 << BIOS_MODE_MONO_TEXT))

/* A row of the trigger table: the int 10h call acts where (AX & mask) - first, in 16 bits, is no
   more than span; one row a kind of call, KEEPER_TRIGGER_COUNT rows. */
PC_CONST(uint8_t, TRIGGER_MASK, 0)
PC_CONST(uint8_t, TRIGGER_FIRST, 2)
PC_CONST(uint8_t, TRIGGER_SPAN, 4)
PC_CONST(uint8_t, TRIGGER_BYTES, 6)
PC_CONST(uint8_t, KEEPER_TRIGGER_COUNT, 3)

#endif
