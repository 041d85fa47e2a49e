/* The boot disk: its geometry, a 1.44 MB diskette, how the loader reads it, and the files it
   carries, for the loader's assembly and C++, its DOS and, generated from here, bootdisk.py
   (rig/shared.py). loader.ld repeats the first cylinder's end as a number, which a linker
   script cannot take from a header. */
#ifndef RIG_BOOTDISK_DISK_H
#define RIG_BOOTDISK_DISK_H

#include "platform/pc.h"

PC_CONST(uint16_t, SECTOR_BYTES, 512)
PC_CONST(uint8_t, SECTORS_PER_TRACK, 18)
PC_CONST(uint8_t, HEADS, 2)
PC_CONST(uint8_t, CYLINDERS, 80)
PC_CONST(uint16_t, BOOT_ORIGIN, 0x7C00) /* where the BIOS loads the boot sector */

/* The video BIOS's teletype, which the loader writes its messages with (and which the rig tells
   apart among the calls a run makes). */
PC_CONST(uint8_t, VIDEO_TELETYPE, 0x0E) /* int 10h AH: write AL at the cursor and move it on */

/* Reading the disk through the BIOS. */
PC_CONST(uint8_t, DISK_RESET, 0x00) /* int 13h AH: reset the drive DL */
PC_CONST(uint8_t, DISK_READ, 0x02)  /* int 13h AH: read AL sectors from CH, CL, DH to ES:BX */
PC_CONST(uint8_t, READ_TRIES, 3)    /* a floppy read may fail while the motor spins up */

/* The files a disk carries, read to FILE_SEGMENT, where DOS's memory ends; they must end below
   FILE_SEGMENT_END, the lowest extended BIOS data area of the BIOSes here. */
PC_CONST(uint8_t, DISK_FILES_MAX, 2)
PC_CONST(uint8_t, FILE_NAME_BYTES, 13) /* 8.3, upper case, NUL-padded */
PC_CONST(uint16_t, FILE_SEGMENT, 0x9000)
PC_CONST(uint16_t, FILE_SEGMENT_END, 0x9FC0)

/* The emulator's end. */
PC_CONST(uint16_t, QEMU_EXIT_PORT, 0xF4) /* QEMU isa-debug-exit at iobase F4h */

#endif
