// The packed form of the sample lines, and its run-time decoder: expand_text, which the program
// runs for each line. The compile-time packer that makes the form is run/sample_packer.hpp.
#pragma once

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
