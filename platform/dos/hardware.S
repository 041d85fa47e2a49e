/* I/O port output, the video BIOS interrupt and the BIOS data area on a real PC. */
#include "platform/dos/abi.inc"

BDA_SEGMENT = 0x40      /* BIOS data area */
FLAGS_CARRY = 0x0001

/* video_regs, as platform.hpp lays it out */
REGS_AX = 0
REGS_BX = 2
REGS_CX = 4
REGS_DX = 6
REGS_SI = 8
REGS_DI = 10
REGS_CFLAG = 12
REGS_FLAGS = 14

/* void port_write(uint16_t port, uint8_t value) */
        routine port_write
        xchg    %ax, %dx
        outb    %al, %dx
        retl

/* void video_bios(const video_regs* in, video_regs* out) */
        routine video_bios
        pushal                  /* BP too: some old BIOSes lose it across int 10h */
        push    %dx             /* out */
        mov     %ax, %si
        mov     REGS_AX(%si), %ax
        mov     REGS_BX(%si), %bx
        mov     REGS_CX(%si), %cx
        mov     REGS_DX(%si), %dx
        mov     REGS_DI(%si), %di
        mov     REGS_SI(%si), %si
        int     $0x10
        pushf
        push    %si
        mov     %sp, %bp
        mov     4(%bp), %si     /* out, below the flags and SI just pushed */
        pop     REGS_SI(%si)
        pop     REGS_FLAGS(%si)
        pop     %bp             /* out, again */
        mov     %ax, REGS_AX(%si)
        mov     %bx, REGS_BX(%si)
        mov     %cx, REGS_CX(%si)
        mov     %dx, REGS_DX(%si)
        mov     %di, REGS_DI(%si)
        mov     REGS_FLAGS(%si), %ax
        and     $FLAGS_CARRY, %ax
        mov     %ax, REGS_CFLAG(%si)
        popal
        retl

/* uint8_t bda_peek(uint16_t offset) */
        routine bda_peek
        movzwl  %ax, %eax
        push    $BDA_SEGMENT
        pop     %fs
        movb    %fs:(%eax), %al
        retl

/* void bda_poke(uint16_t offset, uint8_t value) */
        routine bda_poke
        movzwl  %ax, %eax
        push    $BDA_SEGMENT
        pop     %fs
        movb    %dl, %fs:(%eax)
        retl

        .section .note.GNU-stack, "", @progbits
