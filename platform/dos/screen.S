/* The text screen of a real PC: cells in video memory, the cursor through the video BIOS. */
#include "platform/dos/abi.inc"

COLOUR_TEXT_SEGMENT = 0xB800
MONO_TEXT_SEGMENT = 0xB000
VIDEO_SET_CURSOR = 0x02         /* int 10h AH: cursor of page BH to row DH, column DL */
VIDEO_GET_CURSOR = 0x03         /* int 10h AH: cursor of page BH in DH, DL */
CGA_STATUS_PORT = 0x3DA         /* CGA status register */
CGA_STATUS_RETRACE = 0x01       /* bit 0: the beam is in a retrace, nothing is drawn */
/* A scan line takes 64 us, far less than this many port reads; the bound only keeps a dead
   status port from hanging the program. */
CGA_RETRACE_POLLS = 0x400

        .section .bss.screen, "aw", @nobits
video_segment:
        .skip   2
retrace_sync:
        .skip   1

/* void screen_setup(bool mono, bool cga) */
        routine screen_setup
        mov     $COLOUR_TEXT_SEGMENT, %cx
        test    %al, %al
        jz      1f
        mov     $MONO_TEXT_SEGMENT, %cx
        mov     $0, %dl         /* a mono screen is not the CGA's, whatever else is there */
1:      mov     %cx, video_segment
        mov     %dl, retrace_sync
        retl

/* An IBM CGA shows snow where the CPU reaches its memory while a line is drawn. On a CGA this
   waits for the start of a horizontal retrace and returns with interrupts off, so that the
   access which follows falls inside it; the caller then runs STI. Keeps AX and CX. */
sync_retrace:
        cmpb    $0, retrace_sync
        je      3f
        push    %ax
        push    %cx
        mov     $CGA_STATUS_PORT, %dx
        cli
        mov     $CGA_RETRACE_POLLS, %cx
1:      in      %dx, %al
        test    $CGA_STATUS_RETRACE, %al
        loopnz  1b              /* let a retrace already under way pass */
        mov     $CGA_RETRACE_POLLS, %cx
2:      in      %dx, %al
        test    $CGA_STATUS_RETRACE, %al
        loopz   2b              /* then wait for the next to begin */
        pop     %cx
        pop     %ax
3:      ret

/* void screen_fill(uint16_t cell, uint16_t count, uint16_t value) */
        routine screen_fill
        pushl   %edi
        push    %es
        mov     video_segment, %es
        mov     %ax, %di
        add     %di, %di
        mov     %cx, %ax
        mov     %dx, %cx
        jcxz    2f
1:      call    sync_retrace
        stosw
        sti
        loop    1b
2:      pop     %es
        popl    %edi
        retl

/* void screen_copy(uint16_t to, uint16_t from, uint16_t count) */
        routine screen_copy
        pushl   %esi
        pushl   %edi
        push    %es
        mov     video_segment, %es
        mov     %ax, %di
        add     %di, %di
        mov     %dx, %si
        add     %si, %si
        jcxz    2f
1:      call    sync_retrace
        mov     %es:(%si), %ax
        sti
        call    sync_retrace
        stosw
        sti
        inc     %si
        inc     %si
        loop    1b
2:      pop     %es
        popl    %edi
        popl    %esi
        retl

/* uint16_t screen_cursor(void) */
        routine screen_cursor
        pushl   %ebx
        pushl   %ebp
        mov     $VIDEO_GET_CURSOR << 8, %ax
        xor     %bx, %bx        /* page 0 */
        int     $0x10
        mov     %dx, %ax
        popl    %ebp
        popl    %ebx
        retl

/* void screen_place_cursor(uint16_t row_col) */
        routine screen_place_cursor
        pushl   %ebx
        pushl   %ebp
        mov     %ax, %dx
        mov     $VIDEO_SET_CURSOR << 8, %ax
        xor     %bx, %bx        /* page 0 */
        int     $0x10
        popl    %ebp
        popl    %ebx
        retl

        .section .note.GNU-stack, "", @progbits
