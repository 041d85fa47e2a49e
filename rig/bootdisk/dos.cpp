// The boot disk's little DOS: what BRIGHTBG.COM, BRIGHTKP.COM and KEEPCHK.COM call of int 21h,
// served as DOS serves it, over the files the disk carries and the memory behind the loader.
//
// Memory is one MCB chain from ARENA_FIRST up to the files (memory.cpp). A program gets its
// environment block and then the largest free block, as DOS gives a .COM; it ends with its
// blocks freed, or stays resident in the size it asks for. Handles 1 and 2 are kept for the
// report (and shown where they are the console); the one file a program may create goes to the
// report too.
//
// The C++ runs on the stack of the process that started the running program (its EXEC call's,
// or the loader's), which loader_start.S switches to on each call.
#include "rig/bootdisk/dos.hpp"

#include "rig/bootdisk/memory.hpp"
#include "rig/programs/dos_interface.h"
#include "rig/programs/far_memory.hpp"

// The caller's registers, as loader_start.S's int21_handler pushes them: PUSHAL, then ES and DS,
// then the caller's stack. dos_service() changes them to what the call returns.
struct dos_frame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint16_t es, ds;
  uint32_t caller_esp;
  uint16_t caller_ss;
};

extern "C" {
// rig/bootdisk/loader_start.S
void int20_handler();
void int21_handler();
void multiplex_iret();
void bios_teletype(uint8_t c);              // past the int 10h recorder, as DOS's console
void run_child(uint16_t psp, uint16_t sp);  // returns once the child has ended
[[noreturn]] void child_ended();            // back to the run_child() of the running child
extern uint8_t dos_carry;                   // set: the call fails, with carry

void dos_service(dos_frame* f);
}

capture stdout_capture, stderr_capture;
bool stdout_console;

const uint8_t DOS_TERMINATE_INT = 0x20;

// The first MCB: clear of the loader, whose code and data end below 1000h:0000h.
const uint16_t ARENA_FIRST = 0x1000;

// Files.
static const disk_file* disk_files;
static uint8_t file_count;
static uint16_t file_segment;
static uint32_t file_start[DISK_FILES_MAX];  // byte offsets from file_segment:0000h

// Processes.
static uint16_t current_psp;   // 0 before the first program
static uint16_t child_status;  // termination type and status of the last child to end

// Handles, through each program's handle table in its PSP, as DOS keeps it: a file table entry a
// handle, copied from the parent on EXEC. The entries: the console, AUX and PRN, and the one file
// a program may create, which only its creator reads back.
const uint8_t ENTRY_CLOSED = 0xFF;
const uint8_t ENTRY_AUX = 0;
const uint8_t ENTRY_CONSOLE = 1;
const uint8_t ENTRY_PRN = 2;
const uint8_t ENTRY_FILE = 3;
// Handles 0-4, standard input, output and error, AUX and PRN; the rest closed.
const uint8_t FIRST_HANDLES[] = {ENTRY_CONSOLE, ENTRY_CONSOLE, ENTRY_CONSOLE, ENTRY_AUX, ENTRY_PRN};
static bool file_open;
static uint16_t file_creator;  // the PSP of the program that created the file

static uint8_t handle_entry(uint16_t handle) {
  return handle < PSP_HANDLE_COUNT ? peek_far_byte(current_psp, PSP_HANDLES + handle)
                                   : ENTRY_CLOSED;
}

// IOCTL device information in DX: the console (bit 7 a device, bits 0/1 standard input and
// output, bit 4 special, bit 6 no end of file yet), or a file on drive A: that was written to.
const uint16_t INFO_CONSOLE = 0x80D3;
const uint16_t INFO_FILE = 0x0000;
const uint8_t STRING_END = '$';

static void set_word(uint32_t& reg, uint16_t value) { reg = (reg & 0xFFFF0000u) | value; }

static void fail(dos_frame* f, uint16_t error) {
  set_word(f->eax, error);
  dos_carry = 1;
}

static void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES, offset);
  poke_far(IVT_SEGMENT, number * VECTOR_BYTES + 2, segment);
}

// Files.

static uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// The file that the path at segment:offset names, by its last part; DISK_FILES_MAX where none.
const uint16_t PATH_MAX = 128;
static uint8_t find_file(uint16_t segment, uint16_t offset) {
  uint16_t name = offset, end = offset;
  for (; end - offset < PATH_MAX && peek_far_byte(segment, end); ++end) {
    const uint8_t c = peek_far_byte(segment, end);
    if (c == '\\' || c == '/' || c == ':') name = end + 1;
  }
  for (uint8_t i = 0; i < file_count; ++i) {
    uint8_t k = 0;
    while (name + k < end && k < FILE_NAME_BYTES &&
           upper(peek_far_byte(segment, name + k)) == static_cast<uint8_t>(disk_files[i].name[k]))
      ++k;
    if (name + k == end && (k == FILE_NAME_BYTES || !disk_files[i].name[k])) return i;
  }
  return DISK_FILES_MAX;
}

static uint8_t file_byte_at(uint8_t index, uint16_t i) {
  const uint32_t at = file_start[index] + i;
  return peek_far_byte(file_segment + (at >> 4), at & 0xF);
}

// Handles.

static void emit(uint16_t handle, uint8_t c) {
  capture& kept = handle == STDERR_HANDLE ? stderr_capture : stdout_capture;
  if (kept.count < CAPTURE_MAX) kept.bytes[kept.count] = c;
  ++kept.count;
  if (handle == STDERR_HANDLE || stdout_console) bios_teletype(c);
}

// Bytes written to standard output and error are kept as handles 1 and 2 received them; to the
// file, they go to the report; to AUX and PRN, nowhere.
static void write(dos_frame* f, uint16_t handle, uint16_t count) {
  const uint8_t entry = handle_entry(handle);
  if (entry == ENTRY_CLOSED) return fail(f, ERROR_INVALID_HANDLE);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t c = peek_far_byte(f->ds, static_cast<uint16_t>(f->edx) + i);
    if (entry == ENTRY_FILE)
      file_byte(c);
    else if (handle == STDOUT_HANDLE || handle == STDERR_HANDLE)
      emit(handle, c);
  }
  set_word(f->eax, count);  // every byte written
}

static void device_information(dos_frame* f, uint16_t handle) {
  const uint8_t entry = handle_entry(handle);
  if (entry == ENTRY_CLOSED)
    fail(f, ERROR_INVALID_HANDLE);
  else
    set_word(f->edx, entry == ENTRY_FILE || (handle == STDOUT_HANDLE && !stdout_console)
                         ? INFO_FILE
                         : INFO_CONSOLE);
}

static void create(dos_frame* f) {
  uint16_t handle = 0;
  while (handle < PSP_HANDLE_COUNT && handle_entry(handle) != ENTRY_CLOSED) ++handle;
  if (file_open || handle == PSP_HANDLE_COUNT) return fail(f, ERROR_TOO_MANY_OPEN_FILES);
  poke_far_byte(current_psp, PSP_HANDLES + handle, ENTRY_FILE);
  file_open = true;
  file_creator = current_psp;
  set_word(f->eax, handle);
}

// Closes an open handle of the running program; closing the file it created ends the report.
static void close_handle(uint16_t handle) {
  const uint8_t entry = handle_entry(handle);
  poke_far_byte(current_psp, PSP_HANDLES + handle, ENTRY_CLOSED);
  if (entry == ENTRY_FILE && current_psp == file_creator) {
    file_open = false;
    file_closed();
  }
}

static void close(dos_frame* f, uint16_t handle) {
  if (handle_entry(handle) == ENTRY_CLOSED) return fail(f, ERROR_INVALID_HANDLE);
  close_handle(handle);
}

// Processes.

struct far_pointer {
  uint16_t offset, segment;
};

// EXEC's parameter block: the environment to copy (0: the parent's), the command tail and the
// two FCBs.
struct exec_parameters {
  uint16_t environment;
  far_pointer tail, fcb1, fcb2;
};

const char DRIVE_PREFIX[] = "A:\\";
// The owner of a program's blocks until its PSP is there: DOS's own, as DOS marks its blocks.
const uint16_t OWNER_LOADING = 8;
const uint16_t ENVIRONMENT_MAX = 0x7FFF;  // bytes of strings copied at most

// A new environment block for the program of file `index`: the strings of `source` (none where
// it is 0), then the count word 1 and the program's path, as DOS 3 and later write it.
static memory_answer make_environment(uint16_t source, uint8_t index) {
  uint16_t strings = 0;
  if (source)
    while (strings < ENVIRONMENT_MAX &&
           (peek_far_byte(source, strings) || (strings && peek_far_byte(source, strings - 1))))
      ++strings;
  ++strings;  // the NUL that ends the list
  uint16_t name_length = 0;
  while (name_length < FILE_NAME_BYTES && disk_files[index].name[name_length]) ++name_length;
  const uint16_t bytes = strings + 2 + sizeof DRIVE_PREFIX - 1 + name_length + 1;
  const memory_answer env =
      memory_allocate((bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES, OWNER_LOADING);
  if (env.error) return env;
  for (uint16_t i = 0; i < strings; ++i)
    poke_far_byte(env.value, i, source ? peek_far_byte(source, i) : 0);
  uint16_t at = strings;
  poke_far(env.value, at, 1);
  at += 2;
  for (const char* p = DRIVE_PREFIX; *p; ++p) poke_far_byte(env.value, at++, *p);
  for (uint16_t i = 0; i < name_length; ++i)
    poke_far_byte(env.value, at++, disk_files[index].name[i]);
  poke_far_byte(env.value, at, 0);
  return env;
}

static void copy_far(uint16_t to_segment, uint16_t to, far_pointer from, uint16_t bytes) {
  for (uint16_t i = 0; i < bytes; ++i)
    poke_far_byte(to_segment, to + i, peek_far_byte(from.segment, from.offset + i));
}

const uint16_t INT20_CODE = 0x20CD;
const uint16_t TAIL_TEXT_MAX = PSP_TAIL_BYTES - 2;  // the tail's length byte, its text and the CR
const uint16_t STACK_LEAST = 0x100;  // bytes of stack a .COM gets at least, as DOS asks
const uint16_t SEGMENT_PARAGRAPHS = 0x1000;

// EXEC: loads the program of file `index` as DOS loads a .COM and runs it until it ends.
// Returns 0, or DOS's error code.
static uint16_t exec(uint8_t index, const exec_parameters& p) {
  const uint16_t parent = current_psp;
  const uint16_t parent_env = parent ? peek_far(parent, PSP_ENVIRONMENT) : 0;
  const memory_answer env = make_environment(p.environment ? p.environment : parent_env, index);
  if (env.error) return env.error;
  const uint16_t need =
      (PSP_BYTES + disk_files[index].size + STACK_LEAST + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
  const uint16_t most = memory_allocate(UINT16_MAX, 0).value;
  if (most < need) {
    memory_free(env.value);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  const uint16_t psp = memory_allocate(most, OWNER_LOADING).value;
  poke_far(env.value - 1, MCB_OWNER, psp);
  poke_far(psp - 1, MCB_OWNER, psp);
  for (uint16_t i = 0; i < MCB_NAME_LENGTH; ++i) {
    const char c = disk_files[index].name[i];
    poke_far_byte(psp - 1, MCB_NAME + i, c == '.' ? 0 : c);
    if (c == '.' || !c) {
      for (; i < MCB_NAME_LENGTH; ++i) poke_far_byte(psp - 1, MCB_NAME + i, 0);
      break;
    }
  }

  for (uint16_t i = 0; i < PSP_BYTES; i += 2) poke_far(psp, i, 0);
  poke_far(psp, PSP_INT20, INT20_CODE);
  poke_far(psp, PSP_BLOCK_END, psp + most);
  poke_far(psp, PSP_PARENT, parent ? parent : psp);
  poke_far(psp, PSP_ENVIRONMENT, env.value);
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i)
    poke_far_byte(psp, PSP_HANDLES + i,
                  parent                     ? peek_far_byte(parent, PSP_HANDLES + i)
                  : i < sizeof FIRST_HANDLES ? FIRST_HANDLES[i]
                                             : ENTRY_CLOSED);
  if (p.fcb1.segment) copy_far(psp, PSP_FCB1, p.fcb1, FCB_BYTES);
  if (p.fcb2.segment) copy_far(psp, PSP_FCB2, p.fcb2, FCB_BYTES);
  uint16_t tail = peek_far_byte(p.tail.segment, p.tail.offset);
  if (tail > TAIL_TEXT_MAX) tail = TAIL_TEXT_MAX;
  copy_far(psp, PSP_COMMAND_TAIL, p.tail, tail + 1);
  poke_far_byte(psp, PSP_TAIL + tail, '\r');
  for (uint16_t i = 0; i < disk_files[index].size; ++i)
    poke_far_byte(psp, PSP_BYTES + i, file_byte_at(index, i));

  // SP at the top of the segment, or of the block where that is smaller; 0 wraps to FFFEh once
  // the zero word is pushed.
  const uint16_t sp = most >= SEGMENT_PARAGRAPHS ? 0 : most * PARAGRAPH_BYTES;
  current_psp = psp;
  run_child(psp, sp);
  current_psp = parent;
  return 0;
}

// The running program ends: with its handles closed and its blocks freed, or kept resident with
// both as it left them.
[[noreturn]] static void terminate(uint8_t type, uint8_t status) {
  child_status = type << 8 | status;
  if (type == TERMINATED_NORMALLY) {
    for (uint8_t h = 0; h < PSP_HANDLE_COUNT; ++h)
      if (handle_entry(h) != ENTRY_CLOSED) close_handle(h);
    memory_free_owned(current_psp);
  }
  child_ended();
}

void dos_service(dos_frame* f) {
  dos_carry = 0;
  const uint16_t ax = f->eax, bx = f->ebx, cx = f->ecx, dx = f->edx;
  const uint8_t al = ax;
  switch (ax >> 8) {
    case DOS_PRINT_STRING: {
      uint8_t c;
      for (uint16_t i = dx; (c = peek_far_byte(f->ds, i)) != STRING_END; ++i)
        emit(STDOUT_HANDLE, c);
      set_word(f->eax, (ax & 0xFF00) | STRING_END);  // AL = '$', as DOS leaves it
      return;
    }
    case DOS_WRITE:
      return write(f, bx, cx);
    case DOS_IOCTL_GET_INFO >> 8:
      if (al == (DOS_IOCTL_GET_INFO & 0xFF)) return device_information(f, bx);
      break;
    case DOS_EXIT:
      terminate(TERMINATED_NORMALLY, al);
    case DOS_KEEP:
      memory_keep(current_psp, dx);
      terminate(TERMINATED_RESIDENT, al);
    case DOS_GET_VECTOR:
      set_word(f->ebx, peek_far(IVT_SEGMENT, al * VECTOR_BYTES));
      f->es = peek_far(IVT_SEGMENT, al * VECTOR_BYTES + 2);
      return;
    case DOS_SET_VECTOR:
      return set_vector(al, f->ds, dx);
    case DOS_ALLOCATE: {
      const memory_answer a = memory_allocate(bx, current_psp);
      if (!a.error) return set_word(f->eax, a.value);
      if (a.error == ERROR_NOT_ENOUGH_MEMORY) set_word(f->ebx, a.value);
      return fail(f, a.error);
    }
    case DOS_FREE:
      if (const uint16_t error = memory_free(f->es)) fail(f, error);
      return;
    case DOS_RESIZE: {
      const memory_answer a = memory_resize(f->es, bx);
      if (!a.error) return;
      if (a.error == ERROR_NOT_ENOUGH_MEMORY) set_word(f->ebx, a.value);
      return fail(f, a.error);
    }
    case DOS_EXEC_LOAD_RUN >> 8: {
      if (al != (DOS_EXEC_LOAD_RUN & 0xFF)) break;
      const uint8_t index = find_file(f->ds, dx);
      if (index == DISK_FILES_MAX) return fail(f, ERROR_FILE_NOT_FOUND);
      exec_parameters p;
      uint16_t* words = reinterpret_cast<uint16_t*>(&p);
      for (uint16_t i = 0; i < uint16_t{sizeof p / 2}; ++i) words[i] = peek_far(f->es, bx + 2 * i);
      if (const uint16_t error = exec(index, p)) fail(f, error);
      return;
    }
    case DOS_CHILD_STATUS:
      set_word(f->eax, child_status);
      child_status = 0;  // DOS answers once
      return;
    case DOS_LIST_OF_LISTS:
      f->es = 0;
      return set_word(f->ebx, near(&dos_lists[1]));
    case DOS_CREATE:
      return create(f);
    case DOS_CLOSE:
      return close(f, bx);
    case DOS_RENAME:
      return;  // the file went to the report as it was written
  }
  fail(f, ERROR_INVALID_FUNCTION);
}

void dos_start(const disk_file* files, uint8_t count, uint16_t segment, uint16_t arena_end) {
  disk_files = files;
  file_count = count < DISK_FILES_MAX ? count : DISK_FILES_MAX;
  file_segment = segment;
  uint32_t at = 0;
  for (uint8_t i = 0; i < file_count; ++i) {
    file_start[i] = at;
    at += files[i].size;
  }
  memory_start(ARENA_FIRST, arena_end);
  set_vector(DOS_TERMINATE_INT, 0, reinterpret_cast<uintptr_t>(int20_handler));
  set_vector(DOS_INTERRUPT, 0, reinterpret_cast<uintptr_t>(int21_handler));
  set_vector(MULTIPLEX_INTERRUPT, 0, reinterpret_cast<uintptr_t>(multiplex_iret));
}

uint16_t dos_run(uint8_t index, const uint8_t* tail) {
  const exec_parameters p = {0, {near(tail), 0}, {0, 0}, {0, 0}};
  child_status = 0;
  exec(index, p);
  return child_status;
}
