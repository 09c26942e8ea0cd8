// Byte-field access: every file format of the package is read and written
// through these, given a buffer and a byte offset into it.  All numbers are
// little-endian.  The caller guarantees offset + width <= buffer size.
#pragma once

#include <cstdint>

namespace vrn {

int16_t get_word(const uint8_t* buffer, int offset);
// The word, signed, minus 256 when its high byte is 0x80 or more.
int16_t get_word_biased(const uint8_t* buffer, int offset);
// Low byte = v % 256, high byte = v / 256, both truncated toward zero.
void put_word(uint8_t* buffer, int offset, int32_t v);
void put_word_le(uint8_t* buffer, int offset, int32_t v);
int32_t get_long(const uint8_t* buffer, int offset);
void put_long_le(uint8_t* buffer, int offset, int32_t v);
float get_hundredths3(const uint8_t* buffer, int offset);
void put_hundredths3(uint8_t* buffer, int offset, double x);
void put_text(uint8_t* buffer, int offset, const char* text);
void put_text_padded(uint8_t* buffer, int offset, const char* text, int width);
// Copies until a NUL or `maximum` bytes, then terminates `text`
// (which holds maximum + 1 bytes).
void get_text(const uint8_t* buffer, int offset, char* text, int maximum);

// Unsigned word, for page and record numbers.
uint16_t get_uword(const uint8_t* buffer, int offset);

}  // namespace vrn
