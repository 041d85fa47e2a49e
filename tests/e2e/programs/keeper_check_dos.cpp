// KEEPCHK.COM's DOS helpers: running the keeper, vectors and memory blocks, the file search, the
// busy timer, AMIS, the generic remover and the second resident program.
#include "tests/e2e/programs/keeper_check.hpp"

const char KEEPER_PATH[] = "BRIGHTKP.COM";

exec_record run_keeper(const uint8_t* tail) {
  exec_record r;
  r.error = dos_exec(KEEPER_PATH, tail);
  r.status = dos(DOS_CHILD_STATUS << 8);
  return r;
}

// Interrupt vectors, written with interrupts off, as DOS writes them.

uint32_t far_pointer(uint16_t segment, uint16_t offset) {
  return static_cast<uint32_t>(segment) << 16 | offset;
}

void set_vector(uint8_t number, uint32_t handler) {
  asm volatile("cli" : : : "memory");
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES, handler);
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES + 2, handler >> 16);
  asm volatile("sti" : : : "memory");
}

uint16_t own_segment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// A DOS call on the memory block `block` (ES), with BX: 0, or DOS's error.
uint16_t dos_block(uint8_t function, uint16_t block, uint16_t bx) {
  uint16_t ax = function << 8;
  asm volatile(
      "pushw %%es\n\tmovw %w[block], %%es\n\tint %[dos]\n\tpopw %%es\n\tjc 1f\n\txorw %%ax, "
      "%%ax\n1:"
      : "+a"(ax), "+b"(bx)
      : [block] "r"(block), [dos] "i"(DOS_INTERRUPT)
      : "cc", "memory");
  return ax;
}

uint16_t dos_free(uint16_t block) { return dos_block(DOS_FREE, block); }

uint16_t dos_find_first(const char* pattern) {
  uint16_t ax = DOS_FIND_FIRST << 8;
  asm volatile("int %[dos]\n\tjc 1f\n\txorw %%ax, %%ax\n1:"
               : "+a"(ax)
               : "c"(0), "d"(pattern), [dos] "i"(DOS_INTERRUPT)
               : "cc", "memory");
  return ax;
}

// The busy timer (keeper_check_start.S), on int 8 with the PIT made fast while the mode sets run.

void pit_divisor(uint16_t divisor) {
  port_write(PIT_COMMAND_PORT, PIT_CHANNEL0_SQUARE);
  port_write(PIT_CHANNEL0_PORT, divisor & 0xFF);
  port_write(PIT_CHANNEL0_PORT, divisor >> 8);
}

void busy_timer_install(uint16_t keeper_segment) {
  busy_keeper_segment = keeper_segment;
  busy_count_at = args[ARG_CALLS_IN_FLIGHT];
  busy_previous = vector(TIMER_INTERRUPT);
  set_vector(TIMER_INTERRUPT, far_pointer(own_segment(), reinterpret_cast<uintptr_t>(busy_timer)));
  pit_divisor(BUSY_TIMER_DIVISOR);
}

void busy_timer_remove() {
  pit_divisor(PIT_BIOS_DIVISOR);
  set_vector(TIMER_INTERRUPT, busy_previous);
}

// AMIS, on the multiplex interrupt.

amis_answer amis(uint8_t mux, uint8_t function, uint16_t bx) {
  uint16_t ax = mux << 8 | function, cx = 0, dx = 0, di = 0;
  asm volatile("pushw %%bp\n\tint %[vector]\n\tpopw %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(di)
               : [vector] "i"(MULTIPLEX_INTERRUPT)
               : "cc", "memory", "si");
  return {ax, bx, cx, dx, di};
}

bool installed_on(uint16_t mux) {
  return static_cast<uint8_t>(amis(mux, AMIS_INSTALL_CHECK).ax) == AMIS_INSTALLED;
}

// The multiplex number of the program in `segment`, whose installation check points there.
uint16_t mux_of(uint16_t segment) {
  for (uint16_t mux = 0; mux < MUX_COUNT; ++mux)
    if (installed_on(mux) && amis(mux, AMIS_INSTALL_CHECK).dx == segment) return mux;
  return MUX_COUNT;
}

uint16_t free_mux() {
  for (uint16_t mux = 0; mux < MUX_COUNT; ++mux)
    if (!installed_on(mux)) return mux;
  return MUX_COUNT;
}

hook_list hooks_of(uint8_t mux) {
  hook_list l{};
  const amis_answer a = amis(mux, AMIS_HOOKED);
  if (static_cast<uint8_t>(a.ax) != AMIS_HOOKED) return l;
  l.segment = a.dx;
  while (l.count < HOOKS_MAX) {
    const uint16_t at = a.bx + l.count * AMIS_HOOK_BYTES;
    l.number[l.count] = peek_far_byte(a.dx, at);
    l.offset[l.count] = peek_far(a.dx, at + 1);
    if (l.number[l.count++] == MULTIPLEX_INTERRUPT) break;
  }
  return l;
}

// Takes the handler whose header is at segment:offset out of interrupt `number`'s chain: from
// the vector where it points there, else from the previous-handler field of the header above it,
// found by walking the headers down from the vector. False where a handler on the way has none.
const uint8_t CHAIN_MAX = 16;

bool unlink(uint8_t number, uint16_t segment, uint16_t offset) {
  const uint32_t handler = far_pointer(segment, offset);
  const uint32_t below = peek_far_dword(segment, offset + ISP_PREVIOUS);
  uint32_t at = vector(number);
  if (at == handler) {
    set_vector(number, below);
    return true;
  }
  for (uint8_t i = 0; i < CHAIN_MAX; ++i) {
    if (peek_far(at >> 16, at + ISP_SIGNATURE_AT) != ISP_SIGNATURE) return false;
    const uint32_t next = peek_far_dword(at >> 16, at + ISP_PREVIOUS);
    if (next == handler) {
      poke_far_as<uint32_t>(at >> 16, at + ISP_PREVIOUS, below);
      return true;
    }
    at = next;
  }
  return false;
}

uint8_t unlink_all(const hook_list& hooks) {
  uint8_t unlinked = 0;
  for (uint8_t i = 0; i < hooks.count; ++i)
    unlinked += unlink(hooks.number[i], hooks.segment, hooks.offset[i]);
  return unlinked;
}

removal_record remove_generic(uint16_t segment) {
  removal_record r{};
  const uint16_t mux = mux_of(segment);
  if (mux == MUX_COUNT) return r;  // nothing there answers: nothing done
  const hook_list hooks = hooks_of(mux);
  r.hooks = hooks.count;
  const amis_answer a = amis(mux, AMIS_UNINSTALL);
  r.answer = a.ax;
  r.block = a.bx;
  if (r.answer == AMIS_REMOVE_YOURSELF || r.answer == AMIS_DISABLED) {
    r.unlinked = unlink_all(hooks);
    r.freed = dos_free(r.block);
    r.done = r.unlinked == r.hooks && !r.freed;
  }
  if (r.answer == AMIS_UNINSTALLED) r.done = true;
  return r;
}

const char OTHER_NAME[MCB_NAME_LENGTH + 1] = "SECOND";

other_program other_install() {
  other_program o;
  const uint16_t bytes = other_end - other_begin;
  o.block = dos(DOS_ALLOCATE << 8, dos_largest_free());
  dos_block(DOS_RESIZE, o.block, bytes / PARAGRAPH_BYTES);
  for (uint8_t i = 0; i < MCB_NAME_LENGTH; ++i)  // as DOS names a program's block
    poke_far_byte(o.block - 1, MCB_NAME + i, OTHER_NAME[i]);
  o.segment = o.block - near(other_begin) / PARAGRAPH_BYTES;
  for (uint16_t i = 0; i < bytes; ++i) poke_far_byte(o.block, i, other_begin[i]);
  o.mux = free_mux();
  poke_far_byte(o.segment, near(&other_mux), o.mux);
  poke_far(o.segment, near(&other_block), o.block);
  poke_far_as<uint32_t>(o.segment, near(other_int10) + ISP_PREVIOUS, vector(VIDEO_INTERRUPT));
  poke_far_as<uint32_t>(o.segment, near(other_int2d) + ISP_PREVIOUS, vector(MULTIPLEX_INTERRUPT));
  set_vector(VIDEO_INTERRUPT, far_pointer(o.segment, near(other_int10)));
  set_vector(MULTIPLEX_INTERRUPT, far_pointer(o.segment, near(other_int2d)));
  return o;
}

uint16_t other_calls_seen(const other_program& o) {
  return peek_far(o.segment, near(&other_calls));
}

// The checks that the second program works: int 10h calls that it counts, and its installation
// check, which must point at it.
const uint8_t OTHER_PROBES = 3;

other_record probe_other(const other_program& o) {
  const uint16_t before = other_calls_seen(o);
  for (uint8_t i = 0; i < OTHER_PROBES; ++i) int10(VIDEO_GET_CURSOR << 8);
  const amis_answer a = amis(o.mux, AMIS_INSTALL_CHECK);
  return {static_cast<uint16_t>(other_calls_seen(o) - before),
          static_cast<uint8_t>(a.ax) == AMIS_INSTALLED && a.dx == o.segment,
          peek_far_dword(o.segment, near(other_int10) + ISP_PREVIOUS),
          peek_far_dword(o.segment, near(other_int2d) + ISP_PREVIOUS)};
}
