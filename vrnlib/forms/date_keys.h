// Keystroke checking of date fields: a date text is three parts of two
// digits in the date order of Settings, joined by the delimiter (eight
// characters, delimiters at positions 2 and 5), and each digit is checked
// against the parts already typed, before it is put in.  Impossible
// combinations are refused; a few are corrected in the text instead
// (February days beyond 28 or 29, days 31 in short months, month 00).
//
// Two-digit years are read through the century window of the date
// conversions (00-69 are 2000-2069, 70-99 are 1970-1999), so the year 00
// can be typed and February 29 of 2000, 2004, ... is a real day.
//
// An order that is not a permutation of M, D and Y, or a delimiter that is
// not punctuation, is taken as the default month/day/year with "/".
#pragma once

#include <cstdint>

namespace vrn {

// The usable date order: the three order letters and the delimiter.
struct DateOrder {
  char letters[3];
  char delimiter;
};
DateOrder current_date_order();

// Checks `key` typed at `position` of the date text (before it is put in).
// Returns 0 accept, 1 refuse, 2 accept after correcting `text` in place;
// the text never grows.
int16_t check_date_key(uint16_t key, int16_t position, char* text);

// Where a finished date text falls short of a date: -1 when each of its
// three parts holds both its digits and together they name a calendar day
// (the year through the century window); otherwise the position to edit
// again: the first digit missing, else the first digit of the month, or of
// the day, that no calendar has.  A date that is not whole is no date: it
// is never completed with zeros.
int16_t date_text_fault(const char* text);

// Writes the picture of an empty date field, e.g. MM/DD/YY, into `out`
// (9 bytes) and returns it.
char* build_date_picture(char* out);

}  // namespace vrn
