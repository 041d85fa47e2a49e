// KEEPCHK.COM's report: each record as a line of REPORT.TXT, for tests/e2e/keeper.py to parse.
// Included by keeper_check.cpp alone, which opens and closes the report: the report's buffer
// (rig/programs/dos_program.hpp) is one to a translation unit.
#pragma once

#include "tests/e2e/programs/keeper_check.hpp"

// The "repeat-bda" line (and "busy-bda"): the offsets of the BIOS data bytes that differ between
// `before` and `after`, for the runner to judge (the timer's and the diskette motor's change by
// themselves).
static void put_bda_changes(const char* label, const uint8_t* before, const uint8_t* after) {
  put_text(label);
  for (uint16_t i = 0; i < BDA_BYTES; ++i)
    if (before[i] != after[i]) {
      put(' ');
      put_hex(i, BYTE_DIGITS);
    }
  put('\n');
}

// Opens a report line of a kind the check writes once for each of its steps: "KIND LABEL".
static void put_kind(const char* kind, const char* label) {
  put_text(kind);
  put(' ');
  put_text(label);
}

static void put_exec(const char* label, const exec_record& r) {
  put_kind("exec", label);
  put_pair("error", r.error, DECIMAL);
  put_pair("status", r.status, WORD_DIGITS);
  put('\n');
}

static void put_vectors(const char* label, const vectors_record& v) {
  put_kind("vectors", label);
  put(' ');
  put_hex(v.int10 >> 16, WORD_DIGITS);
  put(':');
  put_hex(v.int10, WORD_DIGITS);
  put(' ');
  put_hex(v.int2d >> 16, WORD_DIGITS);
  put(':');
  put_hex(v.int2d, WORD_DIGITS);
  put('\n');
}

static void put_memory(const char* label, const memory_record& r) {
  put_kind("free", label);
  put(' ');
  put_hex(r.free, WORD_DIGITS);
  put('\n');
  for (uint16_t i = 0; i < r.count; ++i) {
    const mcb_record& b = r.blocks[i];
    put_kind("mcb", label);
    put(' ');
    put_hex(b.segment, WORD_DIGITS);
    put(' ');
    put_hex(b.owner, WORD_DIGITS);
    put(' ');
    put_hex(b.size, WORD_DIGITS);
    put(' ');
    put_text(b.name[0] ? b.name : "-");
    put('\n');
  }
}

static void put_step(const step_record& s) {
  put_text("step ");
  put_hex(s.ax, WORD_DIGITS);
  put(' ');
  put_hex(s.bx, WORD_DIGITS);
  put(' ');
  put_text(STEP_KIND_NAMES[s.kind]);
  put_pair("back", s.back, WORD_DIGITS);
  put_pair("mode", s.mode, BYTE_DIGITS);
  put_pair("ac", s.ac, BYTE_DIGITS);
  put_pair("crt", s.crt, BYTE_DIGITS);
  put('\n');
}

// "LABEL-image COUNT FIRST".
static void put_image(const char* label, const image_record& r) {
  put_text(label);
  put_text("-image ");
  put_decimal(r.count);
  put(' ');
  put_hex(r.first, WORD_DIGITS);
  put('\n');
}

static void put_header(const header_record& h) {
  put_text("isp ");
  put_hex(h.number, BYTE_DIGITS);
  put(' ');
  put_hex(h.offset, WORD_DIGITS);
  put_pair("entry", h.entry, WORD_DIGITS);
  put_pair("reset", h.reset, WORD_DIGITS);
  put_text(" faults");
  for (uint8_t i = 0; i < FAULT_KINDS; ++i)
    if (h.faults & (1 << i)) {
      put(' ');
      put_text(FAULT_NAMES[i]);
    }
  put('\n');
}

// "removal LABEL answer AL block BX hooks N unlinked N freed ERROR done 0/1 left 0/1", in hex.
static void put_removal(const char* label, const removal_record& r, bool left) {
  put_kind("removal", label);
  put_pair("answer", r.answer, BYTE_DIGITS);
  put_pair("block", r.block, WORD_DIGITS);
  put_pair("hooks", r.hooks, BYTE_DIGITS);
  put_pair("unlinked", r.unlinked, BYTE_DIGITS);
  put_pair("freed", r.freed, WORD_DIGITS);
  put_pair("done", r.done, BYTE_DIGITS);
  put_pair("left", left, BYTE_DIGITS);
  put('\n');
}

static void put_far(uint32_t p) {
  put(' ');
  put_hex(p >> 16, WORD_DIGITS);
  put(':');
  put_hex(p, WORD_DIGITS);
}

static void put_other(const char* label, const other_record& r) {
  put_kind("other", label);
  put_pair("calls", r.calls, DECIMAL);
  put_pair("answers", r.answers, DECIMAL);
  put_text(" previous");
  put_far(r.int10);
  put_far(r.int2d);
  put('\n');
}
