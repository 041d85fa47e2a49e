/* The boot-disk loader as a flat image in segment 0: the boot sector at 7C00h, the loader
   behind it, then the case sector; the test appends the case's files to the image, which the
   loader reads in itself. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_boot)
SECTIONS
{
  . = 0x7C00;
  .boot : { KEEP(*(.text.boot)) . = 0x1FE; SHORT(0xAA55) }
  boot_end = .;
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .params ALIGN(512) : { KEEP(*(.params)) }
  files_start = .;
  /* The boot sector reads the rest of cylinder 0 behind it (disk.h: 2 heads of 18 sectors of
     512 bytes from 7C00h), up to here. */
  ASSERT(. <= 0xC400, "the loader and its case sector outgrow cylinder 0")
  .bss 0xC400 (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  ASSERT(__bss_end <= 0xF000, "the loader's data outgrow segment 0")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
