/* Boot-disk loader: the boot sector, the little DOS the program gets (int 20h and int 21h), the
   int 10h recording hook and the .COM launch. Everything lives in segment 0 (see loader.ld). */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "platform/pc.h"
#include "tests/e2e/dos_test.inc"

BOOT_STACK = 0x7C00             /* the stack grows down from the boot sector */
LOADER_SECTORS = 17             /* sectors 2-18 of cylinder 0, head 0: the rest of the image */
FIRST_LOADER_SECTOR = 2         /* CL of int 13h AH=02h: cylinder 0, sector 2 */
DISK_RESET = 0x00               /* int 13h AH: reset the drive DL */
DISK_READ = 0x02                /* int 13h AH: read AL sectors from CH, CL, DH to ES:BX */
READ_TRIES = 3                  /* a floppy read may fail while the motor spins up */

CAPTURE_MAX = 512               /* bytes kept of each of handles 1 and 2; later ones counted */
COUNT_SIZE = 2                  /* each capture: a word count, then the bytes */
PARAMS_SIZE = 512               /* the case sector */
VIDEO_TELETYPE = 0x0E           /* int 10h AH: write AL at the cursor and move it on */

/* The DOS functions it serves (DOS_WRITE, DOS_PRINT_STRING, DOS_EXIT, DOS_IOCTL_GET_INFO) and
   STDOUT_HANDLE are the program's, from platform/pc.h. */
ERROR_INVALID_FUNCTION = 1      /* DOS error codes in AX with carry set */
ERROR_INVALID_HANDLE = 6
STDERR_HANDLE = 2
/* IOCTL device information in DX: the console (bit 7 a device, bits 0/1 standard input and
   output, bit 4 special, bit 6 no end of file yet), or a file on drive A: that was written to. */
INFO_CONSOLE = 0x80D3
INFO_FILE = 0x0000
STRING_END = '$'

COM_ENTRY = 0x100               /* a .COM starts at offset 100h of its segment */

/* The BIOS enters here at 0000:7C00h (some at 07C0:0000h, which the far jump corrects) with
   the boot drive in DL, and the rest of the loader is read in behind this sector. */
        .section .text.boot, "ax"
        .globl  _boot
_boot:
        cli
        xor     %ax, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %ss
        mov     $BOOT_STACK, %sp
        sti
        ljmp    $0, $1f
1:      mov     $READ_TRIES, %si
2:      mov     $(DISK_READ << 8 | LOADER_SECTORS), %ax
        mov     $boot_end, %bx
        mov     $FIRST_LOADER_SECTOR, %cx
        xor     %dh, %dh
        int     $0x13
        jnc     _start
        mov     $DISK_RESET, %ah
        int     $0x13
        dec     %si
        jnz     2b
3:      hlt                             /* the runner's time limit reports it */
        jmp     3b

        .text
_start:
        start_cxx loader_main           /* ends the emulator itself */

/* Records the call, then goes on to the BIOS. */
        .globl  int10_hook
int10_hook:
        record_call
        ljmp    *%cs:bios_int10

/* int 21h: the functions the program uses; any other one fails as DOS fails an unknown one. */
        .globl  int21_handler
int21_handler:
        sti
        cld
        cmp     $DOS_WRITE, %ah
        je      write
        cmp     $DOS_PRINT_STRING, %ah
        je      print
        cmp     $DOS_EXIT, %ah
        je      terminate
        cmp     $DOS_IOCTL_GET_INFO, %ax
        je      ioctl
        mov     $ERROR_INVALID_FUNCTION, %ax
fail:   stc
        lret    $2                      /* drops the caller's flags: carry goes back as set here */
succeed:
        clc
        lret    $2

write:  cmp     $STDOUT_HANDLE, %bx
        je      1f
        cmp     $STDERR_HANDLE, %bx
        jne     bad_handle
1:      push    %cx
        push    %si
        mov     %dx, %si
        jcxz    3f
2:      lodsb
        call    emit
        loop    2b
3:      pop     %si
        pop     %cx
        mov     %cx, %ax                /* every byte written */
        jmp     succeed
bad_handle:
        mov     $ERROR_INVALID_HANDLE, %ax
        jmp     fail

print:  push    %bx
        push    %si
        mov     $STDOUT_HANDLE, %bx
        mov     %dx, %si
1:      lodsb
        cmp     $STRING_END, %al
        je      2f
        call    emit
        jmp     1b
2:      pop     %si
        pop     %bx
        jmp     succeed                 /* AL = '$', as DOS leaves it */

ioctl:  cmp     $STDERR_HANDLE, %bx
        ja      bad_handle
        mov     $INFO_CONSOLE, %dx
        cmp     $STDOUT_HANDLE, %bx
        jne     succeed
        cmpb    $0, %cs:stdout_device
        jne     succeed
        mov     $INFO_FILE, %dx
        jmp     succeed

/* Keeps the byte AL written to handle BX (1 or 2) and shows it where the handle is the console:
   through the BIOS teletype, as DOS's console driver does, but past the hook, as DOSBox's own
   console output is, so that only the program's calls are recorded. Keeps every register. */
emit:   pushal
        mov     $stdout_count, %di
        cmp     $STDOUT_HANDLE, %bx
        je      1f
        mov     $stderr_count, %di
1:      mov     %cs:(%di), %si          /* bytes so far; the buffer follows the count */
        cmp     $CAPTURE_MAX, %si
        jae     2f
        add     %di, %si
        mov     %al, %cs:COUNT_SIZE(%si)
2:      incw    %cs:(%di)
        cmp     $STDERR_HANDLE, %bx
        je      3f
        cmpb    $0, %cs:stdout_device
        je      4f
3:      mov     $VIDEO_TELETYPE, %ah
        xor     %bx, %bx                /* page 0 */
        pushf
        lcall   *%cs:bios_int10
4:      popal
        ret

/* int 20h, and int 21h AH=4Ch with the status in AL: back to run_program's caller, with the
   termination type (0, normal) in AH and the status in AL, as int 21h AH=4Dh would give them. */
        .globl  int20_handler
int20_handler:
        xor     %al, %al
terminate:
        movb    $0, %cs:hook_logging
        xor     %ah, %ah
        movzwl  %ax, %eax
        xor     %cx, %cx
        cli
        mov     %cx, %ss
        mov     %cs:saved_esp, %esp
        sti
        mov     %cx, %ds
        mov     %cx, %es
        cld
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

/* uint16_t run_program(uint16_t segment): runs the .COM at segment:0100h with the program
   segment prefix at segment:0000h, recording its int 10h calls, and returns its status. DOS
   enters a .COM with CS = DS = ES = SS = its segment, SP = FFFEh and a zero word there, so that
   a near return reaches the int 20h at offset 0. */
        .globl  run_program
run_program:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        mov     %esp, saved_esp
        movw    $0, hook_count
        movb    $1, hook_logging
        cli
        mov     %ax, %ss
        xor     %esp, %esp
        pushw   $0                      /* SP wraps to FFFEh, onto the zero word */
        sti
        mov     %ax, %ds
        mov     %ax, %es
        push    %ax
        push    $COM_ENTRY
        xor     %eax, %eax
        xor     %ebx, %ebx
        xor     %ecx, %ecx
        xor     %edx, %edx
        xor     %esi, %esi
        xor     %edi, %edi
        xor     %ebp, %ebp
        lret

        .data
        .globl  stdout_device
stdout_device:
        .byte   0                       /* set from the case: handle 1 is the console */

        .bss
        .globl  hook_count, hook_log, bios_int10, stdout_count, stderr_count
bios_int10:
        .skip   4                       /* the BIOS's int 10h, offset then segment */
        .balign 4
saved_esp:
        .skip   4
hook_logging:
        .skip   1
        .balign 2
hook_count:
        .skip   2
hook_log:
        .skip   HOOK_LOG_MAX * HOOK_ENTRY_BYTES
stdout_count:
        .skip   COUNT_SIZE + CAPTURE_MAX
stderr_count:
        .skip   COUNT_SIZE + CAPTURE_MAX

/* The case: written into this sector by the test when it builds the disk image, and followed
   on the disk by the program. The layout is struct case_params in loader.cpp. */
        .section .params, "a"
        .globl  params
params:
        .skip   PARAMS_SIZE

        .section .note.GNU-stack, "", @progbits
