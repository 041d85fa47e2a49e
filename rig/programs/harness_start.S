/* Harness startup and the int 10h recording hook. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "platform/pc.h"
#include "rig/programs/dos_test.inc"
        .section .text.start, "ax"
        .globl  _start

VIDEO_BLINK_SERVICE = 0x1003    /* int 10h AX: blink (BL=1) or background intensity (BL=0) */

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

        .globl  hook_install, hook_remove
hook_install:
        hook_vector VIDEO_INTERRUPT, int10_hook, hook_previous
hook_remove:
        unhook_vector VIDEO_INTERRUPT, hook_previous

        .bss
        .globl  hook_logging, hook_drop_blink, hook_count, hook_log
hook_previous:
        .skip   4
hook_logging:
        .skip   1
hook_drop_blink:
        .skip   1
hook_count:
        .skip   2
hook_log:
        .skip   HOOK_LOG_MAX * HOOK_ENTRY_BYTES

        .section .note.GNU-stack, "", @progbits
