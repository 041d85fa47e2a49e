/* The keeper's DOS side, all of it freed when the program goes resident: the multiplex look-up,
   hooking the two vectors, the uninstall request, the command tail and the resident size. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "asm_offsets.h"

/* void keeper_look_up(keeper_presence* presence): asks every multiplex number for its
   signature and stores the answer in field order (ES = DS in a .COM). */
        routine keeper_look_up
        pushal
        push    %es
        xchg    %ax, %bp                /* the presence block */
        movw    $0, K_RESIDENT(%bp)     /* K_RESIDENT and K_FREE */
.if K_FREE != K_RESIDENT + 1
.error "one word store clears K_RESIDENT and K_FREE"
.endif
        xor     %bx, %bx                /* BH: the number asked; BL: 0 */
1:      mov     %bh, %ah
        mov     $AMIS_INSTALL_CHECK, %al
        push    %bx
        push    %bp
        int     $MULTIPLEX_INTERRUPT
        pop     %bp
        pop     %bx
        cmp     $AMIS_INSTALLED, %al
        je      3f
        cmpb    $0, K_FREE(%bp)
        jne     2f
        movb    $1, K_FREE(%bp)
        mov     %bh, K_MUX(%bp)
2:      inc     %bh                     /* all 256 numbers: up to the wrap to 0 */
        jnz     1b
        jmp     5f
3:      mov     %dx, %es                /* DX:DI: the answering program's signature */
        mov     $keeper_signature, %si  /* this image's, where it was loaded */
        add     $__resident_shift, %si
        mov     $AMIS_SIGNATURE_BYTES, %cx
        repe cmpsb
        jne     2b
        movb    $1, K_RESIDENT(%bp)
        movb    $0, K_FREE(%bp)
        mov     %bh, K_MUX(%bp)
        mov     %dx, K_SEGMENT(%bp)
5:      pop     %es
        popal
        retl

/* uint8_t keeper_uninstall(uint8_t mux): the resident copy's answer to the AMIS uninstall
   request (keeper/resident.S), which keeps every other register. */
        routine keeper_uninstall
        mov     %al, %ah
        mov     $AMIS_UNINSTALL, %al
        int     $MULTIPLEX_INTERRUPT
        retl

/* void keeper_hook(uint8_t mux, uint8_t method): copies the resident part to where it runs (see
   keeper.ld), records the multiplex number, the switch method and the previous handlers there,
   points both vectors at the hooks, and frees the environment block, whose segment in the PSP
   then reads 0. */
        routine keeper_hook
        push    %es
        push    %ebx
        push    %esi
        push    %edi
        mov     $__resident_load, %si
        mov     $RESIDENT_BASE, %di     /* the resident part's first byte */
        mov     $__resident_size, %cx
        rep movsb                       /* downwards onto itself: DI stays below SI */
        mov     %al, keeper_mux
        mov     %dl, keeper_method
        mov     $(DOS_GET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        int     $0x21
        mov     %bx, keeper_int10_previous
        mov     %es, keeper_int10_previous + 2
        mov     $(DOS_GET_VECTOR << 8 | MULTIPLEX_INTERRUPT), %ax
        int     $0x21
        mov     %bx, keeper_int2d_previous
        mov     %es, keeper_int2d_previous + 2
        mov     $(DOS_SET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        mov     $keeper_int10, %dx
        int     $0x21
        mov     $(DOS_SET_VECTOR << 8 | MULTIPLEX_INTERRUPT), %ax
        mov     $keeper_int2d, %dx
        int     $0x21
        xor     %bx, %bx
        xchg    %bx, PSP_ENVIRONMENT
        mov     %bx, %es
        mov     $DOS_FREE, %ah
        int     $0x21
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %es
        retl

/* const uint8_t* command_tail() */
        routine command_tail
        mov     $PSP_COMMAND_TAIL, %ax
        retl

/* uint16_t keeper_resident_paragraphs(), from the linker script */
        routine keeper_resident_paragraphs
        mov     $__resident_paragraphs, %ax
        retl

        .section .note.GNU-stack, "", @progbits
