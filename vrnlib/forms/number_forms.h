// Numbers in form fields: reading a value text, the bounds of numeric
// fields (out-of-range entries are replaced by the bound, never refused),
// and the display forms: thousands separators for types N and M, right
// alignment for type R.  The stored value text always keeps the plain form.
#pragma once

#include <cstdint>

namespace vrn {

// Reads a decimal number: leading blanks skipped, an optional sign, digits
// with an optional decimal point; reading stops at the first other
// character.  An empty or absent text reads as 0.
double read_decimal(const char* text);

// Applies the bound texts (empty or absent: no bound) to the value text in
// its buffer of `value_size` bytes: above the maximum it becomes the
// maximum text, below the minimum the minimum text (a bound text longer
// than the buffer is cut to it).  Returns the resulting text's value.
double apply_bounds(const char* maximum, const char* minimum, char* value, uint16_t value_size);

// Rewrites the text (a buffer of at least `length` bytes) into its display
// form: `length` - 1 characters, the digits right-aligned with "," before
// every group of three whole digits, a leading "-" kept when there is room,
// leading zeros dropped (except for "0" and "0.00").  Digits that do not
// fit are lost from the left.
void group_thousands(char* text, uint16_t length);

// Writes the value (trailing blanks ignored) right-aligned into the first
// `width` cells of `display` (width + 1 bytes; terminated), blanks to its
// left.  Returns 0, or 1 when the value was longer and lost its leftmost
// characters.  `display` may be the value's own buffer.
int16_t right_align(char* display, const char* value, int16_t width);

}  // namespace vrn
