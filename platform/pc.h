/* The PC's names, for the C++ code and the assembly routines alike: I/O ports, interrupts, BIOS
   and DOS functions, BIOS data area offsets, segments and video modes. Each is named once, here. */
#ifndef PLATFORM_PC_H
#define PLATFORM_PC_H

/* PC_CONST(type, name, value): a constant that C++ and assembly share, here and in every header
   of such constants: a typed constant in C++, a symbol of the same value in the assembler. The
   assembler's view of such a header, "NAME = VALUE" a line, is what the build hands Python too
   (tools/shared-names). */
#ifdef __ASSEMBLER__
#define PC_CONST(type, name, value) name = value
#else
#include <stdint.h>
#define PC_CONST(type, name, value) constexpr type name = value;
#endif

/* Segments. */
PC_CONST(uint16_t, IVT_SEGMENT, 0x0000)       /* the interrupt vector table: offset, then segment */
PC_CONST(uint16_t, BDA_SEGMENT, 0x0040)       /* BIOS data area */
PC_CONST(uint16_t, MONO_TEXT_SEGMENT, 0xB000) /* MDA/Hercules text memory */
PC_CONST(uint16_t, COLOUR_TEXT_SEGMENT, 0xB800) /* CGA/EGA/VGA colour text memory */

/* BIOS data area offsets in BDA_SEGMENT. */
PC_CONST(uint16_t, BDA_VIDEO_MODE, 0x49)      /* current BIOS video mode */
PC_CONST(uint16_t, BDA_SCREEN_COLUMNS, 0x4A)  /* text columns (word; the low byte is used) */
PC_CONST(uint16_t, BDA_CURSOR_PAGE0, 0x50)    /* column, then row, of display page 0 */
PC_CONST(uint16_t, BDA_CRT_MODE_SET, 0x65)    /* BIOS copy of the CGA mode control register */
PC_CONST(uint16_t, BDA_SCREEN_LAST_ROW, 0x84) /* EGA/VGA: text rows minus one */

/* BIOS video modes. */
PC_CONST(uint8_t, BIOS_MODE_CGA_LAST_TEXT, 3)    /* modes 0-3: the CGA's 40- and 80-column text */
PC_CONST(uint8_t, BIOS_MODE_COLOUR_TEXT80, 3)    /* 80x25 colour text */
PC_CONST(uint8_t, BIOS_MODE_MONO_TEXT, 7)        /* 80x25 monochrome text, memory at B000h */
PC_CONST(uint8_t, BIOS_MODE_LAST_STANDARD, 0x13) /* modes above are the card's own (SVGA) */

/* Display memory. */
PC_CONST(uint16_t, TEXT_MEMORY_BYTES, 0x8000) /* each of B000h-B7FFh and B800h-BFFFh */

/* Control characters of the text the program writes. */
PC_CONST(char, LINE_FEED, 0x0A)       /* down one row, same column */
PC_CONST(char, CARRIAGE_RETURN, 0x0D) /* back to the left column */
PC_CONST(char, BLANK, 0x20)           /* what a cleared cell holds */

/* I/O ports. */
PC_CONST(uint16_t, MDA_STATUS_PORT, 0x3BA)         /* MDA/Hercules CRT status */
PC_CONST(uint8_t, HERCULES_STATUS_VSYNC, 0x80)     /* bit 7: vertical sync, Hercules only */
PC_CONST(uint16_t, CGA_MODE_CONTROL_PORT, 0x3D8)   /* CGA mode control register, write-only */
PC_CONST(uint8_t, CGA_MODE_BLINK, 0x20)            /* ... bit 5: attribute bit 7 blinks */
PC_CONST(uint8_t, CGA_MODE_TEXT80_INTENSITY, 0x09) /* ... 80-column text, video on, no blink */
PC_CONST(uint16_t, CGA_STATUS_PORT, 0x3DA)         /* CGA status register */
PC_CONST(uint8_t, CGA_STATUS_RETRACE, 0x01)        /* bit 0: a retrace, nothing is drawn */
PC_CONST(uint16_t, VGA_GC_INDEX_PORT, 0x3CE)       /* VGA graphics controller index, readable */
PC_CONST(uint16_t, VGA_GC_DATA_PORT, 0x3CF)        /* ... the register it selects */
PC_CONST(uint8_t, VGA_GC_MISC, 0x06)               /* ... index: miscellaneous register */
PC_CONST(uint8_t, VGA_GC_MISC_GRAPHICS, 0x01)      /* ... bit 0: graphics, not text */

/* Interrupts. */
PC_CONST(uint8_t, VIDEO_INTERRUPT, 0x10)     /* the video BIOS */
PC_CONST(uint8_t, DOS_INTERRUPT, 0x21)       /* DOS's functions */
PC_CONST(uint8_t, MULTIPLEX_INTERRUPT, 0x2D) /* the alternate multiplex interrupt (AMIS) */

/* Video BIOS, int 10h: AH, or AX where the subfunction is part of the request. */
PC_CONST(uint8_t, VIDEO_SET_MODE, 0x00)           /* AH: set mode AL */
PC_CONST(uint8_t, VIDEO_MODE_NO_CLEAR, 0x80)      /* ... AL bit 7: keep the display memory */
PC_CONST(uint8_t, VIDEO_SET_CURSOR, 0x02)         /* AH: cursor of page BH to row DH, column DL */
PC_CONST(uint8_t, VIDEO_GET_CURSOR, 0x03)         /* AH: cursor of page BH in DH, DL */
PC_CONST(uint8_t, VIDEO_SET_PALETTE, 0x10)        /* AH: palette and attribute functions */
PC_CONST(uint8_t, VIDEO_BLINK_OR_INTENSITY, 0x03) /* AL: bit 7 blinks (BL=1) or not (BL=0) */
PC_CONST(uint8_t, VIDEO_INTENSITY, 0x00)          /* BL for VIDEO_BLINK_OR_INTENSITY */
PC_CONST(uint8_t, VIDEO_BLINK, 0x01)              /* ... BL: attribute bit 7 blinks */
PC_CONST(uint8_t, VIDEO_CHARGEN, 0x11)            /* AH: character generator functions */
PC_CONST(uint8_t, CHARGEN_LOAD_LAST, 0x04)        /* ... AL 00h-04h: a text font into the mode */
PC_CONST(uint8_t, CHARGEN_RECALCULATE, 0x10)      /* ... AL bit 4: and the rows recalculated */
PC_CONST(uint16_t, VIDEO_EGA_INFO, 0x1200)        /* AX with BL=EGA_INFO: EGA information */
PC_CONST(uint8_t, EGA_INFO, 0x10)                 /* ... BL, changed on return when answered */
PC_CONST(uint16_t, VIDEO_DISPLAY_COMBINATION, 0x1A00) /* AX: display combination code in BL */
PC_CONST(uint8_t, DCC_SUPPORTED, 0x1A)                /* ... AL on return when supported */
PC_CONST(uint16_t, VIDEO_3270_CONFIG, 0x3000)         /* AX: a 3270 PC returns its table in CX:DX */
PC_CONST(uint16_t, VESA_SET_MODE, 0x4F02)             /* AX: VESA BIOS extensions: set mode BX */

/* The alternate multiplex interrupt (AMIS), int 2Dh, AH = a program's multiplex number: AL, the
   function, and AL on return. */
PC_CONST(uint8_t, AMIS_INSTALL_CHECK, 0x00)    /* AL: installation check */
PC_CONST(uint8_t, AMIS_INSTALLED, 0xFF)        /* ... answer: CX version, DX:DI signature */
PC_CONST(uint8_t, AMIS_SIGNATURE_BYTES, 16)    /* ... manufacturer and product, 8 bytes each */
PC_CONST(uint8_t, AMIS_UNINSTALL, 0x02)        /* AL: uninstall */
PC_CONST(uint8_t, AMIS_UNINSTALL_FAILED, 0x01) /* ... answer: refused, nothing changed */
PC_CONST(uint8_t, AMIS_UNINSTALLED, 0xFF)      /* ... answer: unhooked and freed */
PC_CONST(uint8_t, AMIS_REMOVE_YOURSELF, 0x03)  /* ... answer: the caller unlinks it, frees BX */
PC_CONST(uint8_t, AMIS_DISABLED, 0x04)         /* ... the same, once it has disabled itself */
PC_CONST(uint8_t, AMIS_NOT_NOW, 0x05)          /* ... answer: not safe now, try again later */
PC_CONST(uint8_t, AMIS_HOOKED, 0x04)           /* AL: the hooked interrupts' list in DX:BX */
PC_CONST(uint8_t, AMIS_HOOK_BYTES, 3)          /* ... each entry: interrupt, handler offset */
PC_CONST(uint8_t, AMIS_NOT_SUPPORTED, 0x00)    /* AL on return for any other function */

/* The interrupt sharing protocol's header, which AMIS asks at each handler a resident program
   installs so that others can walk a chain and unlink themselves: offsets of its fields. */
PC_CONST(uint8_t, ISP_ENTRY_JUMP, 0)   /* a short jump to the handler */
PC_CONST(uint8_t, ISP_PREVIOUS, 2)     /* the previous handler: offset, segment */
PC_CONST(uint8_t, ISP_SIGNATURE_AT, 6) /* ISP_SIGNATURE */
PC_CONST(uint8_t, ISP_FLAGS, 8)        /* 80h on the first handler of a hardware IRQ */
PC_CONST(uint8_t, ISP_RESET_JUMP, 9)   /* a short jump to the hardware reset routine */
PC_CONST(uint8_t, ISP_RESERVED_AT, 11) /* ISP_RESERVED zero bytes */
PC_CONST(uint8_t, ISP_RESERVED, 7)
PC_CONST(uint8_t, ISP_HEADER_BYTES, 18)   /* the handler's code follows */
PC_CONST(uint16_t, ISP_SIGNATURE, 0x424B) /* "KB" */
PC_CONST(uint8_t, JMP_SHORT, 0xEB)        /* the opcode of both jumps */

/* DOS, int 21h: AH, or AX where the subfunction is part of the request. */
PC_CONST(uint8_t, DOS_PRINT_STRING, 0x09)      /* AH: write the $-terminated string at DS:DX */
PC_CONST(uint8_t, DOS_WRITE, 0x40)             /* AH: write CX bytes from DS:DX to handle BX */
PC_CONST(uint16_t, DOS_IOCTL_GET_INFO, 0x4400) /* AX: device information of handle BX in DX */
PC_CONST(uint8_t, IOCTL_IS_DEVICE, 0x80)       /* ... DX bit 7: a character device, not a file */
PC_CONST(uint8_t, DOS_SET_VECTOR, 0x25)        /* AH: interrupt vector AL to DS:DX */
PC_CONST(uint8_t, DOS_KEEP, 0x31)              /* AH: end with status AL, keeping DX paragraphs */
PC_CONST(uint8_t, DOS_CLOSE, 0x3E)             /* AH: close handle BX */
PC_CONST(uint8_t, DOS_GET_VECTOR, 0x35)        /* AH: interrupt vector AL in ES:BX */
PC_CONST(uint8_t, DOS_FREE, 0x49)              /* AH: free the memory block ES */
PC_CONST(uint8_t, DOS_SET_DTA, 0x1A)           /* AH: the disk transfer area to DS:DX */
PC_CONST(uint8_t, DOS_EXIT, 0x4C)              /* AH: end the process with status AL */
PC_CONST(uint16_t, STDOUT_HANDLE, 1)           /* standard output */

/* Program segment prefix, at offset 0 of a .COM's segment. */
PC_CONST(uint16_t, PSP_BLOCK_END, 0x02)    /* first paragraph past the program's block */
PC_CONST(uint16_t, MCB_SIZE, 3)            /* in the paragraph before a block: its paragraphs */
PC_CONST(uint16_t, PSP_PARENT, 0x16)       /* the parent's PSP segment */
PC_CONST(uint16_t, PSP_HANDLES, 0x18)      /* the handle table: a file table entry a handle */
PC_CONST(uint8_t, PSP_HANDLE_COUNT, 20)    /* ... handles 0-19, FFh where closed */
PC_CONST(uint16_t, PSP_ENVIRONMENT, 0x2C)  /* segment of the environment block, 0 when none */
PC_CONST(uint16_t, PSP_COMMAND_TAIL, 0x80) /* command tail: its length, the text, a CR */
PC_CONST(uint16_t, PSP_TAIL_BYTES, 0x80)   /* ... to the PSP's end, at 0100h */

/* The program's standard output holds this many bytes: a whole message, so that on a device
   each message is one DOS write; on a file longer text goes out in pieces of this size. The
   simulated PC holds as much. */
PC_CONST(uint16_t, STDOUT_BUFFER_SIZE, 128)

#endif
