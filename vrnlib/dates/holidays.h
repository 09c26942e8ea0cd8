// Exchange holidays and trading days, with the holiday file "holiday.idx".
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrn {

// 7 when d is a holiday of its year; otherwise the weekday 0-6.
// Above 4 is not a trading day.
int16_t weekday_or_holiday(DayNumber d);
int16_t load_holiday_year(int16_t year);
void build_holiday_table(int16_t year);
int16_t store_holiday_year(int16_t year);
void clear_holiday_table();
DayNumber day_number_of_date(int16_t day, int16_t month, int16_t year);

}  // namespace vrn
