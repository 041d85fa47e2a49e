/* DOS startup: put the stack inside the program's memory block, refuse pre-386 processors and
   blocks too small for the program, set up the C++ run-time state, run the program and end the
   process with its status. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i8086
#include "platform/exit_status.h"
#include "platform/pc.h"
        .section .text.start, "ax"
        .globl  _start

/* The program this startup starts, and the name its refusals begin with: BRIGHTBG unless the
   build names another (BRIGHTKP.COM shares this startup). */
#ifndef PROGRAM_NAME
#define PROGRAM_NAME "BRIGHTBG"
#define PROGRAM_ENTRY brightbg_main
#endif

SEGMENT_PARAGRAPHS_HIGH = 0x10 /* high byte of 1000h paragraphs: 64 KB, the whole segment */
PARAGRAPH_SHIFT = 4     /* bytes = paragraphs << 4 */
FLAGS_IOPL_NT = 0x70    /* FLAGS bits 12-14 (I/O privilege level, nested task), high byte */
/* The least stack the program starts with. Its deepest use is on the adapter warning's path
   to the console (stdout_printf's PUSHAL, put, flush and the DOS write): the emulator suite's
   vga_mode_7_block_warning measures it from a block filled with a pattern, 64 bytes on
   DOSBox 0.74, whose DOS takes nothing of the program's stack, and 78 bytes on DOSBox-X, whose
   DOS writes the warning through int 10h on it. The other 306 bytes are for what a real BIOS,
   DOS, interrupt handlers and resident programs push on the caller's stack. */
STACK_SIZE = 384

/* The reserve that the linker script places after the bss, where __memory_end ends. */
        .section .stack, "aw", @nobits
        .skip   STACK_SIZE

        .section .text.start, "ax"
/* DOS enters a .COM with CS = DS = ES = SS at its PSP. Not every DOS or emulator puts SP inside
   a block under 64 KB (some give FFFEh whatever the block), so in such a block the stack moves to
   the block's top before anything is pushed. The block's size comes from the PSP; a block of
   64 KB or more holds the whole segment, and the SP that DOS gave stays. */
_start:
        mov     PSP_BLOCK_END, %ax
        mov     %cs, %cx
        sub     %cx, %ax                /* paragraphs from the PSP to the end of the block */
        cmp     $SEGMENT_PARAGRAPHS_HIGH, %ah
        jae     1f
        mov     $PARAGRAPH_SHIFT, %cl
        shl     %cl, %ax                /* the 8086 shifts by one or by CL only */
        xchg    %ax, %sp                /* one byte; the old SP left in AX is not needed */
1:
/* Both refusals print through DX and exit with BX as AX; nothing below changes either register
   before a refusal, so they are set once for the processor's and the memory refusal adjusts
   them. */
        mov     $needs_386, %dx
        mov     $(DOS_EXIT << 8 | EXIT_NEEDS_386), %bx

#ifndef SKIP_CPU_CHECK
/* The compiler's 16-bit code uses 32-bit instructions, so only 8086 instructions may run until
   the processor is known. Writing 70h to the high byte of FLAGS and reading it back gives F0h on
   an 8086, 8088 or 80186 (bits 12-15 are stuck at one), 00h on an 80286 in real mode (bits 12-15
   stuck at zero) and 10h-70h on an 80386 or later (bit 15 is clear, and bits 12-14 follow what is
   written, at least the nested-task bit where a V86 monitor keeps the privilege level). Bits
   8-11 (trap, interrupt, direction, overflow) read back as the zeros written, so after DEC only
   the 80386's answers are positive. The probe's flags keep interrupts off for the two
   instructions they are in force, and the last POPF brings back the caller's flags. */
        pushf
        mov     $FLAGS_IOPL_NT, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        popf
        dec     %ah
        js      refuse
#endif

        .arch   i386
        cmp     $__memory_end, %sp      /* the image, the bss and the stack reserve below SP */
        jb      no_memory
        cld
        movzwl  %sp, %esp               /* the compiler addresses the stack through ESP */
        mov     $__bss_start, %di
        mov     $__bss_size, %cx
        xor     %al, %al
        rep stosb                       /* ES = DS in a .COM */
        calll   PROGRAM_ENTRY           /* the exit status comes back in EAX ... */
        jmp     terminate               /* ... where terminate takes it; a jump, as it never
                                           returns and so needs no return address */

/* Neither refusal touches the bss, which may lie past the end of the block. */
no_memory:
        mov     $not_enough_memory, %dx
        inc     %bx                     /* the exit status one up, see below */
.if EXIT_NO_MEMORY != EXIT_NEEDS_386 + 1
.error "the memory refusal's INC expects its status just above the processor's"
.endif
        .arch   i8086
refuse:
        mov     $DOS_PRINT_STRING, %ah
        int     $DOS_INTERRUPT          /* keeps BX */
        xchg    %ax, %bx                /* one byte, where MOV takes two */
        int     $DOS_INTERRUPT

needs_386:
        .ascii  PROGRAM_NAME, ":  Requires an 80386 or later processor\r\n$"
not_enough_memory:
        .ascii  PROGRAM_NAME, ":  Not enough memory\r\n$"

        .section .note.GNU-stack, "", @progbits
