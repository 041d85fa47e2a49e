/* The keeper check's own resident code, for its assembly and C++ alike: the busy timer (the PIT
   made fast, int 8 hooked) and the instruction bytes its generic AMIS remover reads. */
#ifndef TESTS_E2E_PROGRAMS_RESIDENT_TEST_H
#define TESTS_E2E_PROGRAMS_RESIDENT_TEST_H

#include "platform/pc.h"

/* The timer: the PIT's channel 0 drives IRQ 0, int 8; the PIC takes an end of interrupt. */
PC_CONST(uint8_t, TIMER_INTERRUPT, 0x08)
PC_CONST(uint16_t, PIT_CHANNEL0_PORT, 0x40)
PC_CONST(uint16_t, PIT_COMMAND_PORT, 0x43)
PC_CONST(uint8_t, PIT_CHANNEL0_SQUARE, 0x36) /* channel 0, low then high byte, mode 3 */
PC_CONST(uint16_t, PIT_BIOS_DIVISOR, 0)      /* 65536: the BIOS's 18.2 Hz */
PC_CONST(uint16_t, PIC_COMMAND_PORT, 0x20)
PC_CONST(uint8_t, PIC_END_OF_INTERRUPT, 0x20)

/* The busy timer ticks 256 times as fast as the BIOS's clock (about 4660 Hz), and hands every
   256th tick to the int 8 handler it found, which so keeps its 18.2 Hz. Each tick takes
   BUSY_TIMER_STACK bytes of the stack it lands on, its interrupt frame included, writing every
   one, before it calls int 10h AH=0Fh from there. */
PC_CONST(uint16_t, BUSY_TIMER_DIVISOR, 256)
PC_CONST(uint16_t, BUSY_TIMER_STACK, 160)

/* Instruction bytes the remover reads in a header (whose layout is platform/pc.h's ISP_ names):
   JMP_SHORT's length, and the far return a reset jump must reach. */
PC_CONST(uint8_t, JMP_SHORT_BYTES, 2)
PC_CONST(uint8_t, RETF_OPCODE, 0xCB)

#endif
