// The holiday table and names held by the module, and the trading-day test
// built on them.  The table changes whenever a day of another year (1970
// or later) is tested.
#include <cstdint>
#include <cstring>

#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {

DayNumber holiday_table[kHolidaySlots] = {};

const char kDefaultHolidayNames[kHolidaySlots][kHolidayNameBytes] = {
    "New Year's Day", "Presidents' Day",  "Good Friday",   "Memorial Day", "Independence Day",
    "Labor Day",      "Thanksgiving Day", "Christmas Day", "Other",        "Other",
};

char holiday_names[kHolidaySlots][kHolidayNameBytes] = {
    "New Year's Day", "Presidents' Day",  "Good Friday",   "Memorial Day", "Independence Day",
    "Labor Day",      "Thanksgiving Day", "Christmas Day", "Other",        "Other",
};

namespace {

// Year index (year - 1968) of the table held; none at start.  Only indexes
// above 1 are ever held.
constexpr int32_t kNoYearHeld = -1;
int32_t held_year_index = kNoYearHeld;

void set_default_names() { std::memcpy(holiday_names, kDefaultHolidayNames, sizeof holiday_names); }

}  // namespace

int16_t weekday_or_holiday(DayNumber d) {
  // Day -4382 is 1968-01-01; the index is exact from 1968 to 2069.
  int32_t k = (static_cast<int32_t>(d) + 4382) * 4 / 1461;
  if (k != held_year_index && k > 1) {
    load_holiday_year(static_cast<int16_t>(1968 + k));
    // A year that failed to load is not tried again until another year
    // has been held.
    held_year_index = k;
  }
  if (d != 0) {
    for (DayNumber entry : holiday_table) {
      if (entry == d) return 7;
    }
  }
  return weekday_of_day(d);
}

bool is_trading_day(int32_t day) {
  return day >= INT16_MIN && day <= INT16_MAX && weekday_or_holiday(static_cast<DayNumber>(day)) <= 4;
}

int32_t next_trading_day(int32_t day, int limit) {
  for (int i = 0; i < limit && day < INT16_MAX; ++i) {
    ++day;
    if (is_trading_day(day)) break;
  }
  return day;
}

int32_t previous_trading_day(int32_t day, int limit) {
  for (int i = 0; i < limit; ++i) {
    // One step below the range says none is left (and keeps clear of the
    // bottom of int32_t).
    if (day <= INT16_MIN) return day > INT32_MIN ? day - 1 : day;
    --day;
    if (is_trading_day(day)) break;
  }
  return day;
}

int32_t trading_day_on_or_after(int32_t day, int limit) {
  for (int i = 0; i < limit && day < INT16_MAX && !is_trading_day(day); ++i) ++day;
  return day;
}

int32_t trading_day_on_or_before(int32_t day, int limit) {
  for (int i = 0; i < limit && day > INT16_MIN && !is_trading_day(day); ++i) --day;
  return day;
}

void clear_holiday_table() {
  std::memset(holiday_table, 0, sizeof holiday_table);
  std::memset(holiday_names, 0, sizeof holiday_names);
}

void reset_holiday_calendar() {
  held_year_index = kNoYearHeld;
  std::memset(holiday_table, 0, sizeof holiday_table);
  set_default_names();
}

// The names written with a record after a failure had cleared them: the
// defaults, rather than 200 zero bytes.
void restore_cleared_holiday_names() {
  for (int s = 0; s < kHolidaySlots; ++s) {
    for (int i = 0; i < kHolidayNameBytes; ++i) {
      if (holiday_names[s][i] != '\0') return;
    }
  }
  set_default_names();
}

}  // namespace vrn
