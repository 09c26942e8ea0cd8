// The bars and breadth days a chart draws, read from the package's files
// (the ticker data files and the market data file) without writing a
// byte, and weekly bars built from daily ones.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "charts/indicators.h"

namespace vrn::charts {

// The stored days of a ticker's data file, oldest first, and its storage
// type (for the price text); without a ticker data file, those of the
// group/sector data file of that name.  0; -1 when neither file exists;
// 1 when the file cannot be read.
int load_ticker_bars(const char* symbol, std::vector<Bar>* bars, char* storage_type);

// The stored days of the market data file, oldest first.  False when it
// cannot be read.
bool load_breadth_days(std::vector<BreadthDay>* days);

// One bar per calendar week (Monday to Sunday) of the trading days of the
// daily bars: a stored day on which the exchange is closed (a weekend, a
// holiday or a closure of the exchange calendar, computed, so that no
// holiday file is read or written) is left out.
// The open of the week's first trading day, the highest high, the lowest
// low, the close of its last day, the sum of the volumes; dated on that
// last day.
std::vector<Bar> weekly_bars(std::span<const Bar> daily);

}  // namespace vrn::charts
