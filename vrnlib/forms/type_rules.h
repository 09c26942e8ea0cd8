// The acceptance rule of each field type: which printable keys a field
// takes at which position, with upper-casing where the type asks for it.
//
//   A (and unknown letters)  every printable character
//   B   letters and digits, upper case          C   one of the allowed codes, upper case
//   D   digit by digit through check_date_key    E, U  every printable, upper case
//   I, R  digits                                  M   digits, a leading "-", one "."
//   N   digits and a leading "-"                  T   ticker symbols (see accept_ticker_char)
// Type P fields pass the type letter of the position instead of P.
#pragma once

#include <cstdint>

namespace vrn {

// Character classes of the field editor (ASCII).
bool is_letter(int c);
bool is_digit_char(int c);
// Any printable character other than a letter, a digit or the blank.
bool is_punctuation_char(int c);
bool is_printable_char(int c);

// Offers the printable `*key` typed at `position` to the rule of
// `type_letter`; `text` is the current work buffer (date corrections
// rewrite it in place, never making it longer).  May turn the key to upper
// case, in *key and *echo alike.  Returns 0 accept, 1 refuse, 2 accept
// after correcting the text.
int16_t accept_char(int16_t position, uint16_t* key, uint16_t* echo, uint16_t type_letter,
                    const char* allowed_codes, char* text);

}  // namespace vrn
