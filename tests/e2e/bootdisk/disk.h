/* The boot disk's geometry, a 1.44 MB diskette, for the loader's assembly and C++ and, read from
   here, for bootdisk.py (loader.ld repeats the first cylinder's end as a number, which a linker
   script cannot take from a header). */
#ifndef TESTS_E2E_BOOTDISK_DISK_H
#define TESTS_E2E_BOOTDISK_DISK_H

#ifdef __ASSEMBLER__
#define DISK_CONST(type, name, value) name = value
#else
#include <stdint.h>
#define DISK_CONST(type, name, value) constexpr type name = value;
#endif

DISK_CONST(uint16_t, SECTOR_BYTES, 512)
DISK_CONST(uint8_t, SECTORS_PER_TRACK, 18)
DISK_CONST(uint8_t, HEADS, 2)
DISK_CONST(uint8_t, CYLINDERS, 80)
DISK_CONST(uint16_t, BOOT_ORIGIN, 0x7C00) /* where the BIOS loads the boot sector */

#undef DISK_CONST
#endif
