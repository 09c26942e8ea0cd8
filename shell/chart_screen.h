// The shell's Charts: a security (ticker, index or group) or the market
// (the index chosen for the printed market chart, in its period, with the
// advance-decline line under it) drawn as a bar chart over the whole
// screen (charts/chart_picture.h), with
// keys to move through the days, switch between daily and weekly bars and
// gather more or fewer days into a column; Enter opens the day under the
// cursor in ticker data maintenance.
#pragma once

#include <string>

namespace vrn::shell {

// A place on a chart: what is charted, the day under the cursor, daily or
// weekly, and how many days a column (a step of the +/- keys).
struct ChartPlace {
  std::string symbol;
  int32_t day = 0;
  bool weekly = false;
  int step = 0;
};

// What the user chose on the chart.
struct ChartExit {
  bool edit = false;  // Enter: open `symbol` on `day` in ticker data maintenance
  std::string symbol;
  int32_t day = 0;
  ChartPlace place;  // where the chart stood, to come back to
};

// Asks for the symbol and shows its chart until Esc; with a place, shows
// that chart at that place without asking.
ChartExit run_chart_screen(const ChartPlace* resume = nullptr);

// Ticker data maintenance started from a chart runs in another program,
// which starts the shell again when the user leaves it: the chart's place
// travels in the environment (passed on by every program replacement)
// until the shell that takes the module's reply reads and clears it.
void keep_chart_place(const ChartPlace& place);
// The place kept, cleared from the environment; false when none was kept
// or the text is damaged.
bool take_chart_place(ChartPlace* place);

}  // namespace vrn::shell
