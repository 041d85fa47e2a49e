/* BRIGHTKP.COM: a jump at 100h, then the resident part, then everything that is freed when the
   program goes resident (startup, run, detection, standard output, its data and stack). */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .entry : { KEEP(*(.text.entry)) }
  /* The hooks, the C++ they call and the switch with the platform routines beneath it, their
     data with them. Every section named here must be all the resident code reaches:
     tests/keeper/check_resident.py proves it from the relocations. */
  .resident : {
    KEEP(*(.resident))
    *(.text.keeper_acts .text.keeper_reapply .text.*switch_to_intensity*)
    *(.text.*cga_text_mode* .text.*cga_mode_control_value* .text.*bios_graphics_mode*)
    *(.text.bda_peek .text.bda_poke .text.port_write .text.video_bios)
    *(.rodata.*switch_to_intensity* .data.*switch_to_intensity* .bss.*switch_to_intensity*)
  }
  /* The hook's own stack lies past the resident image, over the start of the code that is
     freed: it is used only once the program is resident. */
  keeper_stack_top = ALIGN(ADDR(.resident) + SIZEOF(.resident), 4) + 256;
  __resident_end = ALIGN(keeper_stack_top, 16);
  __resident_paragraphs = __resident_end / 16;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
  __bss_start = ADDR(.bss);
  __bss_end = ADDR(.bss) + SIZEOF(.bss);
  __bss_size = SIZEOF(.bss);
  .stack (NOLOAD) : { KEEP(*(.stack)) }
  __memory_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
