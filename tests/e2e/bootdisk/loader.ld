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
  /* The boot sector reads the 17 sectors behind it, up to here. */
  ASSERT(. <= 0xA000, "the loader and its case sector outgrow the first track")
  .bss 0xA000 (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  ASSERT(__bss_end <= 0xF000, "the loader's data outgrow segment 0")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
