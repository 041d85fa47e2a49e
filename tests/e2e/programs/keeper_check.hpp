// KEEPCHK.COM's parts (tests/e2e/programs/keeper_check.cpp): its command line, the records each
// step keeps until the report is written, and what its records (keeper_check_records.cpp), its DOS
// helpers (keeper_check_dos.cpp) supply; its report is keeper_check_report.hpp.
#pragma once

#include <stdint.h>

#include "rig/programs/dos_program.hpp"
#include "rig/programs/dos_test.hpp"
#include "tests/e2e/programs/resident_test.h"

extern "C" {
// tests/e2e/programs/keeper_check_start.S
uint16_t int10_depth(uint16_t ax);
void int10_registers(uint16_t ax, uint32_t* out);
void later_hook_install();
void later_hook_remove();
void looped_install();
void looped_remove();
void sti_shim_install();
void sti_shim_remove();
extern volatile uint8_t sti_shim_on, shim_nest, shim_remove, shim_remove_mux, shim_removal;
extern volatile uint16_t shim_blink_sp, shim_nested, shim_keeper_segment, depth_caller_sp;
void busy_timer();
extern volatile uint32_t busy_previous;
extern volatile uint16_t busy_keeper_segment, busy_count_at, busy_ticks, busy_landings;
extern const uint8_t other_begin[], other_end[];
extern const uint8_t other_int10[], other_int2d[];  // their headers
extern const uint8_t other_mux;
extern const uint16_t other_calls, other_block;
[[noreturn]] void check_main();
}

const uint16_t MCB_CHAIN_LIMIT = 64;  // blocks reported; a longer chain is a broken one here

enum arg : uint8_t {
  ARG_HOLD,
  ARG_RESIDENT_BASE,
  ARG_END_VIDEO_BIOS,
  ARG_END_CGA,
  ARG_CALLS_IN_FLIGHT,
  ARG_COUNT
};
extern uint16_t args[ARG_COUNT];

struct mcb_record {
  uint16_t segment, owner, size;
  char name[MCB_NAME_LENGTH + 1];
};

struct memory_record {
  uint16_t free;  // the largest free block, after DOS has merged free neighbours
  uint16_t count;
  mcb_record blocks[MCB_CHAIN_LIMIT];
};

struct vectors_record {
  uint32_t int10, int2d;
};

struct exec_record {
  uint16_t error, status;  // DOS's EXEC error; termination type in AH, exit status in AL
};

// What a step's call is to the keeper: the program's own request for blinking, a call after
// which the keeper leaves the display alone, or one of its triggers.
// Also the keeper's own runs that switch: suspended by /B (blinking at once), a mode set while it
// is suspended, and made active again (bright at once).
enum step_kind : uint8_t {
  STEP_BLINK,
  STEP_NONE,
  STEP_MODE_SET,
  STEP_VESA,
  STEP_FONT,
  STEP_SUSPEND,
  STEP_SUSPENDED,
  STEP_RESUME
};
const char* const STEP_KIND_NAMES[] = {"blink", "none",    "mode",      "vesa",
                                       "font",  "suspend", "suspended", "resume"};

// The adapter's blink state after a call: the attribute controller's mode register (bit 3) and
// the BIOS's copy of the CGA register (bit 5).
struct step_record {
  uint16_t ax, bx, back;  // back: AX as the call returned it
  step_kind kind;
  uint8_t mode, ac, crt;
};

// How many bytes of the image differ from the copy, and the offset of the first.
struct image_record {
  uint16_t count, first;
};

struct busy_record {
  uint16_t ticks, landings, ivt;
  bool memory;
  uint16_t clock;  // the BIOS clock's ticks meanwhile, which it counts on its int 8
};

struct amis_answer {
  uint16_t ax, bx, cx, dx, di;
};

const uint16_t MUX_COUNT = 256;  // also what mux_of() answers where none is found

// A program's hooks, from its AMIS list: the interrupt and the handler's offset in `segment`,
// the multiplex interrupt last.
const uint8_t HOOKS_MAX = 8;
struct hook_list {
  uint16_t segment;
  uint8_t count;
  uint8_t number[HOOKS_MAX];
  uint16_t offset[HOOKS_MAX];
};

// A generic AMIS remover, for the program in `segment`: its multiplex number and its hooks
// first, then function 02h, completed as its answer asks (03h, or 04h once it has disabled itself:
// unlink it and free the block in BX). The return address in DX:BX is none: the keeper returns from
// the call.
struct removal_record {
  uint8_t answer, hooks, unlinked;
  uint16_t block, freed;
  bool done;  // removed: by the program itself, or by the remover as the answer asked
};

// The second resident program (keeper_check_start.S), copied into a block of its own at the
// bottom of the largest free one, above the keeper, with its own multiplex number; the vectors it
// takes are recorded in its headers. Its segment: its code's offsets are those of this image.
struct other_program {
  uint16_t block, segment, mux;
};

struct other_record {
  uint16_t calls;         // of the OTHER_PROBES calls made, those it saw
  bool answers;           // its installation check answers, pointing at its segment
  uint32_t int10, int2d;  // the previous handlers in its headers
};

// The interrupt-sharing header of a hook, as the keeper's AMIS list names it, judged field by
// field against the image [image_start(), image_end()) and the vector before the install.
enum header_fault : uint8_t {
  FAULT_ENTRY = 1,      // the entry jump is no short jump to code inside the image past the header
  FAULT_PREVIOUS = 2,   // the previous handler is not the vector before the install
  FAULT_SIGNATURE = 4,  // no ISP_SIGNATURE
  FAULT_FLAGS = 8,      // not 0: the keeper is no hardware interrupt's first handler
  FAULT_RESET = 16,     // the reset jump is no short jump to a far return inside the image
  FAULT_RESERVED = 32,  // the reserved bytes are not all zero
};
const char* const FAULT_NAMES[] = {"entry", "previous", "signature", "flags", "reset", "reserved"};
const uint8_t FAULT_KINDS = sizeof FAULT_NAMES / sizeof FAULT_NAMES[0];

struct header_record {
  uint8_t number;
  uint16_t offset, entry, reset;  // entry, reset: where the jumps land
  uint8_t faults;
};

// The adapter the check runs on: an EGA-class BIOS, a VGA (keeper_check.cpp).
extern bool ega_bios, vga;
// The BIOS data area and the vectors as a step began (keeper_check.cpp).
extern uint8_t bda_copy[BDA_BYTES];
extern uint8_t ivt_copy[IVT_BYTES];

// keeper_check_records.cpp
void take_memory(memory_record& r);
uint32_t vector(uint8_t number);
vectors_record take_vectors();
uint16_t ivt_changes();
bool same_memory(const memory_record& a, const memory_record& b);
uint16_t image_start();
uint16_t image_end();
uint16_t image_bytes();
void take_image(uint16_t segment);
image_record image_changes(uint16_t segment);
bool in_image(uint16_t offset);
uint16_t short_jump_target(uint16_t segment, uint16_t offset);
header_record judge_header(uint16_t segment, uint8_t number, uint16_t offset, uint32_t previous);

// keeper_check_dos.cpp
const char ANY_FILE[] = "*.*";  // a pattern for dos_find_first
const uint8_t DOS_FIND_FIRST = 0x4E;

exec_record run_keeper(const uint8_t* tail);
uint32_t far_pointer(uint16_t segment, uint16_t offset);
void set_vector(uint8_t number, uint32_t handler);
uint16_t own_segment();
uint16_t dos_block(uint8_t function, uint16_t block, uint16_t bx = 0);
uint16_t dos_free(uint16_t block);
// int 21h AH=4Eh: the first file matching `pattern`, into the disk transfer area, wherever DOS
// has it; DOS's error, or 0.
uint16_t dos_find_first(const char* pattern);
void pit_divisor(uint16_t divisor);
void busy_timer_install(uint16_t keeper_segment);
void busy_timer_remove();
amis_answer amis(uint8_t mux, uint8_t function, uint16_t bx = 0);
bool installed_on(uint16_t mux);
uint16_t mux_of(uint16_t segment);
uint16_t free_mux();
hook_list hooks_of(uint8_t mux);
bool unlink(uint8_t number, uint16_t segment, uint16_t offset);
uint8_t unlink_all(const hook_list& hooks);
removal_record remove_generic(uint16_t segment);
other_program other_install();
uint16_t other_calls_seen(const other_program& o);
other_record probe_other(const other_program& o);
