// latest_trading_day: today's system date stepped back over weekends and
// exchange holidays.
#include <cstring>

#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/settings.h"

namespace vrn {

namespace {
// A damaged holiday file cannot mark more than a handful of days in a row;
// the bound keeps the walk finite whatever it says.
constexpr int kMaxStepsBack = 400;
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
  for (int step = 0; step < kMaxStepsBack && weekday_or_holiday(d) > 4; ++step)
    d = static_cast<DayNumber>(static_cast<uint16_t>(static_cast<uint16_t>(d) - 1u));

  std::memcpy(settings.date_order, saved, sizeof saved);
  return d;
}

}  // namespace vrn
