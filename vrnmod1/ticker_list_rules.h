// The master ticker list (function 528 of VRNMOD1) and its rules inside
// the list maintenance: defaults of a new ticker, the fields passed over
// for market indexes, index types, tickers with data and warrants, the
// first data date checks, the option information of optionable tickers,
// the rebuild of a missing list record from its ticker data file, and the
// ticker data file kept in step when a ticker is stored or deleted.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"
#include "vrnmod1/maintain_list.h"

namespace vrnmod1 {

extern const ListRules kTickerRules;

// Function 528.
void master_ticker_list();

// Fields 1 to 10 of the field buffers on the screen row, each at its form
// column in the field colours; the first data date as date text.
void show_ticker_row(ListSession& s, int16_t screen_row);

// INDU..., NYA... and SPX...: the market indexes, which are never deleted
// and whose type and status are not edited.
bool is_market_index_symbol(const char* symbol);

// The day `months` months before `day`, the day of the month kept, worked
// on the date text (so that a day beyond the new month's end runs into the
// next month as the date conversion reads it).
vrn::DayNumber months_before(vrn::DayNumber day, int months);

}  // namespace vrnmod1
