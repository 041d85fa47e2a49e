/* The hardware probes behind adapter detection on a real PC. Each only reads, or puts back
   what it wrote, so the display is as it was. */
#include "platform/dos/abi.inc"
#include "platform/pc.h"
#include "asm_offsets.h"

/* Vertical sync changes twice in a 20 ms frame; this many ISA reads take longer than that. */
HERCULES_VSYNC_POLLS = 0x8000
MEMORY_PROBE_PATTERN = 0xA55A

/* void probe_adapter(void): the answers are stored into detected_probes in field order, so each
   store is one STOSB or STOSW (ES = DS in a .COM). The struct's generated offsets must follow
   that order: the mode, the columns and the last row; AL and BL of the display combination; BL,
   BH and CL of the EGA information; the 3270 word, then the two mode 7 answers. The mode and
   the columns are also read from the BIOS data area in one word. */
        fields_follow 1, "probe_adapter stores its answers a byte a field, in field order", 0, \
          P_MODE, P_COLUMNS, P_LAST_ROW, P_DCC_FUNCTION, P_DCC, P_EGA_MEMORY, P_EGA_MONO, \
          P_EGA_SWITCHES, P_PC3270
        fields_follow 1, "probe_adapter stores the mode 7 answers after the 3270 word", \
          P_PC3270 + 2, P_HERCULES, P_COLOUR_MEMORY
        fields_follow 1, "probe_adapter reads the mode and the columns in one word", \
          BDA_VIDEO_MODE, BDA_VIDEO_MODE, BDA_SCREEN_COLUMNS
        routine probe_adapter
        pushal                  /* BP too: some old BIOSes lose it across int 10h */
        mov     $detected_probes, %di
        push    $BDA_SEGMENT
        pop     %fs
        mov     %fs:BDA_VIDEO_MODE, %ax /* the mode, and the columns just after it */
        stosw                           /* P_MODE, P_COLUMNS */
        mov     %fs:BDA_SCREEN_LAST_ROW, %al
        stosb                           /* P_LAST_ROW */

        mov     $VIDEO_DISPLAY_COMBINATION, %ax
        int     $VIDEO_INTERRUPT
        mov     %bl, %ah
        stosw                           /* P_DCC_FUNCTION (AL), P_DCC (BL) */

        mov     $VIDEO_EGA_INFO, %ax
        mov     $EGA_INFO, %bx          /* BH = 0: a BIOS that does not answer leaves it */
        int     $VIDEO_INTERRUPT
        xchg    %bx, %ax
        stosw                           /* P_EGA_MEMORY (BL), P_EGA_MONO (BH) */
        xchg    %cx, %ax
        stosb                           /* P_EGA_SWITCHES (CL) */

        mov     $VIDEO_3270_CONFIG, %ax
        cwd                             /* DX = 0 */
        xor     %cx, %cx
        int     $VIDEO_INTERRUPT
        or      %dx, %cx
        xchg    %cx, %ax
        stosw                           /* P_PC3270 */

        /* The mode 7 probes; in other modes their answers are left unset, and unread. */
        cmpb    $BIOS_MODE_MONO_TEXT, P_MODE - P_HERCULES(%di)
        jne     2f

        /* A Hercules card's vertical sync bit changes; on a plain MDA it stays still. */
        mov     $MDA_STATUS_PORT, %dx
        in      %dx, %al
        and     $HERCULES_STATUS_VSYNC, %al
        mov     %al, %ah
        mov     $HERCULES_VSYNC_POLLS, %cx
1:      in      %dx, %al
        and     $HERCULES_STATUS_VSYNC, %al
        xor     %ah, %al
        loopz   1b
        stosb                           /* P_HERCULES: the changed bit, or 0 */

        /* A second, colour adapter's memory at B800h keeps what is written to it. Other memory
           is read in between, so that a floating bus cannot echo the pattern back. */
        push    $COLOUR_TEXT_SEGMENT
        pop     %fs
        mov     $MEMORY_PROBE_PATTERN, %ax
        xchg    %ax, %fs:0              /* the pattern in, the word that was there out */
        mov     P_MODE - P_COLOUR_MEMORY(%di), %cl
        xchg    %ax, %fs:0              /* that word back, and what the memory kept out */
        cmp     $MEMORY_PROBE_PATTERN, %ax
        sete    %al
        stosb                           /* P_COLOUR_MEMORY */

2:      popal
        retl

/* uint8_t probe_graphics_controller(void): a VGA's graphics controller miscellaneous register.
   The controller's index register is read first and put back, so that whatever was about to
   use it finds it as it left it. */
        routine probe_graphics_controller
        mov     $VGA_GC_INDEX_PORT, %dx
        in      %dx, %al
        xchg    %ax, %cx                /* CL: the index as found */
        mov     $VGA_GC_MISC, %al
        out     %al, %dx
        inc     %dx                     /* VGA_GC_DATA_PORT */
        in      %dx, %al
        dec     %dx
        xchg    %ax, %cx                /* CL: the register; AL: the index again */
        out     %al, %dx
        xchg    %ax, %cx
        retl
.if VGA_GC_DATA_PORT != VGA_GC_INDEX_PORT + 1
.error "probe_graphics_controller steps from the index port to the data port with INC"
.endif

        .section .note.GNU-stack, "", @progbits
