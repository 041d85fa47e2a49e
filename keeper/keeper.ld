/* BRIGHTKP.COM: a jump at 100h, the resident part, then everything that is freed when the
   program goes resident (startup, run, detection, standard output, their data and stack). The
   resident part is linked to run at RESIDENT_BASE, inside the PSP, where keeper_hook copies it
   before it hooks anything: the PSP's second half (the default FCBs and the command tail, read
   by then) is of no use to DOS once the program is resident, so the copy saves its paragraphs.
   Where the resident part runs overlaps the jump at 100h, which is dead by then: the link takes
   --no-check-sections for that (cmake/dos.cmake), and the emulator cases prove the image. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
RESIDENT_BASE = 0x5C;   /* the PSP's first default FCB, the first byte DOS has no use for */
/* The hook's own stack: the switch's worst use of it, and a reserve for the interrupt handlers
   that land on it while the switch runs with interrupts on. KEEPCHK.COM's "ownstack" measures
   the use on every emulator (tests/e2e/programs/keeper_check.cpp); the switch alone, with interrupts
   kept off through it, peaks in the video BIOS's blink service: below the BIOS's own pushes lie
   the caller's SS:ESP, the flags for the caller, EAX, EDX, keeper_reapply's return address, and
   video_call's BX and the BIOS call's flags and far return. On a CGA it peaks in bda_peek and
   bda_poke, called by the switch below its saved EBX. KEEPER_SWITCH_MEASURED is the most of those
   measures, the LGPL VGA BIOS's blink service (Bochs) being the deepest BIOS among them.
   KEEPER_BIOS_MARGIN is for a real EGA or VGA BIOS, which no emulator runs: one that saves every
   general and segment register at its entry (PUSHA, DS and ES) and dispatches through a near
   call uses that much more than the LGPL BIOS pushes. A control build sets the size itself
   with --defsym=KEEPER_STACK_OVERRIDE=N. */
KEEPER_SWITCH_MEASURED = 38;
KEEPER_SWITCH_OWN = 6 + 2 + 4 + 4 + 4 + 2 + 2 + 4;  /* the keeper's, below the BIOS's pushes */
KEEPER_BIOS_MARGIN = (8 * 2 + 2 + 2 + 2) - (KEEPER_SWITCH_MEASURED - KEEPER_SWITCH_OWN);
KEEPER_SWITCH_DEPTH = KEEPER_SWITCH_MEASURED + KEEPER_BIOS_MARGIN;
KEEPER_INTERRUPT_RESERVE = 192;
PROVIDE(KEEPER_STACK_OVERRIDE = KEEPER_SWITCH_DEPTH + KEEPER_INTERRUPT_RESERVE);
KEEPER_STACK_SIZE = KEEPER_STACK_OVERRIDE;
SECTIONS
{
  . = 0x100;
  .entry : { KEEP(*(.text.entry)) }
  __resident_load = .;
  /* The hooks (keeper/resident.S), then the C++ they call and the switch with the platform
     routines beneath it, then their data. They must be all that the resident code reaches, and
     the code after the hooks may change no register that the int 10h hook does not keep:
     tests/keeper/check_resident.py proves both from the link. */
  .resident RESIDENT_BASE : AT(__resident_load) {
    KEEP(*(.resident))
    __resident_hooks_end = .;
    *(.text.keeper_reapply .text.*switch_to_intensity*)
    *(.text.*cga_text_mode* .text.*cga_mode_control_value* .text.*bios_graphics_mode*)
    *(.text.bda_peek .text.bda_poke .text.port_write)
    __resident_code_end = .;
    *(.resident.switch)
    *(.rodata.*switch_to_intensity* .data.*switch_to_intensity* .bss.*switch_to_intensity*)
  }
  __resident_size = SIZEOF(.resident);
  __resident_shift = __resident_load - ADDR(.resident);  /* from where it runs to the image */
  /* The hook's own stack lies past the resident part, over what was the image's start: it is
     used only once the program is resident. */
  keeper_stack_top = ALIGN(ADDR(.resident) + SIZEOF(.resident), 4) + KEEPER_STACK_SIZE;
  __resident_end = ALIGN(keeper_stack_top, 16);
  __resident_paragraphs = __resident_end / 16;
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
