// Byte-field access: every file format of the package is read and written
// through these, given a buffer and a byte offset into it.  All numbers are
// little-endian.  The caller guarantees offset + width <= buffer size
// (for put_text: offset + strlen(text)).
//
// Nothing here has undefined behaviour for any input value: 16- and 32-bit
// results wrap the way the 16-bit originals did, and reals that do not fit
// in 32 bits are stored by defined rules (see put_hundredths3).
#pragma once

#include <cstdint>

namespace vrn {

// The word at the offset, signed.
int16_t get_word(const uint8_t* buffer, int offset);
// The word, signed, minus 256 when its high byte is 0x80 or more; the
// inverse of put_word for negative values (D4 FF gives -300).  The result
// wraps to 16 bits for the words 8000h to 80FFh.
int16_t get_word_biased(const uint8_t* buffer, int offset);
// Low byte = v % 256, high byte = v / 256, both truncated toward zero.
// For 0 <= v <= 32767 the plain little-endian word; for -255 <= v <= -1
// the high byte is 0 (so -3 reads back as 253).
void put_word(uint8_t* buffer, int offset, int32_t v);
// A plain two's-complement little-endian word (v taken modulo 65536).
void put_word_le(uint8_t* buffer, int offset, int32_t v);
int32_t get_long(const uint8_t* buffer, int offset);
void put_long_le(uint8_t* buffer, int offset, int32_t v);
// Three bytes as an unsigned 24-bit number of hundredths.
float get_hundredths3(const uint8_t* buffer, int offset);
// Stores n = (x + 0.005) x 100 truncated toward zero to 32 bits, as its
// low three bytes.  A NaN stores 0; values beyond 32 bits wrap modulo 2^32.
void put_hundredths3(uint8_t* buffer, int offset, double x);
// Copies the text without its terminator.
void put_text(uint8_t* buffer, int offset, const char* text);
// Copies at most `width` bytes of the text, then NUL bytes up to `width`.
// A longer text is cut at the width, so it never runs into the next field.
void put_text_padded(uint8_t* buffer, int offset, const char* text, int width);
// Copies until a NUL or `maximum` bytes, then terminates `text`
// (which holds maximum + 1 bytes).
void get_text(const uint8_t* buffer, int offset, char* text, int maximum);

// Unsigned word, for page and record numbers.
uint16_t get_uword(const uint8_t* buffer, int offset);

}  // namespace vrn
