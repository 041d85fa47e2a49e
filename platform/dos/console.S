/* The attribute console on a real PC: text in one attribute straight into video memory at the
   hardware cursor, with line feed, carriage return, wrap and scroll. */
#include "platform/dos/abi.inc"

COLOUR_TEXT_SEGMENT = 0xB800
MONO_TEXT_SEGMENT = 0xB000
BIOS_MODE_MONO_TEXT = 7
ADAPTER_CGA = 1
VIDEO_SET_CURSOR = 0x02         /* int 10h AH: cursor of page BH to row DH, column DL */
VIDEO_GET_CURSOR = 0x03         /* int 10h AH: cursor of page BH in DH, DL */
CGA_STATUS_PORT = 0x3DA         /* CGA status register */
CGA_STATUS_RETRACE = 0x01       /* bit 0: the beam is in a retrace, nothing is drawn */
/* A scan line takes 64 us, far less than this many port reads; the bound only keeps a dead
   status port from hanging the program. */
CGA_RETRACE_POLLS = 0x400
LINE_FEED = 0x0A
CARRIAGE_RETURN = 0x0D
BLANK = 0x20

/* adapter_probes, as adapter_detect.hpp lays it out (checked in layout.cpp) */
P_MODE = 0
P_COLUMNS = 10

        .section .bss.console, "aw", @nobits
cols:   .skip   2               /* window columns (the high byte stays 0) */
rows:   .skip   1               /* window rows */
attr:   .skip   1               /* current attribute */
video_segment:
        .skip   2
retrace_sync:
        .skip   1               /* a CGA: reach its memory only during retrace */

/* void console_setup(const adapter_probes* probes, unsigned rows, int16_t gdriver) */
        routine console_setup
        pushl   %esi
        mov     %ax, %si
        mov     %dl, rows
        mov     P_COLUMNS(%si), %al
        mov     %al, cols
        mov     $COLOUR_TEXT_SEGMENT, %ax
        cmpb    $BIOS_MODE_MONO_TEXT, P_MODE(%si)
        jne     1f
        mov     $MONO_TEXT_SEGMENT, %ax
        xor     %cx, %cx        /* a mono screen is not the CGA's, whatever else is there */
1:      mov     %ax, video_segment
        cmp     $ADAPTER_CGA, %cx
        sete    retrace_sync
        popl    %esi
        retl

/* void console_set_attr(uint8_t attr) */
        routine console_set_attr
        mov     %al, attr
        retl

/* void console_clear_eol(void) */
        routine console_clear_eol
        pushal
        push    %es
        call    get_cursor
        call    cell_address
        mov     cols, %cx
        sub     %dl, %cl
        jb      1f              /* a cursor right of the window has nothing to clear */
        call    fill_blanks
1:      pop     %es
        popal
        retl

/* void console_write(const char* text) */
        routine console_write
        pushal
        push    %es
        mov     %ax, %si
        call    get_cursor
1:      lodsb
        test    %al, %al
        jz      5f
        cmp     $LINE_FEED, %al
        jne     2f
        inc     %dh
        jmp     3f
2:      cmp     $CARRIAGE_RETURN, %al
        je      2f
        mov     attr, %ah
        push    %ax
        call    cell_address
        pop     %ax
        mov     $1, %cx
        call    fill
        inc     %dl
        jmp     3f
2:      xor     %dl, %dl
3:      cmp     cols, %dl       /* past the right edge: the next row's left column */
        jb      4f
        xor     %dl, %dl
        inc     %dh
4:      cmp     rows, %dh       /* below the bottom row: scroll, stay on the bottom row */
        jb      1b
        dec     %dh
        call    scroll_up
        jmp     1b
5:      mov     $VIDEO_SET_CURSOR, %ah
        call    video_cursor
        pop     %es
        popal
        retl

/* Moves every row up by one and blanks the bottom row in the current attribute. Keeps DX, SI;
   leaves ES at video memory. */
scroll_up:
        push    %si
        mov     rows, %al
        dec     %ax
        mulb    cols
        mov     %ax, %cx        /* cells above the bottom row */
        call    video_memory
        xor     %di, %di
        mov     cols, %si
        add     %si, %si
        jcxz    2f
1:      call    sync_retrace    /* a read and a write fit in one retrace */
        mov     %es:(%si), %ax
        stosw
        sti
        inc     %si
        inc     %si
        loop    1b
2:      mov     cols, %cx
        pop     %si
        /* fall through */

/* Stores CX blanks in the current attribute from ES:DI on. */
fill_blanks:
        mov     $BLANK, %al
        mov     attr, %ah
        /* fall through */

/* Stores AX into CX cells from ES:DI on. Keeps DX. */
fill:
        jcxz    2f
1:      call    sync_retrace
        stosw
        sti
        loop    1b
2:      ret

/* ES:DI = the cell at row DH, column DL. Keeps DX. */
cell_address:
        call    video_memory
        mov     %dh, %al
        mulb    cols
        add     %dl, %al
        adc     $0, %ah
        add     %ax, %ax
        mov     %ax, %di
        ret

video_memory:
        mov     video_segment, %es
        ret

/* An IBM CGA shows snow where the CPU reaches its memory while a line is drawn. On a CGA this
   waits for the start of a horizontal retrace and returns with interrupts off, so that the
   access which follows falls inside it; the caller then runs STI. Keeps AX, CX, DX. */
sync_retrace:
        cmpb    $0, retrace_sync
        je      3f
        push    %ax
        push    %cx
        push    %dx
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
        pop     %dx
        pop     %cx
        pop     %ax
3:      ret

/* The hardware cursor of page 0: get_cursor reads it into DH (row) and DL (column);
   video_cursor with AH = VIDEO_SET_CURSOR places it there. Uses BX, CX. */
get_cursor:
        mov     $VIDEO_GET_CURSOR, %ah
video_cursor:
        xor     %bh, %bh
        pushl   %ebp            /* some old BIOSes lose BP across int 10h */
        int     $0x10
        popl    %ebp
        ret

        .section .note.GNU-stack, "", @progbits
