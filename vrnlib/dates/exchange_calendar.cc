// The exchange's closures beyond the fixed rules (see exchange_calendar.h)
// and the holiday records written with them.
//
// Sources checked for every date below: the exchange's own published
// holiday calendars and its history of closings (nyse.com, "Holidays and
// Trading Hours"; Reuters, "History of extended New York Stock Exchange
// market closings", 2020-03-16), the presidential proclamations of each
// national day of mourning (Federal Register), and Time, "Trading Stock on
// Election Day" (1984: the exchange stayed open on election day for the
// first time; it had closed on every presidential election day through
// 1980).
#include "vrnlib/dates/exchange_calendar.h"

#include <cstring>

#include "vrnlib/dates/iso_date.h"

namespace vrn {
namespace {

struct DatedClosure {
  int16_t year, month, day;
  const char* name;
};

// One-off closures from 1970 on, in date order.
constexpr DatedClosure kOneOffClosures[] = {
    {1972, 12, 28, "Truman mourning"},   // funeral of H. S. Truman, day of mourning
    {1973, 1, 25, "Johnson mourning"},   // funeral of L. B. Johnson, day of mourning
    {1977, 7, 14, "NYC blackout"},       // New York City power failure
    {1985, 9, 27, "Hurricane Gloria"},
    {1994, 4, 27, "Nixon mourning"},     // national day of mourning, R. M. Nixon
    {2001, 9, 11, "Sep 11 attacks"},     // closed September 11 to 14
    {2001, 9, 12, "Sep 11 attacks"},
    {2001, 9, 13, "Sep 11 attacks"},
    {2001, 9, 14, "Sep 11 attacks"},
    {2004, 6, 11, "Reagan mourning"},    // national day of mourning, R. W. Reagan
    {2007, 1, 2, "Ford mourning"},       // national day of mourning, G. R. Ford
    {2012, 10, 29, "Hurricane Sandy"},   // closed October 29 and 30
    {2012, 10, 30, "Hurricane Sandy"},
    {2018, 12, 5, "G.H.W. Bush mourning"},  // national day of mourning, G. H. W. Bush
    {2025, 1, 9, "Carter mourning"},     // national day of mourning, J. E. Carter
};

constexpr int kMonday = 0;
constexpr int kTuesday = 1;
constexpr int kSaturday = 5;
constexpr int kSunday = 6;

int32_t nth_weekday(int n, int weekday, int month, int year) {
  const int32_t first = compute_day_number(1, month, year);
  const int offset = (weekday - weekday_of_day(first) + 7) % 7;
  return first + offset + 7 * (n - 1);
}

int32_t observed(int32_t d) {
  const int w = weekday_of_day(d);
  if (w == kSaturday) return d - 1;
  if (w == kSunday) return d + 1;
  return d;
}

ExchangeClosure closure(int32_t day, const char* name) {
  ExchangeClosure c;
  c.day = static_cast<DayNumber>(day);
  std::strncpy(c.name, name, kHolidayNameBytes);
  return c;
}

bool table_holds(DayNumber d) {
  for (DayNumber entry : holiday_table) {
    if (entry == d) return true;
  }
  return false;
}

void set_slot(int slot, DayNumber day, const char* name) {
  holiday_table[slot] = day;
  std::memset(holiday_names[slot], 0, kHolidayNameBytes);
  std::strncpy(holiday_names[slot], name, kHolidayNameBytes);
}

}  // namespace

std::vector<ExchangeClosure> exchange_closures_of_year(int16_t year) {
  std::vector<ExchangeClosure> out;
  // Recurring holidays first: they matter every year, a one-off closure
  // once.
  if (year >= 1998) out.push_back(closure(nth_weekday(3, kMonday, 1, year), "Martin Luther King"));
  if (year >= 2022) out.push_back(closure(observed(compute_day_number(19, 6, year)), "Juneteenth"));
  // Presidential election days: the Tuesday after the first Monday of
  // November, every fourth year through 1980.
  if (year >= 1970 && year <= 1980 && year % 4 == 0)
    out.push_back(closure(nth_weekday(1, kMonday, 11, year) + (kTuesday - kMonday), "Election Day"));
  for (const DatedClosure& c : kOneOffClosures) {
    if (c.year == year) out.push_back(closure(compute_day_number(c.day, c.month, c.year), c.name));
  }
  return out;
}

bool is_exchange_closure(DayNumber d) {
  const CivilDate c = civil_date_of_day(d);
  for (const ExchangeClosure& closure : exchange_closures_of_year(static_cast<int16_t>(c.year))) {
    if (closure.day == d) return true;
  }
  return false;
}

bool is_exchange_closed(int32_t d) {
  if (d < INT16_MIN || d > INT16_MAX) return true;
  if (weekday_of_day(d) >= kSaturday) return true;
  const int16_t year = static_cast<int16_t>(civil_date_of_day(d).year);
  if (is_exchange_closure(static_cast<DayNumber>(d))) return true;
  // The fixed rules of the year, without disturbing the table held.
  DayNumber saved[kHolidaySlots];
  std::memcpy(saved, holiday_table, sizeof saved);
  build_holiday_table(year);
  bool closed = false;
  for (int s = 0; s < kFirstOtherSlot; ++s) closed = closed || holiday_table[s] == static_cast<DayNumber>(d);
  std::memcpy(holiday_table, saved, sizeof saved);
  return closed;
}

void build_exchange_year(int16_t year, bool plain, std::vector<ExchangeClosure>* unstored) {
  build_holiday_table(year);
  std::memcpy(holiday_names, kDefaultHolidayNames, sizeof holiday_names);
  if (plain) return;
  int slot = kFirstOtherSlot;
  for (const ExchangeClosure& c : exchange_closures_of_year(year)) {
    if (table_holds(c.day)) continue;
    if (slot < kHolidaySlots) {
      set_slot(slot++, c.day, c.name);
    } else if (unstored != nullptr) {
      unstored->push_back(c);
    }
  }
}

bool apply_exchange_year(int16_t year, bool plain, CalendarYearChange* change) {
  change->year = year;
  // Default names first, so that a year missing from the file is computed
  // and stored with them rather than with the names of the year held.
  reset_holiday_calendar();
  if (load_holiday_year(year) != 1) {
    reset_holiday_calendar();
    return false;
  }
  bool changed = false;
  const std::vector<ExchangeClosure> closures = exchange_closures_of_year(year);
  if (plain) {
    for (int s = kFirstOtherSlot; s < kHolidaySlots; ++s) {
      for (const ExchangeClosure& c : closures) {
        if (holiday_table[s] == c.day && std::strncmp(holiday_names[s], c.name, kHolidayNameBytes) == 0) {
          change->removed.push_back(c);
          set_slot(s, 0, "Other");
          changed = true;
          break;
        }
      }
    }
  } else {
    for (const ExchangeClosure& c : closures) {
      if (table_holds(c.day)) continue;
      int free_slot = -1;
      for (int s = kFirstOtherSlot; s < kHolidaySlots && free_slot < 0; ++s) {
        if (holiday_table[s] == 0) free_slot = s;
      }
      if (free_slot < 0) {
        change->unstored.push_back(c);
        continue;
      }
      set_slot(free_slot, c.day, c.name);
      change->added.push_back(c);
      changed = true;
    }
  }
  if (!changed) {
    reset_holiday_calendar();
    return true;
  }
  change->written = true;
  const bool stored = store_holiday_year(year) == 1;
  reset_holiday_calendar();
  return stored;
}

bool write_exchange_calendar(bool plain, std::vector<ExchangeClosure>* unstored) {
  bool ok = true;
  for (int32_t year = kFirstHolidayYear; year <= kLastHolidayYear; ++year) {
    build_exchange_year(static_cast<int16_t>(year), plain, unstored);
    if (store_holiday_year(static_cast<int16_t>(year)) != 1) ok = false;
  }
  // The next day tested loads its year from the file just written.
  reset_holiday_calendar();
  return ok;
}

std::string closure_text(const ExchangeClosure& closure) {
  return iso_date_text(closure.day) + " " + closure.name;
}

}  // namespace vrn
