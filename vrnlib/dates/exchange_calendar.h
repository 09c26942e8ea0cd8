// The exchange's closures beyond the fixed holiday rules, and the holiday
// file of a package filled with them.
//
// The stored holiday table of a year (holidays.h) has eight slots for the
// fixed rules and two free slots named "Other".  The exchange also closes
// on Martin Luther King Jr. Day (from 1998), on Juneteenth (from 2022),
// on presidential election days (through 1980), on national days of
// mourning and for emergencies.  Those days take the free slots, recurring
// holidays first and then the one-off closures in date order; a year with
// more closures than free slots keeps the rest out of the file (2001 has
// Martin Luther King Jr. Day and four closing days after September 11),
// and they are reported as not stored.  The full list stays known here, so
// that a check of a ticker data file can tell such a day from a gap.
//
// A record written with the closures is an ordinary holiday record: the
// modules read it as they read any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {

inline constexpr int kFirstOtherSlot = 8;
inline constexpr int kLastHolidayYear = 2069;

struct ExchangeClosure {
  DayNumber day = 0;
  char name[kHolidayNameBytes + 1] = {};  // NUL-terminated, at most 20 characters
};

// Every closure of the year beyond the fixed rules, in the order they take
// the free slots.
std::vector<ExchangeClosure> exchange_closures_of_year(int16_t year);
// True when day d is such a closure (whether a holiday file holds it or not).
bool is_exchange_closure(DayNumber d);
// True when the exchange is closed on day d: a weekend, a day of the fixed
// rules or an exchange closure.  Computed, never read from "holiday.idx".
bool is_exchange_closed(int32_t d);

// Sets the table and names held (holidays.h) to the year by the fixed
// rules and the default names, and, unless `plain`, the closures the free
// slots hold.  The closures left out are added to *unstored when given.
void build_exchange_year(int16_t year, bool plain, std::vector<ExchangeClosure>* unstored);

// What applying the closures did to one stored year.
struct CalendarYearChange {
  int16_t year = 0;
  std::vector<ExchangeClosure> added;     // put into a free slot
  std::vector<ExchangeClosure> removed;   // plain: taken out of a free slot
  std::vector<ExchangeClosure> unstored;  // no free slot left
  bool written = false;                   // the record was (re)written
};

// Brings the year's record of "holiday.idx" (current directory) to the
// exchange calendar without touching what a user entered: a year missing
// from the file is written whole (the fixed rules, and the closures unless
// `plain`); in a year that is there, a closure not yet in the table takes
// an empty free slot, and with `plain` a free slot holding one of the
// closures (under its own name) is emptied again ("Other", day 0).  Every
// other byte of the record stays.  False when the record could not be
// read or written.
bool apply_exchange_year(int16_t year, bool plain, CalendarYearChange* change);

// Writes every year 1970-2069 into "holiday.idx" by build_exchange_year
// (the package's new holiday file).  False when a record could not be
// written; the closures left out are added to *unstored.
bool write_exchange_calendar(bool plain, std::vector<ExchangeClosure>* unstored);

// "2001-09-12 Sep 11 attacks" lines, for reports.
std::string closure_text(const ExchangeClosure& closure);

}  // namespace vrn
