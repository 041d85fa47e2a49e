/* Standard output on DOS as a text stream: "%d" formatting, LF to CR LF, unbuffered on a
   character device and held until exit on a file; and process exit. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"

/* Holds a whole message, so that on a device each message is one DOS write. Longer text on a
   file is written in pieces of this size. */
STDOUT_BUFFER_SIZE = 128
DECIMAL_BASE = 10
LINE_FEED = 0x0A
CARRIAGE_RETURN = 0x0D

        .section .bss.stdout, "aw", @nobits
buffer: .skip   STDOUT_BUFFER_SIZE
held:   .skip   2

/* void stdout_printf(const char* format, ...): a variadic call, so everything is on the stack:
   the format above the return address, then each argument in 32 bits. */
        routine stdout_printf
        pushal
        mov     %sp, %bx                /* SS = DS in a .COM */
        mov     36(%bx), %si            /* the format, above the saved registers */
        add     $40, %bx                /* its first argument */
1:      lodsb
        test    %al, %al
        jz      4f
        cmp     $'%', %al
        jne     2f
        cmpb    $'d', (%si)
        jne     2f
        inc     %si
        mov     (%bx), %eax
        add     $4, %bx
        call    put_decimal
        jmp     1b
2:      cmp     $LINE_FEED, %al
        jne     3f
        mov     $CARRIAGE_RETURN, %al
        call    put
        mov     $LINE_FEED, %al
3:      call    put
        jmp     1b
4:      mov     $DOS_IOCTL_GET_INFO, %ax
        mov     $STDOUT_HANDLE, %bx
        int     $0x21
        jc      5f                      /* a failed query counts as a file */
        test    $IOCTL_IS_DEVICE, %dl
        jz      5f
        call    flush
5:      popal
        retl

/* [[noreturn]] void terminate(int status) */
        routine terminate
        push    %ax
        call    flush
        pop     %ax
        mov     $DOS_EXIT, %ah
        int     $0x21

/* Puts the signed EAX in decimal. Uses ECX, EDX, DI. */
put_decimal:
        test    %eax, %eax
        jns     put_unsigned
        push    %eax
        mov     $'-', %al
        call    put
        pop     %eax
        neg     %eax
put_unsigned:
        xor     %edx, %edx
        mov     $DECIMAL_BASE, %ecx
        div     %ecx
        push    %dx
        test    %eax, %eax
        jz      1f
        call    put_unsigned
1:      pop     %ax
        add     $'0', %al
        /* fall through */

/* Appends AL to the held text, writing it out first when the buffer is full. Uses DI. */
put:
        mov     held, %di
        cmp     $STDOUT_BUFFER_SIZE, %di
        jb      1f
        call    flush
        xor     %di, %di
1:      mov     %al, buffer(%di)
        inc     %di
        mov     %di, held
        ret

/* Writes the held text to handle 1 in one DOS write; a failed or short write is not retried.
   Keeps AX, BX, DX. */
flush:
        mov     held, %cx
        jcxz    1f
        push    %ax
        push    %bx
        push    %dx
        mov     $buffer, %dx
        mov     $STDOUT_HANDLE, %bx
        mov     $DOS_WRITE, %ah
        int     $0x21
        pop     %dx
        pop     %bx
        pop     %ax
        movw    $0, held
1:      ret

        .section .note.GNU-stack, "", @progbits
