/* The keeper's resident hooks: int 10h, which switches bright backgrounds on again after every
   mode set, and the multiplex interrupt (AMIS, int 2Dh), on which a later BRIGHTKP finds it and
   any AMIS remover uninstalls it. This section comes first in the image and stays in memory with
   the C++ that the linker script places beside it; the rest is freed when the program goes
   resident. The hooks are assembly for their size and because they run under every register
   and stack state a caller may have. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"

/* The interrupt sharing header's fields are platform/pc.h's ISP_ names, which
   tests/keeper/check_resident.py reads from the link too. */
KEEPER_VERSION = 0x0100         /* CX of the installation check: 1.00 */
SIGNATURE_TEXT = 8              /* manufacturer and product: 8 blank-padded bytes each */
IVT_ENTRY_SHIFT = 2             /* the interrupt vectors, in IVT_SEGMENT: 4 bytes each */
FRAME_FLAGS = 4                 /* in an INT frame: IP, CS, then FLAGS */
BUSY_BIT = 0                    /* in keeper_busy */
CALLER_STACK = 6                /* the caller's ESP and SS, at the top of the hook's stack */
FAR_SEGMENT = 2                 /* in a far pointer: the offset, then the segment */
PUSHA_AX = 14                   /* in PUSHA's frame: AX, pushed first */

/* A short jump at FROM reaches TARGET, or the build stops. */
        .macro  check_short from, target
        .if     \target - (\from + 2) > 127 || \target - (\from + 2) < -128
        .error  "a short jump to \target is out of range"
        .endif
        .endm

/* Interrupt sharing protocol header, which AMIS asks of every handler a resident program
   installs, so that other programs can walk a chain and unlink themselves from it: a short jump
   to the handler just after it, the previous handler, the signature, flags, a short jump to a
   hardware reset routine and reserved bytes. No hardware is driven here, so the reset routine is
   the far return just before the header, which keeps both jumps' distances constant for the
   checks. A handler chains through its header's previous handler, so that a later program may
   unlink itself from above the keeper by patching that field. */
        .macro  isp_header name
        .globl  \name\()_reset, \name\()_handler
\name\()_reset:
        lret
        .globl  \name
\name\():
        .byte   JMP_SHORT, \name\()_handler - (. + 1)
        isp_field \name, ISP_PREVIOUS
        .globl  \name\()_previous
\name\()_previous:
        .long   0
        isp_field \name, ISP_SIGNATURE_AT
        .word   ISP_SIGNATURE
        isp_field \name, ISP_FLAGS
        .byte   0               /* not the first handler of a hardware interrupt */
        isp_field \name, ISP_RESET_JUMP
        .byte   JMP_SHORT, \name\()_reset - (. + 1)
        isp_field \name, ISP_RESERVED_AT
        .skip   ISP_RESERVED
\name\()_handler:
        check_short \name, \name\()_handler
        check_short \name + ISP_RESET_JUMP, \name\()_reset
        .endm

/* The header's field at OFFSET starts here. */
        .macro  isp_field name, offset
        .if     . - \name != \offset
        .error  "an interrupt sharing header's field is out of place"
        .endif
        .endm

        .section .resident, "awx"
        .globl  keeper_mux, keeper_method, keeper_signature

/* int 10h. A call that may have brought blinking back (a mode set, a VESA mode set, a text font
   load) goes to the previous handler as a call, and once it has returned the switch runs on the
   hook's own stack; every other call goes straight on. The caller gets back every register and
   flag as the previous handler returned them.

   Re-entry: the hook may be entered again while it works, by an interrupt handler's int 10h,
   by a later hook that chains to it with interrupts on, or by a multitasker that switches
   contexts inside a BIOS call (the keeper loaded before it) and runs another program's int 10h.
   The only state a call shares with another is the busy bit and the hook's stack, and the stack
   belongs to the one call that set the bit: the bit is tested and set in one instruction with
   interrupts off, and only the call that found it clear moves onto the stack. A call that finds
   it set (a nested call, or another context's while this one switches) leaves the switch to the
   one that holds it. The switch runs with interrupts as the BIOS returned them, so interrupt
   handlers land on the hook's stack, which keeps a reserve for them (keeper.ld). The flags for
   the chained call come from the call's own INT frame and the caller's SS:ESP is kept at the top
   of the hook's stack, so no per-call value stays in memory outside it. */
        isp_header keeper_int10
        pushf                           /* as INT left them, for the handler */
#ifndef KEEPER_NEVER_ACTS               /* the control build: the hook is there but idle */
        cmpb    $0, %cs:keeper_busy     /* a nested call goes straight on */
        jne     int10_straight
#ifndef KEEPER_SKIP_MODE_SET            /* each SKIP leaves one trigger out, for a control */
        test    %ah, %ah                /* AH = VIDEO_SET_MODE */
        jz      int10_act
#endif
#ifndef KEEPER_SKIP_VESA
        cmp     $VESA_SET_MODE, %ax
        je      int10_act
#endif
#ifndef KEEPER_SKIP_FONT
        cmp     $VIDEO_CHARGEN, %ah
        jne     int10_straight
        push    %ax
        and     $(0xFF & ~CHARGEN_RECALCULATE), %al     /* with or without recalculating */
        cmp     $CHARGEN_LOAD_LAST, %al
        pop     %ax
        jbe     int10_act
#endif
#endif
int10_straight:
        popf
        ljmp    *%cs:keeper_int10_previous
/* The previous handler is called as INT would call it: with the flags INT left, and the
   caller's flags from the INT frame pushed for its IRET. */
int10_act:
        popf
        push    %ax                     /* a word for the frame's flags */
        push    %bp
        mov     %sp, %bp
        pushw   2 + 2 + FRAME_FLAGS(%bp)        /* above BP and that word */
        popw    2(%bp)
        pop     %bp
        lcall   *%cs:keeper_int10_previous
        pushf                           /* the flags it returned, for the caller */
        cli
        btsw    $BUSY_BIT, %cs:keeper_busy
        jc      int10_return            /* the switch is at work in another call */
        popf                            /* interrupts as the handler returned them; nothing */
        push    %ds                     /* from here to the PUSHF changes the flags */
        push    %cs
        pop     %ds
        mov     %ss, keeper_caller_stack + 4
        mov     %esp, keeper_caller_stack
        push    %cs                     /* POP SS holds interrupts off for one more instruction */
        pop     %ss
        mov     $keeper_caller_stack, %esp
        pushf
        pushl   %eax                    /* what the compiled code changes: EBX, ESI, EDI, EBP */
        pushl   %edx                    /* and DS it keeps (platform/dos/abi.inc), and of the */
        calll   keeper_reapply          /* rest it touches only these (check_resident.py) */
        popl    %edx
        popl    %eax
        popf
        lss     keeper_caller_stack, %esp
        movb    $0, keeper_busy         /* MOV and POP leave the flags */
        pop     %ds
        jmp     1f
int10_return:
        popf
1:      lret    $2                      /* the flags stay as the handler returned them */

/* void video_call(uint16_t ax, uint16_t bx): the switch's BIOS call, to the handler the hook
   chains to, so that it does not come back through the hook. It loads the two registers the
   switch sets and keeps BX; the EGA and VGA BIOS's blink service it calls changes no other. */
        .globl  video_call
video_call:
        push    %bx
        mov     %dx, %bx
        pushf
        lcall   *%cs:keeper_int10_previous
        pop     %bx
        retl

keeper_busy:                            /* BUSY_BIT: the hook's stack is in use */
        .word   0

/* int 2Dh: answers on the keeper's multiplex number, passes every other one on. */
        isp_header keeper_int2d
        cmp     %cs:keeper_mux, %ah
        je      1f
        ljmp    *%cs:keeper_int2d_previous
1:      cmp     $AMIS_INSTALL_CHECK, %al
        jne     2f
        mov     $AMIS_INSTALLED, %al
        mov     $KEEPER_VERSION, %cx
        mov     $keeper_signature, %di
        jmp     3f
2:      cmp     $AMIS_HOOKED, %al
        jne     4f
        mov     $keeper_hooked, %bx     /* AL stays AMIS_HOOKED: the list is there */
3:      mov     %cs, %dx
        iret
4:      cmp     $AMIS_UNINSTALL, %al
        je      keeper_uninstall
        mov     $AMIS_NOT_SUPPORTED, %al
        iret

/* The most handlers the uninstall walks above the keeper on one vector: more than any session
   loads, so that only headers that lead round in a loop (a program's faulty header) get there,
   and the walk refuses instead of going round for ever. */
ISP_CHAIN_LIMIT = 255

/* AMIS uninstall, for BRIGHTKP /U and any AMIS remover. The keeper can leave a chain where every
   handler above it carries an interrupt sharing header: the vector points at the keeper's
   header, or at a header whose previous handler leads, header by header, to the keeper's. A
   first pass walks both chains and changes nothing; where a handler without a header is in the
   way it answers AMIS_UNINSTALL_FAILED. Otherwise a second pass writes the keeper's previous
   handler where each chain points at it (the vector or the header above), and the memory block
   is freed. Interrupts are off from the first look to the last write, so that no hook comes in
   between. The return address in DX:BX is not used: the call returns here. */
keeper_uninstall:
        pusha
        push    %ds
        push    %es
        push    %cs
        pop     %ds
        cld
        cli                             /* a later hook may chain here with interrupts on */
        cmpb    $0, keeper_busy         /* the switch at work in a call that another context */
        jne     uninstall_refused       /* holds: its stack is in the block */
        mov     $1, %bp                 /* 1: the pass that checks, then 0: the one that unlinks */
5:      mov     $keeper_hooked, %si
6:      lodsb                           /* the interrupt number */
        cbw
        shl     $IVT_ENTRY_SHIFT, %ax
        xchg    %ax, %di
        push    $IVT_SEGMENT
        pop     %es
        lodsw                           /* the keeper's header for it */
        mov     $ISP_CHAIN_LIMIT, %cx
7:      cmp     %ax, %es:(%di)          /* ES:DI: the far pointer that leads to the next handler */
        jne     8f
        mov     %cs, %bx
        cmp     %bx, %es:FAR_SEGMENT(%di)
        je      9f
8:      les     %es:(%di), %di          /* a handler above the keeper: it must have a header */
        cmpb    $JMP_SHORT, %es:(%di)
        jne     uninstall_refused
        cmpw    $ISP_SIGNATURE, %es:ISP_SIGNATURE_AT(%di)
        jne     uninstall_refused
        inc     %di                     /* its previous handler: ISP_PREVIOUS */
        inc     %di
        loop    7b
        jmp     uninstall_refused       /* headers that lead round in a loop: never the keeper */
9:      test    %bp, %bp
        jnz     10f
        push    %si
        xchg    %ax, %si                /* the keeper's own previous handler, in its place */
        inc     %si                     /* ISP_PREVIOUS */
        inc     %si
        movsw
        movsw
        pop     %si
10:     cmp     $keeper_hooked_end, %si
        jb      6b
        dec     %bp
        jz      5b
        push    %cs                     /* the block starts at the PSP, the keeper's segment */
        pop     %es
        mov     $DOS_FREE, %ah
        int     $0x21
        mov     $AMIS_UNINSTALLED, %al
        jmp     11f
uninstall_refused:
        mov     $AMIS_UNINSTALL_FAILED, %al
11:     mov     %sp, %bp
        mov     %al, 2 + 2 + PUSHA_AX(%bp)      /* AL, as PUSHA saved it under ES and DS */
        pop     %es
        pop     %ds
        popa
        iret
.if VIDEO_SET_MODE != 0
.error "the hook tests AH for zero"
.endif
.if ISP_PREVIOUS != 2
.error "two INCs step to a header's previous handler"
.endif
.if VIDEO_INTERRUPT >= 0x80 || MULTIPLEX_INTERRUPT >= 0x80
.error "CBW makes the interrupt numbers words"
.endif

/* The signature the installation check points at: manufacturer, product, description. */
keeper_signature:
        .ascii  "BRIGHTBG"
        .ascii  "BRIGHTKP"
.if . - keeper_signature != AMIS_SIGNATURE_BYTES || AMIS_SIGNATURE_BYTES != 2 * SIGNATURE_TEXT
.error "the signature's two names are 8 bytes each"
.endif
        .asciz  "Bright backgrounds"
/* The interrupts it hooks, each with its handler, the multiplex interrupt last. */
keeper_hooked:
        .byte   VIDEO_INTERRUPT
        .word   keeper_int10
        .byte   MULTIPLEX_INTERRUPT
        .word   keeper_int2d
keeper_hooked_end:

keeper_mux:
        .byte   0

/* The switch method: the switch's data, placed with it (keeper.ld). */
        .section .resident.switch, "aw"
keeper_method:
        .byte   0

/* Where the caller's ESP and SS are kept while the hook runs on its own stack, which grows down
   from there: see keeper.ld. */
keeper_caller_stack = keeper_stack_top - CALLER_STACK

/* The image starts here, before the resident part: a jump to the startup, which is freed. */
        .section .text.entry, "ax"
        jmp     _start

        .section .note.GNU-stack, "", @progbits
