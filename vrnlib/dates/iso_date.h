// Calendar dates of day numbers (dates.h), and the ISO 8601 text
// YYYY-MM-DD that files exchanged with other programs carry.
#pragma once

#include <cstdint>
#include <string>

namespace vrn {

struct CivilDate {
  int32_t year = 0;
  int32_t month = 0;  // 1-12
  int32_t day = 0;    // 1-31
};

// The calendar date of a day number (1980-01-01 = 1), proleptic Gregorian.
CivilDate civil_date_of_day(int32_t day);
// The day number of a valid calendar date; false (and *day untouched) for
// a month or day that does not exist, or a year outside 1000-9999.
bool day_of_civil_date(int32_t year, int32_t month, int32_t day_of_month, int32_t* day);
// "YYYY-MM-DD".
std::string iso_date_text(int32_t day);
// Reads exactly "YYYY-MM-DD" or "YYYYMMDD"; false for anything else or a
// date that does not exist.
bool parse_iso_date(const char* text, size_t length, int32_t* day);

}  // namespace vrn
