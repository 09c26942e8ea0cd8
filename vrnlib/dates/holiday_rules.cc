// The exchange holidays of a year by fixed rules: dated holidays with
// their weekend moves, n-th weekday holidays, and Good Friday from the
// Gregorian computus.  Valid for the years 1970 to 2069.
#include <cstdint>

#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {
namespace {

constexpr int kMonday = 0;
constexpr int kThursday = 3;
constexpr int kSaturday = 5;
constexpr int kSunday = 6;

// Days are worked out in 32 bits and kept to 16 bits only when they enter
// the table: the last holidays of 2069 lie past day 32767, and a weekday
// taken from a wrapped day number would be wrong.

// A dated holiday falling on a weekend is kept on the Friday before or the
// Monday after.
int32_t move_off_weekend(int32_t d) {
  int w = weekday_of_day(d);
  if (w == kSaturday) return d - 1;
  if (w == kSunday) return d + 1;
  return d;
}

int32_t date(int day, int month, int year) { return compute_day_number(day, month, year); }

// The n-th (from 1) given weekday of a month.
int32_t nth_weekday(int n, int weekday, int month, int year) {
  int32_t first = date(1, month, year);
  int offset = (weekday - weekday_of_day(first) + 7) % 7;
  return first + offset + 7 * (n - 1);
}

// The last Monday of May lies between May 25 and May 31.
int32_t last_monday_of_may(int year) {
  int32_t may_31 = date(31, 5, year);
  return may_31 - (weekday_of_day(may_31) - kMonday + 7) % 7;
}

// Good Friday, two days before Easter Sunday (anonymous Gregorian
// algorithm).  Easter is day (n mod 31) + 1 of month n / 31; a day of 0 or
// -1 for Good Friday falls back into March by the arithmetic.
int32_t good_friday(int y) {
  int a = y % 19, b = y / 100, c = y % 100;
  int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4, k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int n = h + l - 7 * m + 114;
  return date(n % 31 - 1, n / 31, y);
}

}  // namespace

DayNumber day_number_of_date(int16_t day, int16_t month, int16_t year) {
  return static_cast<DayNumber>(compute_day_number(day, month, year));
}

void build_holiday_table(int16_t year) {
  // New Year's Day on a Saturday moves to December 31 of the year before,
  // which then is compared only with the table of its own year and stays a
  // trading day.
  const int32_t days[kHolidaySlots] = {
      move_off_weekend(date(1, 1, year)),
      nth_weekday(3, kMonday, 2, year),
      good_friday(year),
      last_monday_of_may(year),
      move_off_weekend(date(4, 7, year)),
      nth_weekday(1, kMonday, 9, year),
      nth_weekday(4, kThursday, 11, year),
      move_off_weekend(date(25, 12, year)),
      0,
      0,
  };
  for (int s = 0; s < kHolidaySlots; ++s) holiday_table[s] = static_cast<DayNumber>(days[s]);
}

}  // namespace vrn
