/* Boot-disk loader: the boot sector, the int 10h recording hook, and the little DOS's entry
   (int 20h and int 21h, for dos.cpp) and process switch. Everything lives in segment 0 (see
   loader.ld). */
#undef i386   /* the compiler predefines it, and it is also the architecture name */
        .code16
        .arch   i386
#include "platform/pc.h"
#include "rig/bootdisk/disk.h"
#include "rig/programs/dos_test.inc"

BOOT_STACK = BOOT_ORIGIN        /* the stack grows down from the boot sector */
LOADER_SECTORS = 17             /* sectors 2-18 of cylinder 0, head 0: the rest of the first track */
FIRST_LOADER_SECTOR = 2         /* CL of int 13h AH=02h: cylinder 0, sector 2 */

COM_ENTRY = 0x100               /* a .COM starts at offset 100h of its segment */
PARAMS_SIZE = 512               /* the case sector */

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
1:      mov     $LOADER_SECTORS, %al
        mov     $boot_end, %bx
        mov     $FIRST_LOADER_SECTOR, %cx
        xor     %dh, %dh
        call    read_track
        mov     $SECTORS_PER_TRACK, %al /* then all of cylinder 0, head 1 */
        mov     $(BOOT_ORIGIN + SECTORS_PER_TRACK * SECTOR_BYTES), %bx
        mov     $1, %cx                 /* cylinder 0, sector 1 */
        mov     $1, %dh                 /* head 1 */
        call    read_track
        mov     %dl, boot_drive         /* read in with the rest of the loader */
        jmp     _start

/* Reads AL sectors from CH, CL, DH of drive DL to ES:BX, or stops. */
read_track:
        mov     $READ_TRIES, %si
        movzbw  %al, %di
2:      mov     %di, %ax
        mov     $DISK_READ, %ah
        int     $0x13
        jnc     3f
        mov     $DISK_RESET, %ah
        int     $0x13
        dec     %si
        jnz     2b
4:      hlt                             /* the runner's time limit reports it */
        jmp     4b
3:      ret

        .text
_start:
        start_cxx loader_main           /* ends the emulator itself */

/* Records the call, then goes on to the BIOS. */
        .globl  int10_hook
int10_hook:
        record_call
        ljmp    *%cs:bios_int10

/* int 21h, as DOS takes it: on a stack of its own, here the one of the process that started
   the running program, with the caller's registers in a frame that dos_service() (dos.cpp)
   reads and changes; carry comes back as dos_service() sets it. Nothing calls int 21h from an
   interrupt, so one call is under way at a time but for the EXEC calls that wait for their
   children. */
        .globl  int21_handler
int21_handler:
        mov     %ss, %cs:caller_ss
        mov     %esp, %cs:caller_esp
        lss     %cs:dos_stack, %esp
        pushw   %cs:caller_ss
        pushl   %cs:caller_esp
        push    %ds
        push    %es
        pushal
        sti
        cld
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        movzwl  %sp, %eax               /* the frame */
        calll   dos_service
        cli
        popal
        pop     %es
        pop     %ds
        popl    %cs:caller_esp
        popw    %cs:caller_ss
        lss     %cs:caller_esp, %esp
        sti
        cmpb    $0, %cs:dos_carry
        jne     1f
        clc
        lret    $2                      /* drops the caller's flags: carry goes back as set here */
1:      stc
        lret    $2

/* int 20h ends the program as int 21h AH=4Ch with status 0 does. */
        .globl  int20_handler
int20_handler:
        mov     $(DOS_EXIT << 8), %ax
        jmp     int21_handler

/* The multiplex interrupt with no program on it, as DOS leaves it: AL = 0, every number free. */
        .globl  multiplex_iret
multiplex_iret:
        iret

/* void bios_teletype(uint8_t c): writes c at the cursor through the BIOS teletype, as DOS's
   console driver does, but past the int 10h recorder, as DOSBox's own console output is, so
   that only the program's calls are recorded. Keeps every register. */
        .globl  bios_teletype
bios_teletype:
        pushal
        mov     $VIDEO_TELETYPE, %ah
        xor     %bx, %bx                /* page 0 */
        pushf
        lcall   *%cs:bios_int10
        popal
        retl

/* void run_child(uint16_t psp, uint16_t sp): enters the .COM whose PSP is at segment psp, as DOS
   does: CS = DS = ES = SS = psp, at offset 100h, with SP at sp and a zero word pushed there, so
   that a near return reaches the int 20h at offset 0. Its int 21h calls run on this stack, below
   this frame; child_ended comes back here when it ends. */
        .globl  run_child
run_child:
        save_kept
        pushl   dos_stack               /* the offset; the segment stays 0 */
        pushl   child_frame
        mov     %esp, child_frame
        mov     %esp, dos_stack
        cli
        mov     %ax, %ss
        movzwl  %dx, %esp
        pushw   $0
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

/* [[noreturn]] void child_ended(): the running program has ended; back to the run_child() that
   started it, leaving whatever the program's last calls had on the stack below. */
        .globl  child_ended
child_ended:
        cli
        xor     %ax, %ax
        mov     %ax, %ss
        mov     %cs:child_frame, %esp
        sti
        mov     %ax, %ds
        mov     %ax, %es
        cld
        popl    child_frame
        popl    dos_stack
        return_kept

        .data
        .balign 4
dos_stack:                              /* where int 21h calls run: ESP, then SS */
        .long   0
        .word   0
boot_drive:
        .globl  boot_drive
        .byte   0                       /* DL from the BIOS */

        .bss
        .globl  hook_logging, hook_count, hook_log, bios_int10, dos_carry
bios_int10:
        .skip   4                       /* the BIOS's int 10h, offset then segment */
        .balign 4
caller_esp:                             /* the int 21h caller's stack: ESP, then SS */
        .skip   4
caller_ss:
        .skip   2
        .balign 4
child_frame:                            /* run_child()'s frame of the running program */
        .skip   4
dos_carry:
        .skip   1
hook_logging:
        .skip   1
        .balign 2
hook_count:
        .skip   2
hook_log:
        .skip   HOOK_LOG_MAX * HOOK_ENTRY_BYTES

/* The case: written into this sector by the test when it builds the disk image, and followed
   on the disk by its files. The layout is struct case_params in loader.cpp. */
        .section .params, "a"
        .globl  params
params:
        .skip   PARAMS_SIZE

        .section .note.GNU-stack, "", @progbits
