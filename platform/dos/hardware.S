/* I/O port output, the video BIOS interrupt and the BIOS data area on a real PC. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "asm_offsets.h"

FLAGS_CARRY = 0x0001
REGS_WORDS = REGS_BYTES / 2     /* the words of video_regs, which video_bios copies out */

/* video_bios loads the register block with LODSW in its order, AX, BX, CX, DX, SI, DI, and
   pushes the registers, the carry word and the flags in reverse order to lay the block out on
   the stack for one REP MOVSW: the fields of video_regs follow each other so, a word each. */
        fields_follow 2, "video_bios takes video_regs a word a field, in its order", 0, \
          REGS_AX, REGS_BX, REGS_CX, REGS_DX, REGS_SI, REGS_DI, REGS_CFLAG, REGS_FLAGS, REGS_BYTES

/* void port_write(uint16_t port, uint8_t value) */
        routine port_write
        xchg    %ax, %dx
        outb    %al, %dx
        retl

/* void video_bios(const video_regs* in, video_regs* out) */
        routine video_bios
        pushal                  /* BP too: some old BIOSes lose it across int 10h */
        push    %dx             /* out */
        xchg    %ax, %si
        lodsw                   /* the block in order: AX, BX, CX, DX, SI, DI */
        push    %ax
        lodsw
        xchg    %ax, %bx
        lodsw
        xchg    %ax, %cx
        lodsw
        xchg    %ax, %dx
        lodsw
        push    %ax
        lodsw
        xchg    %ax, %di
        pop     %si
        pop     %ax
        int     $VIDEO_INTERRUPT
        /* Pushed in reverse block order, the registers lie on the stack as the block does. */
        pushf                   /* the flags */
        pushf                   /* the carry word, once masked */
        push    %di
        push    %si
        push    %dx
        push    %cx
        push    %bx
        push    %ax
        mov     %sp, %si
        andw    $FLAGS_CARRY, REGS_CFLAG(%si)
        mov     2 * REGS_WORDS(%si), %di        /* out, pushed first */
        mov     $REGS_WORDS, %cx
        push    %ds             /* the BIOS may hand back another ES; the block is in DS */
        pop     %es
        rep movsw
        mov     %si, %sp        /* the block copied: SI is at out */
        pop     %ax
        popal
        retl

/* uint8_t bda_peek(uint16_t offset). DS is kept, at no more bytes than loading a free segment
   register: the resident keeper's hook does not save the others. */
        routine bda_peek
        push    %bx
        xchg    %ax, %bx
        push    %ds
        push    $BDA_SEGMENT
        pop     %ds
        mov     (%bx), %al
        pop     %ds
        pop     %bx
        retl

/* void bda_poke(uint16_t offset, uint8_t value), keeping DS as bda_peek does */
        routine bda_poke
        push    %bx
        xchg    %ax, %bx
        push    %ds
        push    $BDA_SEGMENT
        pop     %ds
        mov     %dl, (%bx)
        pop     %ds
        pop     %bx
        retl

        .section .note.GNU-stack, "", @progbits
