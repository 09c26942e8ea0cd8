// The market data file of a new package: "MKTDATA.DAT" in the market data
// directory, and with --demo some months of generated NYSE breadth figures
// that go with the index values already in the index ticker data files.
// Runs in the package directory after the index ticker data files exist.
// A market data file that is there already (in any case of its name) is
// the user's: it is kept as it is.
#pragma once

#include <string>

#include "shell/package_init.h"
#include "vrnlib/dates/dates.h"

namespace vrn::shell {

// Months of breadth figures a demo package carries.
inline constexpr int kDemoMarketMonths = 6;

// The first date of a new market data file: the trading day before the
// index files' first date, so that every day the index files can hold
// (from their first date on) has a breadth slot of its own after the
// header's.  A demo starts no earlier than kDemoMarketMonths back.
DayNumber market_first_date(DayNumber index_first_date, DayNumber latest, bool demo);

// True on success; otherwise false and a message.  The file kept or made
// goes into the report.
bool create_package_market_file(bool demo, InitReport* report, std::string* message);

}  // namespace vrn::shell
