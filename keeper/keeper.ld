/* BRIGHTKP.COM: a jump at 100h, the resident part, then everything that is freed when the
   program goes resident (startup, run, detection, standard output, their data and stack). The
   resident part is linked to run at RESIDENT_BASE, inside the PSP, where keeper_hook copies it
   before it hooks anything: the PSP's second half (the default FCBs and the command tail, read
   by then) is of no use to DOS once the program is resident, so the copy saves its paragraphs.
   Where the resident part runs overlaps the jump at 100h, which is dead by then: the link takes
   --no-check-sections for that (cmake/dos.cmake), and the emulator cases prove the image. DOS
   may still write the disk transfer area, which EXEC set to the PSP's 80h: keeper_hook sets it
   back to the parent's before the program goes resident. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
RESIDENT_BASE = 0x5C;   /* the PSP's first default FCB, the first byte DOS has no use for */
SECTIONS
{
  . = 0x100;
  .entry : { KEEP(*(.text.entry)) }
  __resident_load = .;
  /* The hooks and their data (keeper/resident.S), the trigger table (keeper/triggers.cpp), then
     the adapters' paths, of which the install keeps one at keeper_switch_path. They must be all
     that the resident code reaches, each path must run wherever it stands, and every pattern
     here must match a section: keeper/check_resident.py proves it from the link, after each
     link of the keeper. */
  .resident RESIDENT_BASE : AT(__resident_load) {
    KEEP(*(.resident))
    __resident_hooks_end = .;
    KEEP(*(.resident.triggers))
    __resident_triggers_end = .;
    KEEP(*(.resident.path))
  }
  __resident_size = SIZEOF(.resident);
  __resident_shift = __resident_load - ADDR(.resident);  /* from where it runs to the image */
  /* What stays, PSP included, with either path in place. */
  __resident_cga_path_bytes = keeper_switch_cga_end - keeper_switch_cga;
  __resident_end_video_bios = keeper_switch_path + (keeper_switch_video_bios_end - keeper_switch_video_bios);
  __resident_end_cga = keeper_switch_path + __resident_cga_path_bytes;
  __resident_paragraphs_video_bios = ALIGN(__resident_end_video_bios, 16) / 16;
  __resident_paragraphs_cga = ALIGN(__resident_end_cga, 16) / 16;
  __resident_paragraphs = MAX(__resident_paragraphs_video_bios, __resident_paragraphs_cga);
  __resident_end = __resident_paragraphs * 16;
  __keeper_caller_depth = KEEPER_CALLER_DEPTH;  /* for tools/com-size (keeper/resident.S) */
  . = __resident_load + SIZEOF(.resident);
  /* Loaded where they run, after the resident part's load address moved the LMA away. */
  .text : AT(ADDR(.text)) { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : AT(ADDR(.rodata)) { *(.rodata .rodata.*) }
  .data : AT(ADDR(.data)) { *(.data .data.*) }
  .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
  __bss_start = ADDR(.bss);
  __bss_end = ADDR(.bss) + SIZEOF(.bss);
  __bss_size = SIZEOF(.bss);
  .stack (NOLOAD) : { KEEP(*(.stack)) }
  __memory_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
