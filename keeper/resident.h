/* The resident keeper's names shared by its assembly and its C++: the video BIOS calls that
   make the int 10h hook act, and the multiplex interrupt's (AMIS) function numbers and answers. */
#ifndef KEEPER_RESIDENT_H
#define KEEPER_RESIDENT_H

#ifdef __ASSEMBLER__
#define KEEPER_CONST(type, name, value) name = value
#else
#include <stdint.h>
#define KEEPER_CONST(type, name, value) constexpr type name = value;
#endif

/* Character generator loads that reprogram the display for a text mode (AH=11h): AL=00h-04h
   load a font into the current mode, AL=10h-14h do the same and recalculate the rows, which
   resets the attribute controller on most BIOSes. */
KEEPER_CONST(uint8_t, CHARGEN_LOAD_LAST, 0x04)   /* AL: the last load into the current mode */
KEEPER_CONST(uint8_t, CHARGEN_RECALCULATE, 0x10) /* AL bit 4: recalculate the rows too */

/* AMIS on int 2Dh, AH = the program's multiplex number: AL, the function, and AL on return. */
KEEPER_CONST(uint8_t, AMIS_INSTALL_CHECK, 0x00) /* AL: installation check */
KEEPER_CONST(uint8_t, AMIS_INSTALLED, 0xFF)     /* ... answer: CX version, DX:DI signature */
KEEPER_CONST(uint8_t, AMIS_UNINSTALL, 0x02)     /* AL: uninstall */
KEEPER_CONST(uint8_t, AMIS_UNINSTALL_FAILED, 0x01) /* ... answer: refused, nothing changed */
KEEPER_CONST(uint8_t, AMIS_UNINSTALLED, 0xFF)      /* ... answer: unhooked and freed */
KEEPER_CONST(uint8_t, AMIS_HOOKED, 0x04)        /* AL: the hooked interrupts, in DX:BX */
KEEPER_CONST(uint8_t, AMIS_NOT_SUPPORTED, 0x00) /* AL on return for any other function */
KEEPER_CONST(uint8_t, AMIS_SIGNATURE_BYTES, 16) /* manufacturer and product, 8 bytes each */

#undef KEEPER_CONST
#endif
