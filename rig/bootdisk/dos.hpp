// The little DOS of the boot disk (dos.cpp, with its entry and process switch in
// loader_start.S): the files of the disk, memory blocks in an MCB chain, EXEC with the child's
// status, staying resident, interrupt vectors, handles 1 and 2 kept for the report, and one file
// written at a time, which goes to the report.
#pragma once

#include <stdint.h>

#include "rig/bootdisk/disk.h"

// A file of the disk, read into memory behind the loader: its name as EXEC finds it (8.3, upper
// case, NUL-padded) and its bytes. A disk carries DISK_FILES_MAX at most (disk.h).
struct __attribute__((packed)) disk_file {
  char name[FILE_NAME_BYTES];
  uint16_t size;
};

// What the program wrote to handles 1 and 2: a count, then the first CAPTURE_MAX bytes.
const uint16_t CAPTURE_MAX = 1024;
struct capture {
  uint16_t count;
  uint8_t bytes[CAPTURE_MAX];
};
extern capture stdout_capture, stderr_capture;
extern bool stdout_console;  // handle 1 is the console, not a file

// Starts DOS: the files (count of them at `files`, their bytes from segment `file_segment` on,
// one after another), all memory from the first MCB up to `arena_end` free, and the vectors of
// int 20h, int 21h and the multiplex interrupt.
void dos_start(const disk_file* files, uint8_t count, uint16_t file_segment, uint16_t arena_end);

// Runs file `index` as the first program, with the command tail at `tail` (length, text, CR),
// until it ends; returns its termination type (AH) and exit status (AL).
uint16_t dos_run(uint8_t index, const uint8_t* tail);

// The loader's side: a byte the program wrote to its file, and the file closed.
void file_byte(uint8_t c);
void file_closed();
