// Packs a table of sample lines into one byte stream over a dictionary of shared pieces, at
// compile time, and expands a text of it again at run time.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The packed form is one array:
//   the dictionary: each piece's characters, the last with PIECE_LAST added;
//   then each group of lines, closed by GROUP_END; each line is its attribute, CLEAR_CODE if
//   the rest of the row is blanked first, and its text in codes up to a NUL.
// A text code below PIECE_CODE is that character; PIECE_CODE + n stands for the string at
// offset n of the stream, up to the character marked PIECE_LAST. Any tail of a piece is thus a
// piece as well. Text characters and piece characters are 7-bit.
const uint8_t PIECE_CODE = 0x80;
const uint8_t PIECE_LAST = 0x80;
const uint8_t CLEAR_CODE = 0x01;
const uint8_t GROUP_END = 0x00;  // where an attribute would be: no line is black on black

// Expands the codes at `in` up to their NUL into `out` with a NUL, and returns the position
// behind the codes' NUL. `stream` is the start of the packed form. Each pointer steps in a
// statement of its own after its access: so written, gcc keeps each pointer in one register
// instead of copying it around the step.
constexpr const uint8_t* expand_text(const uint8_t* stream, const uint8_t* in, char* out) {
  for (;;) {
    uint8_t c = *in;
    ++in;
    if (c >= PIECE_CODE) {
      for (const uint8_t* piece = stream + (c - PIECE_CODE);; ++piece) {
        uint8_t character = *piece;
        *out = character & ~PIECE_LAST;
        ++out;
        if (character & PIECE_LAST) break;
      }
      continue;
    }
    *out = c;  // a character, or the NUL that ends the text
    if (c == 0) return in;
    ++out;
  }
}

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
