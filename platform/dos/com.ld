/* Flat .COM image: DOS loads it at offset 100h of one segment that code, data and stack share. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
  /* Outside the section, so that the size is a number and not an address. */
  __bss_start = ADDR(.bss);
  __bss_end = ADDR(.bss) + SIZEOF(.bss);
  __bss_size = SIZEOF(.bss);
  /* The least stack the startup accepts, below the top of the program's memory block. */
  .stack (NOLOAD) : { KEEP(*(.stack)) }
  __memory_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
