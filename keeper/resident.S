/* The keeper's resident hooks: int 10h, which switches bright backgrounds on again after every
   mode set, and the multiplex interrupt (AMIS, int 2Dh), on which a later BRIGHTKP finds it and
   any AMIS remover uninstalls it. This section comes first in the image and stays in memory with
   the C++ that the linker script places beside it; the rest is freed when the program goes
   resident. The hooks are assembly for their size and because they run under every register
   and stack state a caller may have. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "keeper/resident.h"

/* The interrupt sharing header's fields are platform/pc.h's ISP_ names, which
   keeper/check_resident.py reads from the link too. */
SIGNATURE_TEXT = 8              /* manufacturer and product: 8 blank-padded bytes each */
IVT_ENTRY_SHIFT = 2             /* the interrupt vectors, in IVT_SEGMENT: 4 bytes each */
FRAME_FLAGS = 4                 /* in an INT frame: IP, CS, then FLAGS */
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
        .globl  keeper_mux, keeper_signature, keeper_active, keeper_calls_in_flight

/* int 10h. A call that may have brought blinking back (a row of the trigger table matches its
   AX: keeper/triggers.cpp) goes to the previous handler as a call, and once that has returned
   the switch runs where the call came from, on the caller's own stack; every other call goes
   straight on. The caller gets back every register and flag as the previous handler returned
   them.

   No state of a call stays in the keeper's memory but the count of calls in flight, so the hook
   is re-entrant by construction: a mode set made from an interrupt handler, from a later hook or
   from another context of a multitasker, at any point of another call, gets its own switch, and
   a switch is the same whenever it runs again. The count is raised with interrupts off (from the
   hook's first instruction on) before the chained call, and lowered with interrupts off just before the IRET that
   leaves the keeper: while it is not zero the uninstall refuses (AMIS_NOT_NOW), as a call is
   still to come back into the block.

   The caller's stack is enough for the switch: it has just carried the mode set (or font load,
   or VESA call) itself, which on every BIOS that does the work in real code goes deeper than the
   blink service or a port write. The keeper's own part of that stack, KEEPER_CALLER_DEPTH bytes
   at the deepest (below), is printed by the build (tools/com-size) and measured by KEEPCHK.COM
   on every emulator (tests/e2e/keeper.py). */
        isp_header keeper_int10
int10_entry:
        pushf                           /* as INT left them, or a later hook's far call */
        cli                             /* until the count is up: a far call may have them on */
        push    %dx
        push    %si
        mov     $keeper_triggers, %si
int10_next_trigger:
        mov     %ax, %dx
        and     %cs:TRIGGER_MASK(%si), %dx
        sub     %cs:TRIGGER_FIRST(%si), %dx
        cmp     %cs:TRIGGER_SPAN(%si), %dx
        jbe     int10_triggered
        add     $TRIGGER_BYTES, %si
        cmp     $keeper_triggers + KEEPER_TRIGGER_COUNT * TRIGGER_BYTES, %si
        jb      int10_next_trigger
        pop     %si
        pop     %dx
        popf
        ljmp    *%cs:keeper_int10_previous
/* The previous handler is called as INT would call it: with the flags INT left, and the
   caller's flags from the INT frame pushed for its IRET. */
int10_triggered:
        pop     %si
        pop     %dx
        incb    %cs:keeper_calls_in_flight
        popf
        push    %ax                     /* a word for the frame's flags */
        push    %bp
        mov     %sp, %bp
        pushw   2 + 2 + FRAME_FLAGS(%bp)        /* above BP and that word */
        popw    2(%bp)
        pop     %bp
        lcall   *%cs:keeper_int10_previous
        call    int10_switch
/* Out: the flags the handler returned go into the INT frame, for the IRET that leaves the
   keeper with interrupts off since the count came down. */
int10_leave:
        push    %bp
        mov     %sp, %bp
        pushf
        popw    2 + FRAME_FLAGS(%bp)    /* above BP */
        pop     %bp
        cli
        decb    %cs:keeper_calls_in_flight
        iret

/* The switch after a call, where the keeper is active and the mode now in force is one it
   switches in (KEEPER_SWITCH_MODES): the installed adapter's path, which keeper_hook copied to
   keeper_switch_path. Keeps every register and flag. */
int10_switch:
        pushf
        cmpb    $0, %cs:keeper_active
        je      int10_switch_done
        push    %ax
        push    %ds
        push    $BDA_SEGMENT
        pop     %ds
        mov     BDA_VIDEO_MODE, %al
        cmp     $BIOS_MODE_LAST_STANDARD, %al
        ja      int10_switch_path
        cbw                             /* a standard mode: AH = 0 */
        bt      %ax, %cs:keeper_switch_modes
        jnc     int10_switch_kept
int10_switch_path:
        call    keeper_switch_path
int10_switch_kept:
        pop     %ds
        pop     %ax
int10_switch_done:
        popf
        ret

/* The deepest the keeper's own part of a caller's stack goes, INT frame included, when the
   blink service it calls from int10_switch enters the BIOS: the frame (6; the word below it for
   the chained call's flags is gone again by then), the return to int10_leave (2), the flags, AX
   and DS (6), the return from the path (2), BX (2) and the blink service's own flags and far
   return (6). The CGA's path goes 6 bytes less deep (DX, and no BIOS call); the walk of the
   trigger table and the chained call each take 6 bytes below the frame. */
KEEPER_CALLER_DEPTH = 6 + 2 + 6 + 2 + 2 + 6
        .globl  KEEPER_CALLER_DEPTH

keeper_calls_in_flight:                 /* int 10h calls between their count and their IRET */
        .byte   0
keeper_active:                          /* 0: suspended (BRIGHTKP /B), the hook only chains */
        .byte   1
keeper_switch_modes:                    /* a bit string for BT: the standard modes' bits */
        .long   KEEPER_SWITCH_MODES

/* int 2Dh: answers on the keeper's multiplex number, passes every other one on. */
        isp_header keeper_int2d
        cmp     %cs:keeper_mux, %ah
        je      amis_ours
        ljmp    *%cs:keeper_int2d_previous
amis_ours:
        cmp     $AMIS_INSTALL_CHECK, %al
        jne     amis_not_check
        mov     $AMIS_INSTALLED, %al
        mov     $KEEPER_VERSION, %cx
        mov     $keeper_signature, %di
        jmp     amis_answer_segment
amis_not_check:
        cmp     $AMIS_HOOKED, %al
        jne     amis_not_listed
        mov     $keeper_hooked, %bx     /* AL stays AMIS_HOOKED: the list is there */
amis_answer_segment:
        mov     %cs, %dx
        iret
amis_not_listed:
        cmp     $AMIS_UNINSTALL, %al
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
        mov     $AMIS_NOT_NOW, %al      /* a call is still to come back into the block */
        cmpb    $0, keeper_calls_in_flight
        jne     uninstall_answer
        mov     $1, %bp                 /* 1: the pass that checks, then 0: the one that unlinks */
uninstall_pass:
        mov     $keeper_hooked, %si
uninstall_next_hook:
        lodsb                           /* the interrupt number */
        cbw
        shl     $IVT_ENTRY_SHIFT, %ax
        xchg    %ax, %di
        push    $IVT_SEGMENT
        pop     %es
        lodsw                           /* the keeper's header for it */
        mov     $ISP_CHAIN_LIMIT, %cx
uninstall_walk:
        cmp     %ax, %es:(%di)          /* ES:DI: the far pointer that leads to the next handler */
        jne     uninstall_step_down
        mov     %cs, %bx
        cmp     %bx, %es:FAR_SEGMENT(%di)
        je      uninstall_found
uninstall_step_down:
        les     %es:(%di), %di          /* a handler above the keeper: it must have a header */
        cmpb    $JMP_SHORT, %es:(%di)
        jne     uninstall_refused
        cmpw    $ISP_SIGNATURE, %es:ISP_SIGNATURE_AT(%di)
        jne     uninstall_refused
        inc     %di                     /* its previous handler: ISP_PREVIOUS */
        inc     %di
        loop    uninstall_walk
        jmp     uninstall_refused       /* headers that lead round in a loop: never the keeper */
uninstall_found:
        test    %bp, %bp
        jnz     uninstall_hook_done
        push    %si
        xchg    %ax, %si                /* the keeper's own previous handler, in its place */
        inc     %si                     /* ISP_PREVIOUS */
        inc     %si
        movsw
        movsw
        pop     %si
uninstall_hook_done:
        cmp     $keeper_hooked_end, %si
        jb      uninstall_next_hook
        dec     %bp
        jz      uninstall_pass
        push    %cs                     /* the block starts at the PSP, the keeper's segment */
        pop     %es
        mov     $DOS_FREE, %ah
        int     $DOS_INTERRUPT
        mov     $AMIS_UNINSTALLED, %al
        jmp     uninstall_answer
uninstall_refused:
        mov     $AMIS_UNINSTALL_FAILED, %al
uninstall_answer:
        mov     %sp, %bp
        mov     %al, 2 + 2 + PUSHA_AX(%bp)      /* AL, as PUSHA saved it under ES and DS */
        pop     %es
        pop     %ds
        popa
        iret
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

/* The adapters' paths, each called with AL the mode now in force and DS the BIOS data area,
   each keeping every other register. Both are linked here, one after the other; keeper_hook
   copies the one for the installed adapter to keeper_switch_path and keeps nothing past it, so
   each path must run wherever it stands: no reference into itself (keeper/check_resident.py
   proves it from the link). */
        .section .resident.path, "ax"
        .globl  keeper_switch_path, keeper_switch_video_bios, keeper_switch_video_bios_end
        .globl  keeper_switch_cga, keeper_switch_cga_end
keeper_switch_path:
/* EGA and VGA: the blink service, AX=1003h BL=0, through the handler the hook chains to, so that
   it does not come back through the hook. It stands beside BRIGHTBG's switch_to_intensity
   (display/) because that one is C++ for the compiler's calling convention and changes registers
   the hook must keep. */
keeper_switch_video_bios:
        push    %bx
        mov     $(VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY), %ax
        mov     $VIDEO_INTENSITY, %bl
        pushf
        lcall   *%cs:keeper_int10_previous
        pop     %bx
        ret
keeper_switch_video_bios_end:
/* CGA: the mode control register and the BIOS's copy of it, as BRIGHTBG keeps them
   (cga_mode_control_value, display/): in a text mode the copy less its blink bit, into the copy
   too, in any other the 80-column text value. It stands beside that C++ for the same reason as
   the EGA's path. */
keeper_switch_cga:
        push    %dx
        cmp     $BIOS_MODE_CGA_LAST_TEXT, %al
        mov     $CGA_MODE_TEXT80_INTENSITY, %al /* MOV leaves the flags */
        ja      cga_write
        mov     BDA_CRT_MODE_SET, %al
        and     $~CGA_MODE_BLINK, %al
        mov     %al, BDA_CRT_MODE_SET
cga_write:
        mov     $CGA_MODE_CONTROL_PORT, %dx
        out     %al, %dx
        pop     %dx
        ret
keeper_switch_cga_end:

/* The image starts here, before the resident part: a jump to the startup, which is freed. */
        .section .text.entry, "ax"
        jmp     _start

        .section .note.GNU-stack, "", @progbits
