// Packs a table of sample lines into one byte stream with a shared piece dictionary, at compile
// time, and expands a line of it again.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The packed form, one array:
//   the dictionary: each piece followed by a NUL;
//   then every line in table order: its attribute, its text in codes, a NUL.
// A text code below PIECE_CODE is the character itself; PIECE_CODE + n names the string at
// stream offset n, up to its NUL. Any tail of a piece is a piece too, so a text may use the end
// of a longer one.
const uint8_t PIECE_CODE = 0x80;

// Expands the codes at `in` up to their NUL into `out`, NUL-terminated, and returns the position
// behind that NUL. `stream` is the start of the packed form.
constexpr const uint8_t* expand_text(const uint8_t* stream, const uint8_t* in, char* out) {
  for (uint8_t c; (c = *in++) != 0;) {
    if (c < PIECE_CODE) {
      *out++ = c;
    } else {
      for (const uint8_t* piece = stream + (c - PIECE_CODE); *piece;) *out++ = *piece++;
    }
  }
  *out = 0;
  return in;
}

namespace sample_pack {

constexpr size_t length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The number of leading characters of `text` that equal all of `piece`, or 0.
constexpr size_t match(const char* text, const char* piece) {
  size_t n = 0;
  while (piece[n]) {
    if (text[n] != piece[n]) return 0;
    ++n;
  }
  return n;
}

// A packed stream with room for more than any sample table needs; `size` bytes are used.
struct draft {
  uint8_t bytes[1024] = {};
  size_t size = 0;
  size_t line_start[16] = {};  // where each line's attribute byte is
  size_t longest = 0;          // characters in the longest expanded text
};

// Packs `lines` (each with .attr and .text) over the dictionary `pieces`: at every position of a
// text the longest piece (or tail of one) that matches there is replaced by its code.
template <typename Line, size_t LINES, size_t PIECES>
constexpr draft pack(const Line (&lines)[LINES], const char* const (&pieces)[PIECES]) {
  draft d;
  size_t piece_start[PIECES] = {};
  for (size_t p = 0; p < PIECES; ++p) {
    piece_start[p] = d.size;
    for (const char* c = pieces[p]; *c; ++c) d.bytes[d.size++] = *c;
    d.bytes[d.size++] = 0;
  }
  for (size_t i = 0; i < LINES; ++i) {
    d.line_start[i] = d.size;
    d.bytes[d.size++] = lines[i].attr;
    const char* text = lines[i].text;
    if (length(text) > d.longest) d.longest = length(text);
    while (*text) {
      size_t best = 1;
      size_t code = static_cast<uint8_t>(*text);
      for (size_t p = 0; p < PIECES; ++p) {
        for (size_t tail = 0; pieces[p][tail]; ++tail) {
          size_t n = match(text, pieces[p] + tail);
          if (n > best) best = n, code = PIECE_CODE + piece_start[p] + tail;
        }
      }
      d.bytes[d.size++] = static_cast<uint8_t>(code);
      text += best;
    }
    d.bytes[d.size++] = 0;
  }
  return d;
}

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

// True when every line of `packed` expands to its text in `lines` with its attribute.
template <typename Line, size_t LINES>
constexpr bool round_trips(const Line (&lines)[LINES], const draft& d, const uint8_t* packed) {
  for (size_t i = 0; i < LINES; ++i) {
    const uint8_t* in = packed + d.line_start[i];
    if (*in != lines[i].attr) return false;
    char text[sizeof d.bytes] = {};
    expand_text(packed, in + 1, text);
    if (match(text, lines[i].text) != length(lines[i].text) || text[length(lines[i].text)])
      return false;
  }
  return true;
}

}  // namespace sample_pack
