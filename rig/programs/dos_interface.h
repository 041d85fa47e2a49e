/* DOS as the emulator test programs meet it, for their assembly and C++ alike: the int 21h
   functions they call beyond the product's (platform/pc.h), which the boot-disk loader also
   serves, the memory control block and the program segment prefix. */
#ifndef RIG_PROGRAMS_DOS_INTERFACE_H
#define RIG_PROGRAMS_DOS_INTERFACE_H

#include "platform/pc.h"

/* int 21h. */
PC_CONST(uint8_t, DOS_CREATE, 0x3C)   /* AH: create file DS:DX, handle in AX */
PC_CONST(uint8_t, DOS_ALLOCATE, 0x48) /* AH: allocate BX paragraphs; the largest free in BX */
PC_CONST(uint8_t, DOS_RESIZE, 0x4A)   /* AH: resize memory block ES to BX paragraphs */
PC_CONST(uint16_t, DOS_EXEC_LOAD_RUN, 0x4B00) /* AX: run DS:DX with parameter block ES:BX */
PC_CONST(uint8_t, DOS_CHILD_STATUS, 0x4D)     /* AH: the last child's termination type and status */
PC_CONST(uint8_t, DOS_LIST_OF_LISTS, 0x52)    /* AH: DOS's internal lists at ES:BX */
PC_CONST(uint8_t, DOS_RENAME, 0x56)           /* AH: rename DS:DX to ES:DI */
PC_CONST(uint16_t, LIST_FIRST_MCB, 2)         /* the first MCB's segment, just before the lists */
PC_CONST(uint16_t, STDERR_HANDLE, 2)          /* handle 1, standard output, is platform/pc.h's */

/* DOS error codes, in AX with carry set. */
PC_CONST(uint16_t, ERROR_INVALID_FUNCTION, 1)
PC_CONST(uint16_t, ERROR_FILE_NOT_FOUND, 2)
PC_CONST(uint16_t, ERROR_TOO_MANY_OPEN_FILES, 4)
PC_CONST(uint16_t, ERROR_INVALID_HANDLE, 6)
PC_CONST(uint16_t, ERROR_MCB_DESTROYED, 7)
PC_CONST(uint16_t, ERROR_NOT_ENOUGH_MEMORY, 8)
PC_CONST(uint16_t, ERROR_INVALID_BLOCK, 9)

/* Termination types, in AH of int 21h AH=4Dh. */
PC_CONST(uint8_t, TERMINATED_NORMALLY, 0)
PC_CONST(uint8_t, TERMINATED_RESIDENT, 3)

/* A memory control block (MCB) is the paragraph before its block: type, owner's PSP (0 when
   free), size, and from MCB_NAME the owner's name, which DOS writes on EXEC. */
PC_CONST(uint16_t, PARAGRAPH_BYTES, 16) /* DOS allocates memory in paragraphs */
PC_CONST(uint16_t, MCB_HEADER_BYTES, PARAGRAPH_BYTES)
PC_CONST(uint16_t, MCB_TYPE, 0)  /* 'M', or 'Z' for the last block */
PC_CONST(uint16_t, MCB_OWNER, 1) /* the owner's PSP, 0 when free */
/* MCB_SIZE (platform/pc.h): paragraphs in the block, header not counted */
PC_CONST(uint16_t, MCB_NAME, 8)
PC_CONST(uint16_t, MCB_NAME_LENGTH, 8) /* NUL-padded */
PC_CONST(uint8_t, MCB_MIDDLE, 'M')
PC_CONST(uint8_t, MCB_LAST, 'Z')

/* The program segment prefix, beyond the offsets the product reads (platform/pc.h). */
PC_CONST(uint16_t, PSP_INT20, 0x00)  /* int 20h, for a .COM's near return to 0 */
/* PSP_PARENT (platform/pc.h): the parent's PSP */
PC_CONST(uint16_t, PSP_FCB1, 0x5C)   /* the two default FCBs */
PC_CONST(uint16_t, PSP_FCB2, 0x6C)
PC_CONST(uint16_t, FCB_BYTES, 16)                  /* what EXEC copies of each */
PC_CONST(uint16_t, PSP_TAIL, PSP_COMMAND_TAIL + 1) /* the command tail's text */
PC_CONST(uint16_t, PSP_BYTES, 0x100)               /* a .COM's image follows at offset 100h */

#endif
