/* KEEPCHK.COM's startup, its int 10h measurements, and the resident code it puts around the
   keeper: a pass-through int 10h hook without a header, the busy timer, and a second resident
   program that follows AMIS. */
#undef i386 /* the compiler predefines it, and it is also the architecture name */
.code16
        .arch   i386
#include "platform/pc.h"
#include "rig/programs/dos_test.inc"
#include "tests/e2e/programs/resident_test.h"
        .section .text.start, "ax"
        .globl  _start


_start:
        start_cxx check_main

/* Goes straight on to the handler it found. */
        .text
later_hook:
        ljmp    *%cs:later_previous

        .globl  later_hook_install, later_hook_remove
later_hook_install:
        hook_vector VIDEO_INTERRUPT, later_hook, later_previous
later_hook_remove:
        unhook_vector VIDEO_INTERRUPT, later_previous

/* Above the keeper on int 2Dh, a program whose interrupt-sharing header is faulty: its code
   chains on to the handler it found, but the header's previous handler is the header itself, so
   that a walk down the headers comes back to it for ever and never reaches the keeper. */
        .globl  looped_install, looped_remove
looped_int2d:
        .byte   JMP_SHORT, looped_entry - (. + 1)
        .word   looped_int2d, 0         /* the previous handler: itself, CS filled in */
        .word   ISP_SIGNATURE
        .byte   0                       /* flags */
        .byte   JMP_SHORT, looped_retf - (. + 1)
        .skip   ISP_RESERVED
looped_entry:
        ljmp    *%cs:looped_previous
looped_retf:
        lret
.if looped_entry - looped_int2d != ISP_HEADER_BYTES
.error "the interrupt-sharing header is 18 bytes"
.endif
looped_install:
        mov     %cs, looped_int2d + ISP_PREVIOUS + 2
        hook_vector MULTIPLEX_INTERRUPT, looped_int2d, looped_previous
looped_remove:
        unhook_vector MULTIPLEX_INTERRUPT, looped_previous

/* Below the keeper, a video BIOS that enables interrupts as it starts a service, as real ones
   do, and that stands in for the interrupt handlers a call inside the keeper may meet, at the
   points where the keeper is at work, so that what they find there does not depend on when a
   tick lands. While sti_shim_on is set, every int 10h call goes on to the handler found with
   interrupts on, the keeper's own BIOS call in its switch too. And on every call from the
   keeper (its code's segment, shim_keeper_segment, in the far return):
     - the blink service for bright backgrounds (AX=1003h BL=0, the keeper's switch) leaves its
       SP in shim_blink_sp, the last one of a call being the keeper's outermost;
     - while shim_nest is set, a mode set or that blink service is first carried out, and then
       a mode set to mode 3 made from here, before the call returns: inside the keeper's chained
       call, and inside its switch once that has returned (counted in shim_nested); not again
       from inside the mode set it makes;
     - while shim_remove is set, a mode set first asks the program on multiplex number
       shim_remove_mux to uninstall itself, once, and leaves its answer in shim_removal. */
        .globl  sti_shim_install, sti_shim_remove, sti_shim_on, shim_blink_sp, shim_nest
        .globl  shim_nested, shim_remove, shim_remove_mux, shim_removal, shim_keeper_segment
SHIM_NEST_MODE = VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80
SHIM_BLINK_SERVICE = VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY
SHIM_CALLER_SEGMENT = 2 + 2    /* above BP and the return offset */
sti_shim:
        push    %bp
        mov     %sp, %bp
        push    %ax
        mov     SHIM_CALLER_SEGMENT(%bp), %ax
        cmp     %cs:shim_keeper_segment, %ax
        pop     %ax
        pop     %bp
        jne     shim_on
        cmp     $SHIM_BLINK_SERVICE, %ax
        jne     1f
        test    %bl, %bl
        jnz     1f
        mov     %sp, %cs:shim_blink_sp  /* at the far return, as before the push of BP */
        jmp     shim_nest_point
1:      test    %ah, %ah                /* AH = VIDEO_SET_MODE */
        jnz     shim_on
        cmpb    $0, %cs:shim_remove
        je      shim_nest_point
        movb    $0, %cs:shim_remove
        push    %ax
        mov     %cs:shim_remove_mux, %ah
        mov     $AMIS_UNINSTALL, %al
        push    %bx                     /* the uninstall's answer may set BX (AMIS 03h, 04h) */
        int     $MULTIPLEX_INTERRUPT
        pop     %bx
        mov     %al, %cs:shim_removal
        pop     %ax
shim_nest_point:
        cmpb    $1, %cs:shim_nest       /* 1: on; 2: making its own mode set */
        jne     shim_on
        pushf                           /* the call first, as INT would make it */
        lcall   *%cs:sti_shim_previous
        push    %ax
        movb    $2, %cs:shim_nest
        incw    %cs:shim_nested
        mov     $SHIM_NEST_MODE, %ax
        int     $VIDEO_INTERRUPT
        movb    $1, %cs:shim_nest
        pop     %ax
        iret                            /* the caller's flags: the BIOS's are not at stake */
shim_on:
        cmpb    $0, %cs:sti_shim_on
        je      2f
        sti
2:      ljmp    *%cs:sti_shim_previous
sti_shim_install:
        hook_vector VIDEO_INTERRUPT, sti_shim, sti_shim_previous
sti_shim_remove:
        unhook_vector VIDEO_INTERRUPT, sti_shim_previous

/* The busy timer's int 8 handler: counts the tick, and a landing inside a call of the keeper's
   where its count of calls in flight (busy_count_at, in busy_keeper_segment) is not zero; takes BUSY_TIMER_STACK bytes of the stack it came on, writing each,
   and calls int 10h from there; then ends the interrupt itself, or on every tick of the BIOS's
   rate hands it to the handler it found. Only CS is known here. */
BUSY_FRAME = 6                  /* the interrupt's FLAGS, CS, IP */
BUSY_SAVED = 12                 /* AX, BX, CX, DI, BP, ES */
BUSY_SCRATCH = BUSY_TIMER_STACK - BUSY_FRAME - BUSY_SAVED
BUSY_PATTERN = 0xB5
BUSY_VIDEO_CALL = 0x0F00        /* AX: int 10h AH=0Fh, the mode, the columns and the page */
        .globl  busy_timer, busy_previous, busy_keeper_segment, busy_count_at, busy_ticks
        .globl  busy_landings
busy_timer:
        push    %ax
        push    %bx
        push    %cx
        push    %di
        push    %bp                     /* some BIOSes lose it */
        push    %es
        mov     %cs:busy_keeper_segment, %es
        mov     %cs:busy_count_at, %di
        cmpb    $0, %es:(%di)
        je      1f
        incw    %cs:busy_landings
1:      incw    %cs:busy_ticks
        mov     %ss, %ax
        sub     $BUSY_SCRATCH, %sp
        mov     %ax, %es                /* SS */
        mov     %sp, %di
        mov     $BUSY_SCRATCH, %cx
        mov     $BUSY_PATTERN, %al
        cld                             /* the interrupted code's DF comes back with IRET */
        rep stosb
        mov     $BUSY_VIDEO_CALL, %ax
        int     $VIDEO_INTERRUPT
        add     $BUSY_SCRATCH, %sp
        addw    $BUSY_TIMER_DIVISOR, %cs:busy_phase  /* carry: one tick at the BIOS's rate */
        pop     %es
        pop     %bp
        pop     %di
        pop     %cx
        pop     %bx
        jc      2f
        mov     $PIC_END_OF_INTERRUPT, %al
        out     %al, $PIC_COMMAND_PORT
        pop     %ax
        iret
2:      pop     %ax
        ljmp    *%cs:busy_previous

/* The second resident program: a header on int 10h and on int 2Dh each, the AMIS installation
   check and hook list on its own multiplex number, an uninstall that leaves the work to the
   caller (03h), and a count of the int 10h calls it sees.
   KEEPCHK.COM copies it, from other_begin to other_end, into a memory block of its own above the
   keeper, where it runs with CS the block's segment less other_begin's paragraphs; it writes the
   multiplex number, the block and the previous handlers into the copy. */
OTHER_VERSION = 0x0100
        .macro  other_header name, handler
\name\():
        .byte   JMP_SHORT, \handler - (. + 1)
        .long   0                       /* the previous handler */
        .word   ISP_SIGNATURE
        .byte   0                       /* flags */
        .byte   JMP_SHORT, other_retf - (. + 1)
        .skip   ISP_RESERVED
        .endm

        .globl  other_begin, other_end, other_int10, other_int2d, other_mux, other_calls
        .globl  other_block
        .balign 16
other_begin:
        other_header other_int10, other_int10_entry
        other_header other_int2d, other_int2d_entry
other_retf:
        lret
other_int10_entry:
        incw    %cs:other_calls
        ljmp    *%cs:other_int10 + ISP_PREVIOUS
other_int2d_entry:
/* Both headers' jumps are short; nothing of variable size lies between them and their ends. */
.if other_int10_entry - (other_int10 + JMP_SHORT_BYTES) > 127 || other_int2d_entry - (other_int2d + JMP_SHORT_BYTES) > 127 || other_retf - (other_int10 + ISP_RESET_JUMP + JMP_SHORT_BYTES) > 127 || other_retf - (other_int2d + ISP_RESET_JUMP + JMP_SHORT_BYTES) < -128
.error "a short jump of the second program's headers is out of range"
.endif
.if other_int2d - other_int10 != ISP_HEADER_BYTES
.error "the interrupt-sharing header is 18 bytes"
.endif
        cmp     %cs:other_mux, %ah
        je      1f
        ljmp    *%cs:other_int2d + ISP_PREVIOUS
1:      cmp     $AMIS_INSTALL_CHECK, %al
        jne     2f
        mov     $AMIS_INSTALLED, %al
        mov     $OTHER_VERSION, %cx
        mov     %cs, %dx
        mov     $other_signature, %di
        iret
2:      cmp     $AMIS_HOOKED, %al
        jne     3f
        mov     %cs, %dx
        mov     $other_hooks, %bx
        iret
3:      cmp     $AMIS_UNINSTALL, %al    /* the caller is to unlink it and free its block */
        jne     4f
        mov     $AMIS_REMOVE_YOURSELF, %al
        mov     %cs:other_block, %bx
        iret
4:      mov     $AMIS_NOT_SUPPORTED, %al
        iret
other_signature:
        .ascii  "KEEPCHK SECOND  "
.if . - other_signature != AMIS_SIGNATURE_BYTES
.error "the signature's two names are 8 bytes each"
.endif
        .asciz  "Resident beside the keeper"
other_hooks:
        .byte   VIDEO_INTERRUPT
        .word   other_int10
        .byte   MULTIPLEX_INTERRUPT
        .word   other_int2d
other_mux:
        .byte   0
        .balign 2
other_calls:
        .word   0
other_block:
        .word   0
        .balign 16
other_end:

/* uint16_t int10_depth(uint16_t ax): how many bytes below SP an int 10h call with this AX
   wrote, its own return frame included, found by filling DEPTH_PROBE bytes there with a
   pattern first. Nothing is pushed between the fill and the call; SP at the INT is left in
   depth_caller_sp. */
DEPTH_PROBE = 1024
DEPTH_PATTERN = 0xA5
        .globl  int10_depth, depth_caller_sp
int10_depth:
        pushal
        push    %es
        push    %ss
        pop     %es
        xchg    %ax, %si                /* AX for the call */
        mov     %sp, %di
        sub     $DEPTH_PROBE, %di
        mov     %di, %cs:depth_bottom
        mov     $DEPTH_PROBE, %cx
        mov     $DEPTH_PATTERN, %al
        rep stosb                       /* up to SP */
        mov     %si, %ax
        xor     %bx, %bx
        mov     %sp, %cs:depth_caller_sp
        int     $VIDEO_INTERRUPT
        push    %ss
        pop     %es
        mov     %cs:depth_bottom, %di
        mov     $DEPTH_PROBE, %cx
        mov     $DEPTH_PATTERN, %al
        repe scasb                      /* past the first byte the call changed */
        inc     %cx                     /* the bytes from that one up to SP */
        mov     %cx, %cs:depth_found
        pop     %es
        popal
        movzwl  %cs:depth_found, %eax
        retl

/* void int10_registers(uint16_t ax, uint32_t* out): an int 10h call with this AX and a pattern
   in every other register, upper halves included, and the registers it came back with stored at
   out: EAX, EBX, ECX, EDX, ESI, EDI, EBP, then the flags, DS and ES, one dword each. */
REGISTER_PATTERN = 0x5A3C0000   /* upper halves; the lower ones from the register's number */
        .globl  int10_registers
int10_registers:
        pushal
        push    %ds
        push    %es
        mov     %dx, %cs:registers_out
        mov     $(REGISTER_PATTERN | 0x0100), %ebx
        mov     $(REGISTER_PATTERN | 0x0200), %ecx
        mov     $(REGISTER_PATTERN | 0x0300), %edx
        mov     $(REGISTER_PATTERN | 0x0400), %esi
        mov     $(REGISTER_PATTERN | 0x0500), %edi
        mov     $(REGISTER_PATTERN | 0x0600), %ebp
        and     $0xFFFF, %eax
        or      $REGISTER_PATTERN, %eax
        int     $VIDEO_INTERRUPT
        pushfl
        push    %es
        push    %ds
        pushl   %edi
        push    %cs
        pop     %ds
        mov     registers_out, %di
        mov     %eax, (%di)
        mov     %ebx, 4(%di)
        mov     %ecx, 8(%di)
        mov     %edx, 12(%di)
        mov     %esi, 16(%di)
        popl    %eax
        mov     %eax, 20(%di)           /* EDI */
        mov     %ebp, 24(%di)
        pop     %ax
        movzwl  %ax, %eax
        mov     %eax, 32(%di)           /* DS */
        pop     %ax
        movzwl  %ax, %eax
        mov     %eax, 36(%di)           /* ES */
        popl    %eax
        and     $0xFFFF, %eax           /* the flags the handler returned */
        mov     %eax, 28(%di)
        pop     %es
        pop     %ds
        popal
        retl

        .bss
registers_out:
        .skip   2
depth_bottom:
        .skip   2
depth_found:
        .skip   2
depth_caller_sp:
        .skip   2
shim_blink_sp:
        .skip   2
shim_nested:
        .skip   2
shim_keeper_segment:
        .skip   2
shim_nest:
        .skip   1
shim_remove:
        .skip   1
shim_remove_mux:
        .skip   1
shim_removal:
        .skip   1
later_previous:
        .skip   4
looped_previous:
        .skip   4
busy_previous:
        .skip   4
sti_shim_previous:
        .skip   4
sti_shim_on:
        .skip   1
busy_keeper_segment:
        .skip   2
busy_count_at:
        .skip   2
busy_ticks:
        .skip   2
busy_landings:
        .skip   2
busy_phase:
        .skip   2

        .section .note.GNU-stack, "", @progbits
