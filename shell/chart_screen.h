// The shell's Charts: a security (ticker, index or group) or the market
// drawn as a bar chart over the whole screen (charts/chart_picture.h), with
// keys to move through the days, switch between daily and weekly bars and
// gather more or fewer days into a column; Enter opens the day under the
// cursor in ticker data maintenance.
#pragma once

#include <string>

namespace vrn::shell {

// What the user chose on the chart.
struct ChartExit {
  bool edit = false;  // Enter: open `symbol` on `day` in ticker data maintenance
  std::string symbol;
  int32_t day = 0;
};

// Asks for the symbol and shows its chart until Esc.
ChartExit run_chart_screen();

// The symbol whose bars the market chart draws: the first of the package's
// index files INDU, NYA, SPX that is there; "" when none is.
std::string market_chart_symbol();

}  // namespace vrn::shell
