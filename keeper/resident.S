/* The keeper's resident hooks: int 10h, which switches bright backgrounds on again after every
   mode set, and the multiplex interrupt (AMIS, int 2Dh), on which a later BRIGHTKP finds it.
   This section comes first in the image and stays in memory with the C++ that the linker script
   places beside it; the rest is freed when the program goes resident. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"

/* Interrupt sharing protocol header, which AMIS asks of every handler a resident program
   installs, so that other tools can walk a chain: a short jump to the handler, the previous
   handler, the signature, flags, a short jump to a hardware reset routine (none is driven
   here, so it is a far return) and reserved bytes. */
JMP_SHORT = 0xEB
ISP_SIGNATURE = 0x424B          /* "KB" */
ISP_RESERVED = 7
AMIS_INSTALL_CHECK = 0x00       /* AL: installation check */
AMIS_INSTALLED = 0xFF           /* ... AL on return: installed, CX version, DX:DI signature */
AMIS_HOOKED = 0x04              /* AL: the hooked interrupts, returned in DX:BX */
AMIS_NOT_SUPPORTED = 0x00       /* AL on return for any other function */
KEEPER_VERSION = 0x0100         /* CX of the installation check: 1.00 */
SIGNATURE_TEXT = 8              /* manufacturer and product: 8 blank-padded bytes each */

        .macro  isp_header name, handler
        .globl  \name
\name\():
        .byte   JMP_SHORT, \handler - (. + 1)
\name\()_previous:
        .long   0
        .word   ISP_SIGNATURE
        .byte   0               /* not the first handler of a hardware interrupt */
        .byte   JMP_SHORT, keeper_retf - (. + 1)
        .skip   ISP_RESERVED
        .endm

        .section .resident, "awx"
        .globl  keeper_int10_previous, keeper_int2d_previous, keeper_mux, keeper_method
        .globl  keeper_stack_segment, keeper_signature

/* int 10h. A call that keeper_acts() picks goes to the previous handler as a call, and once it
   has returned the switch runs on the hook's own stack; every other call goes straight on. What
   the caller gets back is every register and flag as the previous handler returned them. */
        isp_header keeper_int10, int10_entry
int10_entry:
#ifdef KEEPER_NEVER_ACTS
        jmp     int10_straight          /* the control build: the hook is there but idle */
#endif
        pushf                           /* as INT left them, for the handler */
        cmpb    $0, %cs:keeper_busy     /* the switch's own call, and anything it calls */
        jne     int10_chain
        pushl   %eax
        pushl   %ecx
        pushl   %edx
        calll   keeper_acts             /* AX in EAX; it reads no memory, so DS is free */
        test    %al, %al
        popl    %edx
        popl    %ecx
        popl    %eax
        jnz     int10_act
int10_chain:
        popf
int10_straight:
        ljmp    *%cs:keeper_int10_previous
/* The previous handler is called as INT would call it: the caller's flags from the INT frame
   pushed for its IRET, and entered with the flags INT left. Interrupts are still off, so nothing
   can come between the frame's flags and the call through the word that carries them. */
int10_act:
        popf
        push    %bp
        mov     %sp, %bp
        mov     6(%bp), %bp             /* the frame: BP, IP, CS, then FLAGS */
        mov     %bp, %cs:chain_flags
        pop     %bp
        pushw   %cs:chain_flags
        lcall   *%cs:keeper_int10_previous
        pushf                           /* the flags it returned */
        movb    $1, %cs:keeper_busy     /* first: an interrupt's int 10h now goes straight on */
        mov     %esp, %cs:caller_esp
        mov     %ss, %cs:caller_ss
        lssl    %cs:keeper_stack, %esp
        pushl   %eax                    /* what the compiled code may change; it keeps the */
        pushl   %ecx                    /* other registers (platform/dos/abi.inc) */
        pushl   %edx
        push    %ds
        push    %es
        push    %fs
        push    %gs
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        cld
        calll   keeper_reapply
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popl    %edx
        popl    %ecx
        popl    %eax
        lssl    %cs:caller_esp, %esp
        movb    $0, %cs:keeper_busy     /* MOV leaves the flags */
        popf
        lret    $2                      /* the flags stay as the handler returned them */

/* int 2Dh: answers on the keeper's multiplex number, passes every other one on. */
        isp_header keeper_int2d, int2d_entry
int2d_entry:
        cmp     %cs:keeper_mux, %ah
        je      1f
        ljmp    *%cs:keeper_int2d_previous
1:      cmp     $AMIS_INSTALL_CHECK, %al
        jne     2f
        mov     $AMIS_INSTALLED, %al
        mov     $KEEPER_VERSION, %cx
        mov     %cs, %dx
        mov     $keeper_signature, %di
        iret
2:      cmp     $AMIS_HOOKED, %al
        jne     3f
        mov     %cs, %dx
        mov     $keeper_hooked, %bx
        iret                            /* AL stays AMIS_HOOKED: the list is there */
3:      mov     $AMIS_NOT_SUPPORTED, %al
        iret
keeper_retf:
        lret

/* The signature the installation check points at: manufacturer, product, description. */
keeper_signature:
        .ascii  "BRIGHTBG"
        .ascii  "BRIGHTKP"
.if . - keeper_signature != 2 * SIGNATURE_TEXT
.error "the signature's two names are 8 bytes each"
.endif
        .asciz  "Bright backgrounds"
/* The interrupts it hooks, each with its handler, the multiplex interrupt last. */
keeper_hooked:
        .byte   VIDEO_INTERRUPT
        .word   keeper_int10
        .byte   MULTIPLEX_INTERRUPT
        .word   keeper_int2d

keeper_mux:
        .byte   0
keeper_method:
        .byte   0
keeper_busy:
        .byte   0
        .balign 2
chain_flags:
        .word   0
        .balign 2
caller_esp:
        .long   0
caller_ss:
        .word   0
keeper_stack:
        .long   keeper_stack_top        /* past the resident image: see keeper.ld */
keeper_stack_segment:
        .word   0

/* The image starts here, before the resident part: a jump to the startup, which is freed. */
        .section .text.entry, "ax"
        jmp     _start

        .section .note.GNU-stack, "", @progbits
