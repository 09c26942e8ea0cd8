// Day numbers and date text.  A DayNumber is a signed 16-bit count of
// days, 1980-01-01 = 1; its remainder modulo 7 (made non-negative) is the
// weekday, 0 Monday to 6 Sunday.  Date text follows the date order and
// delimiter of Settings, read at every call.
//
// Two-digit years use a century window: 0-69 are 2000-2069, 70-99 are
// 1970-1999; 100-1899 get 1900 added; four-digit years stand as they are.
#pragma once

#include <cstdint>

namespace vrn {

using DayNumber = int16_t;

int32_t parse_date(const char* text);
const char* format_date(DayNumber n);  // static buffer
char* today_date_text(char* buffer);
char* date_picture(char* buffer);
int16_t clock_date_text(char* buffer, int16_t style);
int16_t clock_time_text(char* buffer, int16_t style);
const char* two_decimal_text(double x);  // static buffer
void cut_at_non_capital(char* text);
// The window applied to a year as typed or read.
int32_t windowed_year(int32_t year);

}  // namespace vrn
