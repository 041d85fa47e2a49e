/* DOS startup: refuse pre-386 processors, set up the C++ run-time state, run the program and
   end the process with its status. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i8086
        .section .text.start, "ax"
        .globl  _start

EXIT_NEEDS_386 = 1      /* exit status when the processor is older than an 80386 */
FLAGS_IOPL_NT = 0x70    /* FLAGS bits 12-14 (I/O privilege level, nested task), high byte */
FLAGS_HIGH_NIBBLE = 0xF0 /* FLAGS bits 12-15, high byte */

/* The compiler's 16-bit code uses 32-bit instructions, so only 8086 instructions may run until
   the processor is known. FLAGS bits 12-15 read as ones on an 8086, 8088 or 80186 whatever is
   written to them; an 80286 in real mode keeps bits 12-14 clear; an 80386 lets them change. */
_start:
#ifndef SKIP_CPU_CHECK  /* left out only in a test build that must misbehave on an 8086 */
        pushf                           /* the caller's flags, restored below */
        pushf
        pop     %ax
        and     $0x0F, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        cmp     $FLAGS_HIGH_NIBBLE, %ah
        jae     old_cpu
        or      $FLAGS_IOPL_NT, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        popf
        test    $FLAGS_IOPL_NT, %ah
        jz      old_cpu
#endif

        .arch   i386
        cld
        movzwl  %sp, %esp               /* the compiler addresses the stack through ESP */
        mov     $__bss_start, %di
        mov     $__bss_size, %cx
        xor     %al, %al
        rep stosb                       /* ES = DS in a .COM */
        calll   brightbg_main           /* the exit status comes back in EAX ... */
        calll   terminate               /* ... where terminate takes it; it does not return */

#ifndef SKIP_CPU_CHECK
        .arch   i8086
old_cpu:
        mov     $needs_386, %dx
        mov     $0x09, %ah              /* DOS: write $-terminated string */
        int     $0x21
        mov     $(0x4C00 + EXIT_NEEDS_386), %ax /* DOS: exit with status */
        int     $0x21

needs_386:
        .ascii  "BRIGHTBG:  Requires an 80386 or later processor\r\n$"
#endif

        .section .note.GNU-stack, "", @progbits
