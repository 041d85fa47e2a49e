// The compile-time packer of the sample lines: packs a table of lines into one byte stream over
// a dictionary of shared pieces, in the form run/sample_decoder.hpp describes, and checks that the
// program's decoder expands it back to the table. None of it is in the program's image.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "run/sample_decoder.hpp"

namespace sample_pack {

constexpr size_t length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// How many leading characters of `text` spell all of `piece`, or 0 when it does not start so.
constexpr size_t match(const char* text, const char* piece) {
  size_t n = 0;
  for (; piece[n]; ++n)
    if (text[n] != piece[n]) return 0;
  return n;
}

const size_t MAX_TEXT = 80;    // characters of one text
const size_t MAX_GROUPS = 4;   // groups of lines
const size_t MAX_BYTES = 512;  // of the packed form

// A packed stream in a buffer larger than any sample table needs; `size` bytes are used.
struct draft {
  uint8_t bytes[MAX_BYTES] = {};
  size_t size = 0;
  size_t dictionary = 0;                // bytes of the dictionary at the start
  size_t group_start[MAX_GROUPS] = {};  // where each group's first line is
  size_t longest = 0;                   // characters of the longest text
  size_t fewest_uses = 0;               // codes that name the least used piece or a tail of it
};

// Appends `text` in the fewest codes: each position is either a character or the code of the
// piece tail that matches there, chosen by a shortest-path search from the end.
template <size_t PIECES>
constexpr void pack_text(draft& d, const char* text, const char* const (&pieces)[PIECES],
                         const size_t (&piece_start)[PIECES], size_t (&uses)[PIECES]) {
  size_t n = length(text);
  size_t cost[MAX_TEXT + 1] = {};  // codes needed for text[i..]
  size_t step[MAX_TEXT] = {};      // characters the best first code at i covers
  size_t code[MAX_TEXT] = {};
  for (size_t i = n; i-- > 0;) {
    cost[i] = cost[i + 1] + 1;
    step[i] = 1;
    code[i] = static_cast<uint8_t>(text[i]);
    for (size_t p = 0; p < PIECES; ++p) {
      for (size_t tail = 0; pieces[p][tail]; ++tail) {
        size_t covered = match(text + i, pieces[p] + tail);
        if (covered > 1 && cost[i + covered] + 1 < cost[i]) {
          cost[i] = cost[i + covered] + 1;
          step[i] = covered;
          code[i] = PIECE_CODE + piece_start[p] + tail;
        }
      }
    }
  }
  for (size_t i = 0; i < n; i += step[i]) d.bytes[d.size++] = static_cast<uint8_t>(code[i]);
  d.bytes[d.size++] = 0;
  for (size_t i = 0; i < n; i += step[i])
    for (size_t p = 0; p < PIECES; ++p)
      if (code[i] >= PIECE_CODE + piece_start[p] &&
          code[i] < PIECE_CODE + piece_start[p] + length(pieces[p]))
        ++uses[p];
}

// Packs `lines` (each with .attr, .clear_first and .text), `group_size` lines to a group, over
// the dictionary `pieces`.
template <typename Line, size_t LINES, size_t PIECES>
constexpr draft pack(const Line (&lines)[LINES], size_t group_size,
                     const char* const (&pieces)[PIECES]) {
  draft d;
  size_t piece_start[PIECES] = {};
  size_t uses[PIECES] = {};
  for (size_t p = 0; p < PIECES; ++p) {
    piece_start[p] = d.size;
    for (const char* c = pieces[p]; *c; ++c) d.bytes[d.size++] = *c;
    d.bytes[d.size - 1] |= PIECE_LAST;
  }
  d.dictionary = d.size;
  for (size_t i = 0; i < LINES; ++i) {
    if (i % group_size == 0) {
      if (i) d.bytes[d.size++] = GROUP_END;
      d.group_start[i / group_size] = d.size;
    }
    d.bytes[d.size++] = lines[i].attr;
    if (lines[i].clear_first) d.bytes[d.size++] = CLEAR_CODE;
    pack_text(d, lines[i].text, pieces, piece_start, uses);
    if (length(lines[i].text) > d.longest) d.longest = length(lines[i].text);
  }
  d.bytes[d.size++] = GROUP_END;
  d.fewest_uses = uses[0];
  for (size_t use : uses)
    if (use < d.fewest_uses) d.fewest_uses = use;
  return d;
}

// The used bytes of a draft, in an array of their own.
template <size_t N>
struct stream {
  uint8_t bytes[N];
};

template <size_t N>
constexpr stream<N> trim(const draft& d) {
  stream<N> s{};
  for (size_t i = 0; i < N; ++i) s.bytes[i] = d.bytes[i];
  return s;
}

// Whether the codes at `in` expand without leaving the stream or the text buffer: each piece
// code names a place in the dictionary, whose last character closes a piece, and the text comes
// to at most MAX_TEXT characters.
constexpr bool expands_safely(const draft& d, const uint8_t* packed, const uint8_t* in) {
  if (d.dictionary > 0 && !(packed[d.dictionary - 1] & PIECE_LAST)) return false;
  size_t n = 0;
  for (; *in; ++in) {
    if (*in < PIECE_CODE) {
      ++n;
      continue;
    }
    size_t at = *in - PIECE_CODE;
    if (at >= d.dictionary) return false;
    do ++n;
    while (!(packed[at++] & PIECE_LAST));
  }
  return n <= MAX_TEXT;
}

// True when walking each group of `packed` from its start, as the program does, gives back
// exactly that group's lines of the table: attribute, clearing and text.
template <typename Line, size_t LINES>
constexpr bool round_trips(const Line (&lines)[LINES], size_t group_size, const draft& d,
                           const uint8_t* packed) {
  for (size_t g = 0; g * group_size < LINES; ++g) {
    const uint8_t* in = packed + d.group_start[g];
    for (size_t i = g * group_size; i < (g + 1) * group_size; ++i) {
      if (*in == GROUP_END || *in++ != lines[i].attr) return false;
      bool clear = *in == CLEAR_CODE;
      if (clear != lines[i].clear_first) return false;
      if (clear) ++in;
      if (!expands_safely(d, packed, in)) return false;
      char text[MAX_TEXT + 1] = {};
      in = expand_text(packed, in, text);
      size_t n = length(lines[i].text);
      if (match(text, lines[i].text) != n || text[n]) return false;
    }
    if (*in != GROUP_END) return false;
  }
  return true;
}

}  // namespace sample_pack
