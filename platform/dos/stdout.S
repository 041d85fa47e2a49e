/* Standard output on DOS as a text stream: "%d" formatting, LF to CR LF, unbuffered on a
   character device and held until exit on a file; and process exit. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"

DECIMAL_BASE = 10
.if IOCTL_IS_DEVICE != 0x80
.error "the device test reads IOCTL_IS_DEVICE as the sign bit of DL"
.endif

        .section .bss.stdout, "aw", @nobits
buffer: .skip   STDOUT_BUFFER_SIZE

        .section .data.stdout, "aw"
held:   .word   buffer          /* the end of the held text */

/* The routines below keep the end of the held text in DI and store with STOSB (ES = DS in a
   .COM). */

/* void stdout_printf(const char* format, ...): a variadic call, so everything is on the stack:
   the format above the return address, then each argument in 32 bits. Below them after PUSHAL
   are the eight saved registers. */
PUSHAL_BYTES = 32               /* EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI */
RETURN_ADDRESS_BYTES = 4        /* calll's */
ARGUMENT_BYTES = 4              /* each stack argument, the format too */
PRINTF_FORMAT = PUSHAL_BYTES + RETURN_ADDRESS_BYTES
PRINTF_FIRST_ARGUMENT = PRINTF_FORMAT + ARGUMENT_BYTES

        routine stdout_printf
        pushal
        mov     %sp, %si                /* SS = DS in a .COM */
        mov     PRINTF_FORMAT(%si), %bx /* the format, above the saved registers */
        add     $PRINTF_FIRST_ARGUMENT, %si /* its first argument */
        mov     held, %di
1:      mov     (%bx), %al
        inc     %bx
        test    %al, %al
        jz      .Lformatted
        cmp     $'%', %al
        jne     .Lnot_decimal
        cmpb    $'d', (%bx)
        jne     .Lnot_decimal
        inc     %bx
        lodsl                           /* the argument */
        call    put_decimal
        jmp     1b
.Lnot_decimal:
        cmp     $LINE_FEED, %al
        jne     .Lput
        mov     $CARRIAGE_RETURN, %al
        call    put
        mov     $LINE_FEED, %al
.Lput:  call    put
        jmp     1b
.Lformatted:
        mov     $DOS_IOCTL_GET_INFO, %ax
        mov     $STDOUT_HANDLE, %bx
        int     $DOS_INTERRUPT
        jc      .Lheld                  /* a failed query counts as a file */
        test    %dl, %dl                /* bit 7, IOCTL_IS_DEVICE: a character device */
        jns     .Lheld
        call    flush
.Lheld: mov     %di, held
        popal
        retl

/* [[noreturn]] void terminate(int status) */
        routine terminate
        mov     held, %di
        call    flush
        mov     $DOS_EXIT, %ah          /* AL: the status */
        int     $DOS_INTERRUPT

/* Puts the signed AX in decimal: "%d" takes an argument's low 16 bits, as wide as the
   program's values (adapter codes) are, and 16-bit arithmetic is the shorter. Uses CX, DX. */
put_decimal:
        test    %ax, %ax
        jns     put_unsigned
        push    %ax
        mov     $'-', %al
        call    put
        pop     %ax
        neg     %ax                     /* -32768 becomes 8000h, right as unsigned */
put_unsigned:
        xor     %dx, %dx
        push    $DECIMAL_BASE
        pop     %cx
        div     %cx
        push    %dx
        test    %ax, %ax
        jz      1f
        call    put_unsigned
1:      pop     %ax
        add     $'0', %al
        /* fall through */

/* Appends AL to the held text, writing it out first when the buffer is full. */
put:
        cmp     $buffer + STDOUT_BUFFER_SIZE, %di
        jb      1f
        call    flush
1:      stosb
        ret

/* Writes the held text to handle 1 in one DOS write, and holds none; a failed or short write is
   not retried. Keeps AX, BX; uses CX, DX. */
flush:
        push    %ax
        push    %bx
        mov     $buffer, %dx
        mov     %di, %cx
        sub     %dx, %cx
        jz      1f
        mov     $STDOUT_HANDLE, %bx
        mov     $DOS_WRITE, %ah
        int     $DOS_INTERRUPT
1:      mov     %dx, %di                /* DOS keeps DX */
        pop     %bx
        pop     %ax
        ret

/* [[noreturn]] void terminate_resident(uint16_t paragraphs): writes any held text, closes every
   handle of the PSP's table, and ends the process with status 0, keeping the first `paragraphs`
   of its block (PSP included) resident. DOS closes the handles of a program that exits, but not
   of one that stays: an output file it was given (BRIGHTKP > FILE) would stay open for good,
   with its file table entry and its size never written, and DOSBox-X has been seen to crash on
   the dangling entry. Closing a handle that is closed already fails harmlessly. A section of its
   own, so that a program that never stays resident links none of it. */
        routine terminate_resident
        mov     held, %di
        call    flush                   /* keeps AX */
        xchg    %ax, %dx
        xor     %bx, %bx
1:      mov     $DOS_CLOSE, %ah         /* keeps BX and DX */
        int     $DOS_INTERRUPT
        inc     %bx
        cmp     $PSP_HANDLE_COUNT, %bx
        jb      1b
        mov     $(DOS_KEEP << 8), %ax
        int     $DOS_INTERRUPT

        .section .note.GNU-stack, "", @progbits
