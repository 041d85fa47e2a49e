/* DOS startup: refuse pre-386 processors, set up the C++ run-time state, call the program. */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i8086
        .section .text.start, "ax"
        .globl  _start

EXIT_NEEDS_386 = 1      /* exit status when the processor is older than an 80386 */
FLAGS_HIGH_NIBBLE = 0xF0 /* FLAGS bits 12-15, in the high byte */

/* The compiler's 16-bit code uses 32-bit instructions, so only 8086 instructions may run until
   the processor is known. FLAGS bits 12-15 read as all ones on an 8086, 8088 or 80186, and
   cannot be set in real mode on an 80286; an 80386 lets them change. */
_start:
        pushf
        pop     %bx                     /* caller's flags, restored below */
        mov     %bx, %ax
        and     $0x0F, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        and     $FLAGS_HIGH_NIBBLE, %ah
        cmp     $FLAGS_HIGH_NIBBLE, %ah
        je      old_cpu
        mov     %bx, %ax
        or      $FLAGS_HIGH_NIBBLE, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf
        test    $FLAGS_HIGH_NIBBLE, %ah
        jz      old_cpu

        .arch   i386
        cld
        movzwl  %sp, %esp               /* the compiler addresses the stack through ESP */
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb                       /* ES = DS in a .COM */
        calll   dos_start               /* does not return */

        .arch   i8086
old_cpu:
        mov     $needs_386, %dx
        mov     $0x09, %ah              /* DOS: write $-terminated string */
        int     $0x21
        mov     $(0x4C00 + EXIT_NEEDS_386), %ax /* DOS: exit with status */
        int     $0x21

needs_386:
        .ascii  "BRIGHTBG:  Requires an 80386 or later processor\r\n$"

        .section .note.GNU-stack, "", @progbits
