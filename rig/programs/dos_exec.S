/* DOS's EXEC for the test programs (HARNESS.COM, KEEPCHK.COM): runs a program with a command
   tail, the caller's environment and its own two default FCBs. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "rig/programs/dos_interface.h"
#include "rig/programs/dos_test.inc"

/* uint16_t dos_exec(const char* path, const uint8_t* tail): runs the program at `path` with the
   command tail `tail` (length, text, CR). DOS 2 keeps no register but CS:IP across EXEC, so
   SS:ESP and the segment registers are put back from CS. Returns 0, or DOS's error code. */
        .text
        .globl  dos_exec
dos_exec:
        save_kept
        push    %ds
        push    %es
        mov     %dx, exec_tail_offset
        mov     %cs, exec_tail_segment
        mov     %cs, exec_fcb1_segment
        mov     %cs, exec_fcb2_segment
        mov     %ss, %cs:saved_ss
        mov     %esp, %cs:saved_esp
        xchg    %ax, %dx                /* the path */
        mov     $DOS_EXEC_LOAD_RUN, %ax
        mov     $exec_block, %bx
        int     $DOS_INTERRUPT
        cli
        mov     %cs:saved_ss, %ss
        mov     %cs:saved_esp, %esp
        sti
        jc      1f
        xor     %ax, %ax
1:      movzwl  %ax, %eax
        pop     %es
        pop     %ds
        return_kept

        .data
exec_block:
        .word   0                       /* environment: a copy of the caller's */
exec_tail_offset:
        .word   0
exec_tail_segment:
        .word   0
        .word   PSP_FCB1
exec_fcb1_segment:
        .word   0
        .word   PSP_FCB2
exec_fcb2_segment:
        .word   0

        .bss
saved_ss:
        .skip   2
        .balign 4
saved_esp:
        .skip   4

        .section .note.GNU-stack, "", @progbits
