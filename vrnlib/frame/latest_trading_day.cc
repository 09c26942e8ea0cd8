// latest_trading_day: today's system date stepped back over weekends and
// exchange holidays.
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"

namespace vrn {

namespace {
// A damaged holiday file cannot mark more than a handful of days in a row;
// the bound keeps the walk finite whatever it says.
constexpr int kMaxStepsBack = 400;

// The clock's day count runs on past 32767 as an unsigned 16-bit number,
// so the walk back goes from -32768 on to 32767.
DayNumber trading_day_on_or_before_in_clock_count(DayNumber from) {
  int32_t d = trading_day_on_or_before(from, kMaxStepsBack);
  const int32_t steps = from - d;
  // The walk stops on -32768 without testing it; here it is tested, and
  // the step past it lands on 32767.
  if (d == INT16_MIN && steps < kMaxStepsBack && !is_trading_day(d))
    d = trading_day_on_or_before(INT16_MAX, static_cast<int>(kMaxStepsBack - steps - 1));
  return static_cast<DayNumber>(d);
}
}  // namespace

DayNumber latest_trading_day() {
  char saved[sizeof settings.date_order];
  std::memcpy(saved, settings.date_order, sizeof saved);
  // The clock text is month-day-year whatever the user's order; the
  // delimiter stays as configured.
  settings.date_order[0] = 'M';
  settings.date_order[1] = 'D';
  settings.date_order[2] = 'Y';

  char today[16] = {};
  clock_date_text(today, 3);
  auto d = static_cast<DayNumber>(static_cast<uint16_t>(parse_date(today)));
  d = trading_day_on_or_before_in_clock_count(d);

  std::memcpy(settings.date_order, saved, sizeof saved);
  return d;
}

}  // namespace vrn
