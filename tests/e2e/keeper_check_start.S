/* KEEPCHK.COM's startup, its int 10h measurements, and a pass-through int 10h hook that stands
   for a program hooking the vector after the keeper. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "platform/pc.h"
#include "tests/e2e/dos_test.inc"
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
        hook_int10 later_hook, later_previous
later_hook_remove:
        unhook_int10 later_previous

/* uint16_t int10_depth(uint16_t ax): how many bytes below SP an int 10h call with this AX
   wrote, its own return frame included, found by filling DEPTH_PROBE bytes there with a
   pattern first. Nothing is pushed between the fill and the call. */
DEPTH_PROBE = 1024
DEPTH_PATTERN = 0xA5
        .globl  int10_depth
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
later_previous:
        .skip   4

        .section .note.GNU-stack, "", @progbits
