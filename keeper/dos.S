/* The keeper's DOS side, all of it freed when the program goes resident: the multiplex look-up,
   hooking the two vectors, the uninstall request, the resident copy's flag and the command
   tail. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "keeper/resident.h"
#include "asm_offsets.h"

/* void keeper_look_up(keeper_presence* presence): asks every multiplex number for its
   signature and stores the answer in field order (ES = DS in a .COM); of a copy of this
   version also whether it is active, from its own flag. */
        routine keeper_look_up
        pushal
        push    %es
        xchg    %ax, %bp                /* the presence block */
        movw    $0, K_RESIDENT(%bp)     /* K_RESIDENT and K_FREE */
.if K_FREE != K_RESIDENT + 1
.error "one word store clears K_RESIDENT and K_FREE"
.endif
        xor     %bx, %bx                /* BH: the number asked; BL: 0 */
look_up_next:
        mov     %bh, %ah
        mov     $AMIS_INSTALL_CHECK, %al
        push    %bx
        push    %bp
        int     $MULTIPLEX_INTERRUPT
        pop     %bp
        pop     %bx
        cmp     $AMIS_INSTALLED, %al
        je      look_up_answered
        cmpb    $0, K_FREE(%bp)
        jne     look_up_skip
        movb    $1, K_FREE(%bp)
        mov     %bh, K_MUX(%bp)
look_up_skip:
        inc     %bh                     /* all 256 numbers: up to the wrap to 0 */
        jnz     look_up_next
        jmp     look_up_done
look_up_answered:
        mov     %cx, K_VERSION(%bp)     /* read only where the signature is the keeper's */
        mov     %dx, %es                /* DX:DI: the answering program's signature */
        mov     $keeper_signature, %si  /* this image's, where it was loaded */
        add     $__resident_shift, %si
        mov     $AMIS_SIGNATURE_BYTES, %cx
        repe cmpsb
        jne     look_up_skip
        movb    $1, K_RESIDENT(%bp)
        movb    $0, K_FREE(%bp)
        mov     %bh, K_MUX(%bp)
        mov     %dx, K_SEGMENT(%bp)
        cmpw    $KEEPER_VERSION, K_VERSION(%bp)
        jne     look_up_size            /* another version's flag may stand elsewhere */
        mov     %es:keeper_active, %al
        mov     %al, K_ACTIVE(%bp)
look_up_size:
        dec     %dx                     /* its memory block's MCB */
        mov     %dx, %es
        mov     %es:MCB_SIZE, %ax
        mov     %ax, K_PARAGRAPHS(%bp)
look_up_done:
        pop     %es
        popal
        retl

/* uint8_t keeper_uninstall(uint8_t mux): the resident copy's answer to the AMIS uninstall
   request (keeper/resident.S), which keeps every other register. */
        routine keeper_uninstall
        mov     %al, %ah
        mov     $AMIS_UNINSTALL, %al
        int     $MULTIPLEX_INTERRUPT
        retl

/* void keeper_set_active(uint16_t segment, uint8_t active): the flag of the copy of this version
   resident at `segment`, written in place; its hook reads it at its next call. */
        routine keeper_set_active
        push    %es
        mov     %ax, %es
        mov     %dl, %es:keeper_active
        pop     %es
        retl

/* uint16_t keeper_hook(uint8_t mux, uint8_t cga_path): copies the resident part to where it runs
   (see keeper.ld), the CGA's path over the EGA/VGA's where `cga_path` is non-zero, records the
   multiplex number and the previous handlers there, points both vectors at the hooks, sets the
   disk transfer area back to the parent's default one (EXEC left it at this PSP's 80h, inside
   the resident part) and frees the environment block where there is one, whose segment in the
   PSP then reads 0. Returns the paragraphs to keep, PSP included. */
        routine keeper_hook
        push    %es
        push    %ebx
        push    %esi
        push    %edi
        push    %ebp
        mov     $__resident_load, %si
        mov     $RESIDENT_BASE, %di     /* the resident part's first byte */
        mov     $__resident_size, %cx
        rep movsb                       /* downwards onto itself: DI stays below SI */
        mov     $__resident_paragraphs_video_bios, %bp
        test    %dl, %dl
        jz      hook_vectors
        mov     $keeper_switch_cga, %si
        mov     $keeper_switch_path, %di
        mov     $__resident_cga_path_bytes, %cx
        rep movsb                       /* downwards too */
        mov     $__resident_paragraphs_cga, %bp
hook_vectors:
        mov     %al, keeper_mux
        mov     $(DOS_GET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        int     $DOS_INTERRUPT
        mov     %bx, keeper_int10_previous
        mov     %es, keeper_int10_previous + 2
        mov     $(DOS_GET_VECTOR << 8 | MULTIPLEX_INTERRUPT), %ax
        int     $DOS_INTERRUPT
        mov     %bx, keeper_int2d_previous
        mov     %es, keeper_int2d_previous + 2
        mov     $(DOS_SET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        mov     $keeper_int10, %dx
        int     $DOS_INTERRUPT
        mov     $(DOS_SET_VECTOR << 8 | MULTIPLEX_INTERRUPT), %ax
        mov     $keeper_int2d, %dx
        int     $DOS_INTERRUPT
        push    %ds
        mov     PSP_PARENT, %ds
        mov     $PSP_COMMAND_TAIL, %dx  /* the parent's default transfer area */
        mov     $DOS_SET_DTA, %ah
        int     $DOS_INTERRUPT
        pop     %ds
        xor     %bx, %bx
        xchg    %bx, PSP_ENVIRONMENT
        test    %bx, %bx
        jz      hook_done               /* none to free */
        mov     %bx, %es
        mov     $DOS_FREE, %ah
        int     $DOS_INTERRUPT
hook_done:
        xchg    %ax, %bp                /* the paragraphs */
        pop     %ebp
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %es
        retl

/* const uint8_t* command_tail() */
        routine command_tail
        mov     $PSP_COMMAND_TAIL, %ax
        retl

        .section .note.GNU-stack, "", @progbits
