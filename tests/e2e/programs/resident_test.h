/* The keeper check's own resident code, for its assembly and C++ alike: the busy timer (the PIT
   made fast, int 8 hooked), the interrupt-sharing header, and what its generic AMIS remover
   meets beyond the keeper's own answers. */
#ifndef TESTS_E2E_PROGRAMS_RESIDENT_TEST_H
#define TESTS_E2E_PROGRAMS_RESIDENT_TEST_H

#ifdef __ASSEMBLER__
#define RESIDENT_CONST(type, name, value) name = value
#else
#include <stdint.h>
#define RESIDENT_CONST(type, name, value) constexpr type name = value;
#endif

/* The timer: the PIT's channel 0 drives IRQ 0, int 8; the PIC takes an end of interrupt. */
RESIDENT_CONST(uint8_t, TIMER_INTERRUPT, 0x08)
RESIDENT_CONST(uint16_t, PIT_CHANNEL0_PORT, 0x40)
RESIDENT_CONST(uint16_t, PIT_COMMAND_PORT, 0x43)
RESIDENT_CONST(uint8_t, PIT_CHANNEL0_SQUARE, 0x36) /* channel 0, low then high byte, mode 3 */
RESIDENT_CONST(uint16_t, PIT_BIOS_DIVISOR, 0)      /* 65536: the BIOS's 18.2 Hz */
RESIDENT_CONST(uint16_t, PIC_COMMAND_PORT, 0x20)
RESIDENT_CONST(uint8_t, PIC_END_OF_INTERRUPT, 0x20)

/* The busy timer ticks 256 times as fast as the BIOS's clock (about 4660 Hz), and hands every
   256th tick to the int 8 handler it found, which so keeps its 18.2 Hz. Each tick takes
   BUSY_TIMER_STACK bytes of the stack it lands on, its interrupt frame included, writing every
   one, before it calls int 10h AH=0Fh from there. */
RESIDENT_CONST(uint16_t, BUSY_TIMER_DIVISOR, 256)
RESIDENT_CONST(uint16_t, BUSY_TIMER_STACK, 160)

/* The interrupt-sharing header at each handler of a resident program that follows AMIS. */
RESIDENT_CONST(uint8_t, ISP_ENTRY_JUMP, 0)   /* a short jump to the handler */
RESIDENT_CONST(uint8_t, ISP_PREVIOUS, 2)     /* the previous handler: offset, segment */
RESIDENT_CONST(uint8_t, ISP_SIGNATURE_AT, 6) /* ISP_SIGNATURE */
RESIDENT_CONST(uint8_t, ISP_FLAGS, 8)        /* 80h on the first handler of a hardware IRQ */
RESIDENT_CONST(uint8_t, ISP_RESET_JUMP, 9)   /* a short jump to a far return */
RESIDENT_CONST(uint8_t, ISP_RESERVED_AT, 11) /* ISP_RESERVED_BYTES zero bytes */
RESIDENT_CONST(uint8_t, ISP_RESERVED_BYTES, 7)
RESIDENT_CONST(uint8_t, ISP_HEADER_BYTES, 18)
RESIDENT_CONST(uint16_t, ISP_SIGNATURE, 0x424B) /* "KB" */
RESIDENT_CONST(uint8_t, JMP_SHORT_OPCODE, 0xEB)
RESIDENT_CONST(uint8_t, RETF_OPCODE, 0xCB)
RESIDENT_CONST(uint8_t, JMP_SHORT_BYTES, 2)

/* AMIS function 02h's answers (AL) beyond the keeper's own (platform/pc.h): the caller is to
   unlink the program through its headers and free its block, BX; at once, or once the program has
   disabled itself. */
RESIDENT_CONST(uint8_t, AMIS_REMOVE_YOURSELF, 0x03)
RESIDENT_CONST(uint8_t, AMIS_DISABLED, 0x04)
RESIDENT_CONST(uint8_t, AMIS_HOOK_BYTES, 3) /* a hook in function 04h's list: interrupt, offset */

#undef RESIDENT_CONST
#endif
