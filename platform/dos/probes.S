/* The hardware probes behind adapter detection on a real PC. Each only reads, or puts back
   what it wrote, so the display is as it was. */
#include "platform/dos/abi.inc"

BDA_SEGMENT = 0x40
BDA_VIDEO_MODE = 0x49           /* current BIOS video mode */
BIOS_MODE_MONO_TEXT = 7
VIDEO_DISPLAY_COMBINATION = 0x1A00  /* int 10h AX: read display combination code */
DCC_SUPPORTED = 0x1A            /* ... AL on return when supported; BL the active display */
VIDEO_EGA_INFO = 0x1200         /* int 10h AH=12h with ... */
EGA_INFO = 0x10                 /* ... BL=10h: EGA information, BL changed when answered */
VIDEO_3270_CONFIG = 0x3000      /* int 10h AX: a 3270 PC returns its table in CX:DX */
MDA_STATUS_PORT = 0x3BA         /* MDA/Hercules CRT status */
HERCULES_VSYNC = 0x80           /* bit 7: vertical sync, on a Hercules card only */
/* Vertical sync changes twice in a 20 ms frame; this many ISA reads take longer than that. */
HERCULES_VSYNC_POLLS = 0x8000
COLOUR_TEXT_SEGMENT = 0xB800
MEMORY_PROBE_PATTERN = 0xA55A

/* adapter_probes, as adapter_detect.hpp lays it out (checked in layout.cpp) */
P_MODE = 0
P_DCC_SUPPORTED = 1
P_DCC = 2
P_EGA_BIOS = 3
P_EGA_MONO = 4
P_EGA_MEMORY = 5
P_EGA_SWITCHES = 6
P_PC3270 = 7
P_HERCULES = 8
P_COLOUR_MEMORY = 9
P_COLUMNS = 10
P_LAST_ROW = 11
BDA_SCREEN_COLUMNS = 0x4A       /* text columns */
BDA_SCREEN_LAST_ROW = 0x84      /* EGA/VGA: text rows minus one */

/* void probe_adapter(adapter_probes* probes) */
        routine probe_adapter
        pushal                  /* BP too: some old BIOSes lose it across int 10h */
        mov     %ax, %di
        push    $BDA_SEGMENT
        pop     %fs
        mov     %fs:BDA_VIDEO_MODE, %al
        mov     %al, P_MODE(%di)
        mov     %fs:BDA_SCREEN_COLUMNS, %al
        mov     %al, P_COLUMNS(%di)
        mov     %fs:BDA_SCREEN_LAST_ROW, %al
        mov     %al, P_LAST_ROW(%di)

        mov     $VIDEO_DISPLAY_COMBINATION, %ax
        int     $0x10
        cmp     $DCC_SUPPORTED, %al
        sete    P_DCC_SUPPORTED(%di)
        mov     %bl, P_DCC(%di)

        mov     $VIDEO_EGA_INFO, %ax
        mov     $EGA_INFO, %bx
        int     $0x10
        cmp     $EGA_INFO, %bl
        setne   P_EGA_BIOS(%di)
        test    %bh, %bh        /* 1: a monochrome display */
        setnz   P_EGA_MONO(%di)
        mov     %bl, P_EGA_MEMORY(%di)
        mov     %cl, P_EGA_SWITCHES(%di)

        mov     $VIDEO_3270_CONFIG, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x10
        or      %dx, %cx
        setnz   P_PC3270(%di)

        movw    $0, P_HERCULES(%di)     /* and P_COLOUR_MEMORY */
        cmpb    $BIOS_MODE_MONO_TEXT, P_MODE(%di)
        jne     2f

        /* A Hercules card's vertical sync bit changes; on a plain MDA it stays still. */
        mov     $MDA_STATUS_PORT, %dx
        in      %dx, %al
        and     $HERCULES_VSYNC, %al
        mov     %al, %ah
        mov     $HERCULES_VSYNC_POLLS, %cx
1:      in      %dx, %al
        and     $HERCULES_VSYNC, %al
        cmp     %ah, %al
        loope   1b
        setne   P_HERCULES(%di)

        /* A second, colour adapter's memory at B800h keeps what is written to it. Other memory
           is read in between, so that a floating bus cannot echo the pattern back. */
        push    $COLOUR_TEXT_SEGMENT
        pop     %fs
        mov     %fs:0, %cx
        movw    $MEMORY_PROBE_PATTERN, %fs:0
        mov     P_MODE(%di), %al
        cmpw    $MEMORY_PROBE_PATTERN, %fs:0
        sete    P_COLOUR_MEMORY(%di)
        mov     %cx, %fs:0

2:      popal
        retl

        .section .note.GNU-stack, "", @progbits
