// Day numbers and date text.  A DayNumber is a signed 16-bit count of
// days, 1980-01-01 = 1 (the Julian Day Number minus 2444239), reaching
// from 1890-04-13 (-32768) to 2069-09-16 (32767); its remainder modulo 7
// (made non-negative) is the weekday, 0 Monday to 6 Sunday.
//
// Date text follows the date order and delimiter of Settings, read at
// every call: the three letters M, D, Y in the user's order and then the
// delimiter ('/' or '.'), e.g. "MDY/".  Text as produced is three
// two-digit fields joined by the delimiter, the year modulo 100.
//
// Two-digit years use a century window: 0-69 are 2000-2069, 70-99 are
// 1970-1999; 100-1899 get 1900 added; four-digit years stand as they are.
// Nothing stored depends on the window: files hold day numbers.
//
// None of these functions fails on any text; all arithmetic wraps in 32
// bits as the formulas ask, without undefined behaviour.
#pragma once

#include <cstdint>

namespace vrn {

using DayNumber = int16_t;

// Weekday of a day number: 0 Monday .. 6 Sunday.
int16_t weekday_of_day(int32_t day);

// The window applied to a year as typed or read.
int32_t windowed_year(int32_t year);

// The day number of a calendar date by the Julian Day Number formula, in
// 32-bit signed arithmetic with truncating division and no range checks
// (day 0 of a month is the last day of the month before).  No window is
// applied to the year.
int32_t compute_day_number(int32_t day, int32_t month, int32_t year);

// Reads three runs of digits, each followed by one separator of any kind,
// as the fields of the date order.  Missing fields are 0.  The result is
// computed in 32 bits; callers keep the low 16 bits.
int32_t parse_date(const char* text);

// The date text of a day number in the date order and delimiter.  Returns
// a static buffer that the next call overwrites.
const char* format_date(DayNumber n);

// Today's date from the clock as date text; returns `buffer` (9 bytes).
char* today_date_text(char* buffer);

// The picture of an empty date field, e.g. "MM/DD/YY"; returns `buffer`
// (9 bytes).
char* date_picture(char* buffer);

// The system date in a fixed style into `buffer` (9 bytes).  Style 3 is
// MM/DD/YY, whatever the date order.  0 on success, -1 for an unknown
// style, -2 when the clock's date is not a calendar date.
int16_t clock_date_text(char* buffer, int16_t style);

// The system time in a fixed style into `buffer` (9 bytes): style 3
// HHMMSS, style 5 HHMMSSCC (hundredths), style 9 HH:MM:SS.  0 on success,
// -1 for an unknown style, -2 to -5 when hour, minute, second or
// hundredths is out of range.
int16_t clock_time_text(char* buffer, int16_t style);

// x with exactly two decimals, rounded half up, sign decided before
// rounding (-0.001 gives "-0.00").  Static buffer.
const char* two_decimal_text(double x);

// Ends the text at its first character that is not a capital A-Z.
void cut_at_non_capital(char* text);

}  // namespace vrn
