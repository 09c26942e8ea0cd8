// Price text: a price written in a storage type's form, and the reading of
// price text as the user types it.
//
//   12.5 as 'F' is "12 1/2", 0.09375 is "3/32", 0 is "" (empty);
//   12.5 as 'D' is "12.50"; 1.99999 as '4' is "2.0000"; 12.99 as 'I' is "12".
//
// parse_price reads a whole number, a decimal ("12.345"), or a whole number
// and a fraction of an odd numerator over a power of two up to 32
// ("12 1/2", "3/4"); commas are ignored ("1,250").  Its error codes:
//   1 "Invalid character present."
//   2 "Integer portion of transaction too large."   (fraction, whole > 9999)
//   4 "Fraction portion of transaction is an invalid entry."
// On an error the message is centred on the message line (row 24) in the
// input colours and the price is 0.  Reading is bounded by the text and
// never fails on any input.
#pragma once

#include <cstdint>

namespace vrn {

// A buffer that holds every price text ("-65535 31/32", "4294967295").
inline constexpr int kPriceTextSize = 16;

inline constexpr int16_t kPriceInvalidCharacter = 1;
inline constexpr int16_t kPriceWholeTooLarge = 2;
inline constexpr int16_t kPriceBadFraction = 4;

// The message of a parse_price error code, or "" for 0 and unknown codes.
const char* price_error_message(int16_t error);

// Writes v as text in the type into `buffer` (kPriceTextSize bytes) and
// returns it.  A code other than 'F', 'I', 'D', '4' writes the whole part.
char* price_text(double v, char type, char* buffer);

// Reads the text; stores the error code (0 none, 1, 2 or 4) in *error
// when error is not null, and returns the price (0 on an error).
double parse_price(const char* text, int16_t* error);

// parse_price without the message line: the same value and code, nothing
// drawn (for the reconciliation checks and tools).
double read_price_text(const char* text, int16_t* error);

}  // namespace vrn
