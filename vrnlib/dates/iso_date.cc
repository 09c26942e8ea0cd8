// Calendar dates of day numbers by the days-from-civil arithmetic on a
// March-based year (leap day last), exact over the whole Gregorian range.
#include "vrnlib/dates/iso_date.h"

#include <cstdio>

namespace vrn {
namespace {

// Day 1 is 1980-01-01, 3652 days after 1970-01-01.
constexpr int64_t kDaysFrom1970 = 3651;

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool is_leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t days_in_month(int32_t y, int32_t m) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

bool digits(const char* text, size_t count, int32_t* value) {
  int32_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

CivilDate civil_date_of_day(int32_t day) {
  const int64_t z = static_cast<int64_t>(day) + kDaysFrom1970 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  CivilDate date;
  date.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  date.month = static_cast<int32_t>(m);
  date.day = static_cast<int32_t>(d);
  return date;
}

bool day_of_civil_date(int32_t year, int32_t month, int32_t day_of_month, int32_t* day) {
  if (year < 1000 || year > 9999 || month < 1 || month > 12) return false;
  if (day_of_month < 1 || day_of_month > days_in_month(year, month)) return false;
  *day = static_cast<int32_t>(days_from_civil(year, month, day_of_month) - kDaysFrom1970);
  return true;
}

std::string iso_date_text(int32_t day) {
  const CivilDate c = civil_date_of_day(day);
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(c.year), static_cast<int>(c.month),
                static_cast<int>(c.day));
  return text;
}

bool parse_iso_date(const char* text, size_t length, int32_t* day) {
  int32_t y = 0, m = 0, d = 0;
  if (length == 10) {
    if (text[4] != '-' || text[7] != '-') return false;
    if (!digits(text, 4, &y) || !digits(text + 5, 2, &m) || !digits(text + 8, 2, &d)) return false;
  } else if (length == 8) {
    if (!digits(text, 4, &y) || !digits(text + 4, 2, &m) || !digits(text + 6, 2, &d)) return false;
  } else {
    return false;
  }
  return day_of_civil_date(y, m, d, day);
}

}  // namespace vrn
