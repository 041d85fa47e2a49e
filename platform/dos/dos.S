/* DOS calls: standard output's device test and write, and process exit. */
#include "platform/dos/abi.inc"

STDOUT_HANDLE = 1
DOS_IOCTL_GET_INFO = 0x4400     /* AX: device information of handle BX in DX */
IOCTL_IS_DEVICE = 0x80          /* DX bit 7: a character device, not a file */
DOS_WRITE = 0x40                /* AH: write CX bytes from DS:DX to handle BX */
DOS_EXIT = 0x4C                 /* AH: end the process with status AL */

/* bool dos_stdout_is_device(void); a failed query counts as a file */
        routine dos_stdout_is_device
        pushl   %ebx
        mov     $DOS_IOCTL_GET_INFO, %ax
        mov     $STDOUT_HANDLE, %bx
        int     $0x21
        mov     $0, %al
        jc      1f
        test    $IOCTL_IS_DEVICE, %dl
        jz      1f
        inc     %ax
1:      popl    %ebx
        retl

/* void dos_write(const char* bytes, uint16_t length); the outcome is not looked at */
        routine dos_write
        pushl   %ebx
        mov     %dx, %cx
        mov     %ax, %dx
        mov     $STDOUT_HANDLE, %bx
        mov     $DOS_WRITE, %ah
        int     $0x21
        popl    %ebx
        retl

/* void dos_exit(uint8_t status) */
        routine dos_exit
        mov     $DOS_EXIT, %ah
        int     $0x21

        .section .note.GNU-stack, "", @progbits
