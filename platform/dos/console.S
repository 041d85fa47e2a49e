/* The attribute console on a real PC: text in one attribute straight into video memory at the
   hardware cursor, with line feed, carriage return, wrap and scroll. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "asm_offsets.h"

/* A scan line takes 64 us, far less than this many port reads; the bound only keeps a dead
   status port from hanging the program. */
CGA_RETRACE_POLLS = 0x400

        .section .bss.console, "aw", @nobits
last_row:
        .skip   1               /* the window's bottom row, */
cols:   .skip   2               /* ... then its columns, whose high byte stays 0 */
attr:   .skip   1               /* current attribute */
video_segment:
        .skip   2
retrace_sync:
        .skip   1               /* a CGA: reach its memory only during retrace */

/* void console_setup(uint8_t last_row, bool cga), from detected_probes. The last row and the
   columns are stored in one word (the fields' offsets are taken from last_row: the assembler
   compares two addresses only as their difference). */
        fields_follow 1, "console_setup stores the last row and the columns in one word", 0, \
          (last_row - last_row), (cols - last_row)
        routine console_setup
        mov     detected_probes + P_COLUMNS, %ah
        mov     %ax, last_row   /* AL, the last row, and AH, the columns, in one store */
        mov     $COLOUR_TEXT_SEGMENT, %ax
        cmpb    $BIOS_MODE_MONO_TEXT, detected_probes + P_MODE
        jne     1f
        mov     $MONO_TEXT_SEGMENT, %ax
        xor     %dx, %dx        /* a mono screen is not the CGA's, whatever else is there */
1:      mov     %ax, video_segment
        mov     %dl, retrace_sync
        retl

/* void console_set_attr(uint8_t attr) */
        routine console_set_attr
        mov     %al, attr
        retl

/* The public routines below run with ES at video memory, BX the window's columns (so BH, the
   display page for the BIOS, is 0), DH, DL the cursor's row and column, which console_begin
   has brought into the window, and DI the offset of the cursor's cell. */

/* void console_clear_eol(void) */
        routine console_clear_eol       /* console_write's section too, so that jumps are short */
        pushal
        push    %es
        call    console_begin
        mov     %bx, %cx
        sub     %dl, %cl        /* from the cursor to the right edge */
        call    fill_blanks
        jmp     .Lplace_cursor  /* where console_begin brought it */

/* void console_write(const char* text) */
        entry   console_write
        pushal
        push    %es
        xchg    %ax, %si
        call    console_begin
1:      lodsb
        test    %al, %al
        jz      .Lplace_cursor
        cmp     $LINE_FEED, %al
        jne     .Lnot_line_feed
        inc     %dh             /* from the window, which has under 255 rows: no wrap to 0 */
        jmp     .Lsettle
.Lnot_line_feed:
        cmp     $CARRIAGE_RETURN, %al
        jne     .Lstore
        mov     %bh, %dl        /* the left column */
        jmp     .Lsettle
.Lstore:
        mov     attr, %ah
        call    sync_retrace
        stosw
        sti
        inc     %dl             /* from inside the window, whose columns fit 8 bits */
.Lsettle:
        call    settle
        jmp     1b
.Lplace_cursor:
        mov     $VIDEO_SET_CURSOR, %ah  /* BH = 0, the page */
        int     $VIDEO_INTERRUPT        /* some old BIOSes lose BP here: PUSHAL keeps it */
        pop     %es
        popal
        retl

/* ES at video memory, BX the columns (BH = 0, the page), and the cursor of page 0 read into DH
   (row), DL (column), then brought into the window as settle does: a program that parked the
   cursor below the screen, or a crashed one, can leave it anywhere up to row 255, column 255.
   Uses AX, CX. */
console_begin:
        mov     video_segment, %es
        mov     cols, %bx
        mov     $VIDEO_GET_CURSOR, %ah
        int     $VIDEO_INTERRUPT        /* some old BIOSes lose BP: the callers' PUSHAL keeps it */
        /* fall through */

/* Brings the cursor in DH, DL back into the window after a byte: past the right edge to the
   next row's left column; below the bottom row to the bottom row, keeping its column, with the
   window scrolled up by one. Then points DI at the cursor's cell. Keeps SI; uses AX, CX. */
settle:
        mov     last_row, %al
        cmp     %bl, %dl
        jb      1f
        mov     %bh, %dl
        inc     %dh
        jz      2f              /* past row 255, which is below any window */
1:      cmp     %al, %dh
        jbe     cell_address
2:      mov     %al, %dh
        call    scroll_up
        /* fall through */

/* DI = the offset of the cell at row DH, column DL. Keeps DX; uses AX. */
cell_address:
        mov     %dh, %al
        mul     %bl
        add     %dl, %al
        adc     %bh, %ah        /* BH = 0: the carry only */
        add     %ax, %ax
        xchg    %ax, %di
        ret

/* Moves the rows above the bottom row, AL, up by one and blanks the bottom row in the current
   attribute. Keeps DX, SI. */
scroll_up:
        push    %si
        mul     %bl
        xchg    %ax, %cx        /* cells above the bottom row */
        xor     %di, %di
        mov     %bx, %si
        add     %si, %si
        jcxz    2f
1:      call    sync_retrace    /* a read and a write fit in one retrace */
        lodsw   %es:(%si), %ax
        stosw
        sti
        loop    1b
2:      mov     %bx, %cx
        pop     %si
        /* fall through */

/* Stores CX blanks in the current attribute from ES:DI on. */
fill_blanks:
        mov     $BLANK, %al
        mov     attr, %ah
1:      jcxz    2f
        call    sync_retrace
        stosw
        sti
        loop    1b
2:      ret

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

        .section .note.GNU-stack, "", @progbits
