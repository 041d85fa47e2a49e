/* Harness startup, the int 10h recording hook, and the DOS EXEC of the program under test. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "platform/pc.h"
#include "tests/e2e/dos_test.inc"
        .section .text.start, "ax"
        .globl  _start

VIDEO_BLINK_SERVICE = 0x1003    /* int 10h AX: blink (BL=1) or background intensity (BL=0) */
DOS_EXEC_LOAD_RUN = 0x4B00      /* int 21h AX: load and run DS:DX with parameter block ES:BX */
PSP_FCB1 = 0x5C                 /* the program segment prefix's two default FCBs */
PSP_FCB2 = 0x6C

/* DOS enters a .COM with CS = DS = ES = SS and SP near the top of the 64 KB segment. */
_start:
        start_cxx harness_main


/* Records the call, then goes on to the previous handler. With hook_drop_blink set it swallows
   the blink-or-intensity service instead, which leaves the adapter blinking. */
        .text
        .globl  int10_hook
int10_hook:
        record_call
        cmpb    $0, %cs:hook_drop_blink
        je      chain
        cmp     $VIDEO_BLINK_SERVICE, %ax
        jne     chain
        iret
chain:
        ljmp    *%cs:hook_previous

        .globl  hook_install
hook_install:
        push    %es
        push    %ebx
        mov     $(DOS_GET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        int     $0x21
        mov     %bx, hook_previous
        mov     %es, hook_previous+2
        mov     $(DOS_SET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        mov     $int10_hook, %dx
        int     $0x21
        pop     %ebx
        pop     %es
        retl

        .globl  hook_remove
hook_remove:
        push    %ds
        mov     $(DOS_SET_VECTOR << 8 | VIDEO_INTERRUPT), %ax
        mov     hook_previous, %dx
        mov     hook_previous+2, %ds
        int     $0x21
        pop     %ds
        retl

/* Runs child_path with the harness's environment and an empty command tail, or some arguments
   when exec_arguments is set (the program must ignore them). DOS 2 keeps no
   register but CS:IP across EXEC, so SS:ESP and the segment registers are put back from CS.
   Returns 0, or the DOS error code when the program could not be run. */
        .globl  exec_child
exec_child:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        push    %ds
        push    %es
        movw    $empty_tail, exec_tail_offset
        cmpb    $0, exec_arguments
        je      1f
        movw    $arguments_tail, exec_tail_offset
1:      mov     %cs, exec_tail_segment
        mov     %cs, exec_fcb1_segment
        mov     %cs, exec_fcb2_segment
        mov     %ss, %cs:saved_ss
        mov     %esp, %cs:saved_esp
        mov     $DOS_EXEC_LOAD_RUN, %ax
        mov     $child_path, %dx
        mov     $exec_block, %bx
        int     $0x21
        cli
        mov     %cs:saved_ss, %ss
        mov     %cs:saved_esp, %esp
        sti
        jc      exec_done
        xor     %ax, %ax
exec_done:
        movzwl  %ax, %eax
        pop     %es
        pop     %ds
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

        .data
child_path:
        .asciz  "BRIGHTBG.COM"
empty_tail:
        .byte   0, 0x0D                 /* length 0, then the terminating CR */
arguments_tail:
        .byte   arguments_end - arguments_tail - 1
        .ascii  " /? /X VGA 80 43"
arguments_end:
        .byte   0x0D
exec_block:
        .word   0                       /* environment: a copy of the harness's */
exec_tail_offset:
        .word   empty_tail
exec_tail_segment:
        .word   0
        .word   PSP_FCB1
exec_fcb1_segment:
        .word   0
        .word   PSP_FCB2
exec_fcb2_segment:
        .word   0

        .bss
        .globl  hook_logging, hook_drop_blink, hook_count, hook_log, exec_arguments
hook_previous:
        .skip   4
saved_ss:
        .skip   2
        .balign 4
saved_esp:
        .skip   4
hook_logging:
        .skip   1
hook_drop_blink:
        .skip   1
hook_count:
        .skip   2
exec_arguments:
        .skip   1
hook_log:
        .skip   HOOK_LOG_MAX * HOOK_ENTRY_BYTES

        .section .note.GNU-stack, "", @progbits
