// Holiday rules: every year 1970-2069 against an independent computation
// (calendar stepping for the weekday rules, Easter by the Lilius-Clavius
// epact method), and the tables of the years quoted in the design notes.
#include <gtest/gtest.h>

#include <chrono>

#include "host/headless.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kSysDaysOfDayZero = 3651;

int32_t day_of(int y, unsigned m, unsigned d) {
  return sys_days{year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}}.time_since_epoch().count() -
         kSysDaysOfDayZero;
}

// ISO weekday 1 Monday .. 7 Sunday.
unsigned iso_weekday(int32_t n) {
  return std::chrono::weekday{sys_days{std::chrono::days{n + kSysDaysOfDayZero}}}.iso_encoding();
}

int32_t moved_off_weekend(int32_t n) {
  if (iso_weekday(n) == 6) return n - 1;
  if (iso_weekday(n) == 7) return n + 1;
  return n;
}

// Steps day by day from the first of the month to the count-th weekday.
int32_t nth_weekday_by_stepping(int y, unsigned m, unsigned iso, int count) {
  int32_t n = day_of(y, m, 1);
  int seen = 0;
  for (;; ++n) {
    if (iso_weekday(n) == iso && ++seen == count) return n;
  }
}

int32_t last_monday_by_stepping(int y, unsigned m, unsigned last_day) {
  int32_t n = day_of(y, m, last_day);
  while (iso_weekday(n) != 1) --n;
  return n;
}

// Easter Sunday by the Lilius-Clavius method with golden number and epact.
int32_t easter_by_epact(int y) {
  int g = y % 19 + 1;
  int c = y / 100 + 1;
  int x = 3 * c / 4 - 12;
  int z = (8 * c + 5) / 25 - 5;
  int d = 5 * y / 4 - x - 10;
  int e = (11 * g + 20 + z - x) % 30;
  if ((e == 25 && g > 11) || e == 24) ++e;
  int n = 44 - e;
  if (n < 21) n += 30;
  n = n + 7 - (d + n) % 7;
  return n > 31 ? day_of(y, 4, n - 31) : day_of(y, 3, n);
}

TEST(HolidayRules, EveryYearAgreesWithAnIndependentComputation) {
  host::start_headless();
  for (int y = 1970; y <= 2069; ++y) {
    build_holiday_table(static_cast<int16_t>(y));
    const int32_t expected[kHolidaySlots] = {
        moved_off_weekend(day_of(y, 1, 1)),
        nth_weekday_by_stepping(y, 2, 1, 3),
        easter_by_epact(y) - 2,
        last_monday_by_stepping(y, 5, 31),
        moved_off_weekend(day_of(y, 7, 4)),
        nth_weekday_by_stepping(y, 9, 1, 1),
        nth_weekday_by_stepping(y, 11, 4, 4),
        moved_off_weekend(day_of(y, 12, 25)),
        0,
        0,
    };
    // The table keeps 16 bits: the last holidays of 2069 lie beyond day
    // 32767 and are stored wrapped, like every day number past 2069-09-16.
    for (int s = 0; s < kHolidaySlots; ++s) {
      ASSERT_EQ(holiday_table[s], static_cast<DayNumber>(expected[s])) << "year " << y << " slot " << s;
    }
  }
}

TEST(HolidayRules, TablesOfKnownYears) {
  struct Known {
    int year;
    int32_t days[8];
  };
  const Known known[] = {
      {1993,
       {day_of(1993, 1, 1), day_of(1993, 2, 15), day_of(1993, 4, 9), day_of(1993, 5, 31), day_of(1993, 7, 5),
        day_of(1993, 9, 6), day_of(1993, 11, 25), day_of(1993, 12, 24)}},
      {1994,
       {day_of(1993, 12, 31), day_of(1994, 2, 21), day_of(1994, 4, 1), day_of(1994, 5, 30), day_of(1994, 7, 4),
        day_of(1994, 9, 5), day_of(1994, 11, 24), day_of(1994, 12, 26)}},
      {1995,
       {day_of(1995, 1, 2), day_of(1995, 2, 20), day_of(1995, 4, 14), day_of(1995, 5, 29), day_of(1995, 7, 4),
        day_of(1995, 9, 4), day_of(1995, 11, 23), day_of(1995, 12, 25)}},
      {2000,
       {day_of(1999, 12, 31), day_of(2000, 2, 21), day_of(2000, 4, 21), day_of(2000, 5, 29), day_of(2000, 7, 4),
        day_of(2000, 9, 4), day_of(2000, 11, 23), day_of(2000, 12, 25)}},
  };
  for (const Known& k : known) {
    build_holiday_table(static_cast<int16_t>(k.year));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(holiday_table[s], k.days[s]) << k.year << " slot " << s;
  }
}

TEST(HolidayRules, DayNumberOfDateKeepsSixteenBits) {
  EXPECT_EQ(day_number_of_date(1, 1, 1980), 1);
  EXPECT_EQ(day_number_of_date(13, 4, 1890), -32768);
  EXPECT_EQ(day_number_of_date(16, 9, 2069), 32767);
  EXPECT_EQ(day_number_of_date(17, 9, 2069), -32768);  // wraps: callers keep the low 16 bits
  EXPECT_EQ(day_number_of_date(0, 3, 1993), day_of(1993, 2, 28));
}

}  // namespace
}  // namespace vrn
