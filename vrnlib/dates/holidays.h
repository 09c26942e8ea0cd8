// Exchange holidays and trading days, with the holiday file "holiday.idx".
//
// The module holds the holiday table of one year at a time: ten day
// numbers in a fixed slot order (New Year's Day, Presidents' Day, Good
// Friday, Memorial Day, Independence Day, Labor Day, Thanksgiving Day,
// Christmas Day, and two slots "Other"), an entry of 0 being empty, and
// ten holiday names of 20 bytes each.  Testing a day of another year
// (1970 or later) loads that year's record from "holiday.idx" in the
// current directory, or computes it by the rules and stores it there.
//
// "holiday.idx" has no header; year Y has its 222-byte record at byte
// (Y - 1970) x 222, little-endian:
//
//   offset  width  field
//        0      2  year (signed 16-bit); the record is valid when it
//                  equals the year asked for
//        2    200  holiday names, 10 x 20 bytes, NUL-padded
//      202     20  holiday table, 10 x signed 16-bit day numbers
//
// Records of years never stored are gaps of zero bytes.  A file that
// cannot be opened, created or written leaves the year without holidays
// and shows nothing.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrn {

inline constexpr int kHolidaySlots = 10;
inline constexpr int kHolidayNameBytes = 20;
inline constexpr int kHolidayRecordBytes = 222;
inline constexpr int kFirstHolidayYear = 1970;
inline constexpr const char* kHolidayFileName = "holiday.idx";

// The holiday table and names held (module-wide).  Names are raw 20-byte
// fields: NUL-padded, without a terminator when they fill the width.
extern DayNumber holiday_table[kHolidaySlots];
extern char holiday_names[kHolidaySlots][kHolidayNameBytes];

// The default names, slot by slot, NUL-padded.
extern const char kDefaultHolidayNames[kHolidaySlots][kHolidayNameBytes];

// 7 when d is a holiday of its year; otherwise the weekday 0-6.
// Above 4 is not a trading day.
int16_t weekday_or_holiday(DayNumber d);
// Trading days: weekdays that are no holiday of their year.  Days are
// taken as 32-bit values so that a walk can say it ran off the 16-bit
// count; a day outside -32768..32767 is no trading day and is never
// tested (testing a day may load or store a year of "holiday.idx").
//
// A walk stops after `limit` steps and gives the day it reached then,
// trading day or not.  Weekends and the twenty holiday slots of two
// adjoining years never make 32 days in a row without trading, so the
// default bound only matters when a holiday file is damaged.
inline constexpr int kTradingDayStepLimit = 32;

// True when day is in the 16-bit range and weekday_or_holiday says 0-4.
bool is_trading_day(int32_t day);
// The first trading day after `day`; 32767 at most (32767 itself is
// tested, nothing beyond it).  A day of 32767 or more comes back as it is.
int32_t next_trading_day(int32_t day, int limit = kTradingDayStepLimit);
// The last trading day before `day`; -32769 when the walk ran below -32768.
int32_t previous_trading_day(int32_t day, int limit = kTradingDayStepLimit);
// `day` when it is a trading day, else the first one after it; the walk
// stops on 32767 without testing it.
int32_t trading_day_on_or_after(int32_t day, int limit = kTradingDayStepLimit);
// `day` when it is a trading day, else the last one before it; the walk
// stops on -32768 without testing it.
int32_t trading_day_on_or_before(int32_t day, int limit = kTradingDayStepLimit);

// 1 when the table and names now hold that year, 0 when they were cleared.
int16_t load_holiday_year(int16_t year);
// Fills the ten entries by the rules (valid 1970-2069); names untouched.
void build_holiday_table(int16_t year);
// 1 when the year's record was written, 0 when the table and names were
// cleared instead.
int16_t store_holiday_year(int16_t year);
// Sets all ten entries and all 200 bytes of names to zero.
void clear_holiday_table();
// The day number of a date by the arithmetic of parse_date, kept to 16 bits.
DayNumber day_number_of_date(int16_t day, int16_t month, int16_t year);

// Puts the default names back when the names held are all zero bytes (a
// failure cleared them), so that the next record written carries names.
void restore_cleared_holiday_names();

// Back to the state of a module start: no year held, empty table, default
// names (for tests).
void reset_holiday_calendar();

}  // namespace vrn
