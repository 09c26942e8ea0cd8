// Code page 437, the character set of the PC's text screen, and Unicode.
// Every byte 0-255 has a glyph on the PC screen: the control range shows
// symbols (smileys, card suits, arrows), 0x7F a house, the upper half
// accented letters, Greek letters, and the line and block drawing set.
// NUL shows as a blank.
#pragma once

#include <cstdint>

namespace host {

// The Unicode character a screen byte shows as (NUL: a blank).
char32_t cp437_to_unicode(uint8_t byte);

// The screen byte for a typed Unicode character: ASCII 0x20-0x7E as
// itself, the upper half (0x80-0xFF) by its glyph.  Returns -1 for a
// character outside code page 437 and for the control-range symbols, which
// are never keyboard characters.
int unicode_to_cp437(char32_t character);

}  // namespace host
