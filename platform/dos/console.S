/* The attribute console on a real PC: text in one attribute straight into video memory at the
   hardware cursor, with line feed, carriage return, wrap and scroll. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "asm_offsets.h"

/* A scan line takes 64 us, far less than this many port reads; the bound only keeps a dead
   status port from hanging the program. */
CGA_RETRACE_POLLS = 0x400
LINE_FEED = 0x0A
CARRIAGE_RETURN = 0x0D
BLANK = 0x20

        .section .bss.console, "aw", @nobits
cols:   .skip   2               /* window columns (the high byte stays 0) */
rows:   .skip   1               /* window rows */
attr:   .skip   1               /* current attribute */
video_segment:
        .skip   2
retrace_sync:
        .skip   1               /* a CGA: reach its memory only during retrace */

/* void console_setup(const adapter_probes* probes, unsigned rows, bool cga) */
        routine console_setup
        push    %bx
        xchg    %ax, %bx
        mov     %dl, rows
        mov     P_COLUMNS(%bx), %al
        mov     %al, cols
        mov     $COLOUR_TEXT_SEGMENT, %ax
        cmpb    $BIOS_MODE_MONO_TEXT, P_MODE(%bx)
        jne     1f
        mov     $MONO_TEXT_SEGMENT, %ax
        xor     %cx, %cx        /* a mono screen is not the CGA's, whatever else is there */
1:      mov     %ax, video_segment
        mov     %cl, retrace_sync
        pop     %bx
        retl

/* void console_set_attr(uint8_t attr) */
        routine console_set_attr
        mov     %al, attr
        retl

/* The public routines below run with ES at video memory, BX the window's columns (so BH, the
   display page for the BIOS, is 0) and DH, DL the cursor's row and column. */

/* void console_clear_eol(void) */
        routine console_clear_eol       /* console_write's section too, so that jumps are short */
        pushal
        push    %es
        call    console_begin
        call    cell_address
        mov     %bx, %cx
        sub     %dl, %cl
        jb      done            /* a cursor right of the window has nothing to clear */
        call    fill_blanks
        jmp     done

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
        inc     %dh
        jmp     .Lwrap
.Lnot_line_feed:
        cmp     $CARRIAGE_RETURN, %al
        jne     .Lstore
        mov     %bh, %dl        /* the left column */
        jmp     .Lwrap
.Lstore:
        mov     attr, %ah
        call    cell_address
        call    sync_retrace
        stosw
        sti
        inc     %dl
.Lwrap: cmp     %bl, %dl        /* past the right edge: the next row's left column */
        jb      .Lscroll
        mov     %bh, %dl
        inc     %dh
.Lscroll:
        cmp     rows, %dh       /* below the bottom row: scroll, stay on the bottom row */
        jb      1b
        dec     %dh
        call    scroll_up
        jmp     1b
.Lplace_cursor:
        mov     $VIDEO_SET_CURSOR, %ah  /* BH = 0, the page */
        int     $0x10                   /* some old BIOSes lose BP here: PUSHAL keeps it */
done:   pop     %es
        popal
        retl

/* Moves every row up by one and blanks the bottom row in the current attribute. Keeps DX, SI. */
scroll_up:
        push    %si
        mov     rows, %al
        dec     %ax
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

/* DI = the offset of the cell at row DH, column DL. Keeps AX, DX; uses CX. */
cell_address:
        movzbw  %dh, %di
        imul    %bx, %di
        movzbw  %dl, %cx
        add     %cx, %di
        add     %di, %di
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

/* ES at video memory, BX the columns (BH = 0, the page), and the cursor of page 0 read into DH
   (row), DL (column). Uses CX. */
console_begin:
        mov     video_segment, %es
        mov     cols, %bx
        mov     $VIDEO_GET_CURSOR, %ah
        int     $0x10           /* some old BIOSes lose BP here: the callers' PUSHAL keeps it */
        ret

        .section .note.GNU-stack, "", @progbits
