// The picture of a chart in the 80x25 text screen, drawn with the PC
// character set's block and line characters into a plain cell grid (the
// shell copies it to the screen): bars of open, high, low and close as
// candles (the body between open and close a full block, the range a
// line), up days and down days in two colours, a moving average over
// them, volume below, the date axis, the price scale, and the values of
// the bar under the cursor on the bottom row.
//
//   row 0        title: symbol, daily or weekly, days per column, dates
//   rows 1-15    price area, 72 columns of bars; price scale at 72-79
//   row 16       a rule, the moving average's name
//   rows 17-20   volume, two steps a row (half and full block); or, on the
//                market chart, the advance-decline line of the market
//                data file, two steps a row (lower and upper half block)
//   rows 21-22   date axis: a tick where a month begins, its name below
//   row 23       the keys
//   row 24       the bar under the cursor: date, open, high, low, close,
//                volume, moving average
//
// A trading day without a stored record between two that have one is a
// column of its own, shaded, so a gap shows; a bar with a price of zero is
// drawn white on red; the scale spans the bars shown, so a spike stands
// out against them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "charts/indicators.h"

namespace vrn::charts {

inline constexpr int kChartRows = 25, kChartColumns = 80;
inline constexpr int kPlotColumns = 72;
inline constexpr int kMovingAverageDays = 20;

struct ChartCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

struct ChartPicture {
  ChartCell cells[kChartRows][kChartColumns];
  std::string row_text(int row) const;  // the characters of a row, as CP437 bytes
};

// One column of the chart: the bars it gathers (days_per_column of them),
// or a gap.
struct ChartColumn {
  Bar bar;             // the gathered bar; day = its last day
  bool gap = false;    // trading days without a stored record only
  bool zero = false;   // a price of 0 among its bars
  int32_t first_day = 0;
};

// The columns of bars: every bar, and each run of trading days missing
// between two bars (daily charts; `with_gaps`), gathered `per_column` to a
// column, the last column ending with the last bar.
std::vector<ChartColumn> chart_columns(std::span<const Bar> bars, int per_column, bool with_gaps);

// The moving average of kMovingAverageDays of the columns' closes, gap
// columns passed over (and given none).
Series column_average(const std::vector<ChartColumn>& columns);

struct ChartView {
  std::string symbol;
  bool weekly = false;
  int per_column = 1;
  int right = 0;   // the column drawn at the right edge
  int cursor = 0;  // the column under the cursor
};

// A line drawn in the volume rows in place of the volume, one value per
// column: the market chart's advance-decline line under its index.  Its
// name and its value under the cursor go on the rule, its range beside it.
struct LowerLine {
  std::string name;
  Series values;
};

// The value of a breadth line (one value per breadth day) for each column:
// the line's value on the last breadth day of the column's days (those
// after the previous column's last day); none when the market data file
// has no day among them.
Series breadth_by_column(const std::vector<ChartColumn>& columns, std::span<const BreadthDay> days,
                         const Series& line);

// Keeps right and cursor inside the columns and the cursor on screen.
void clamp_view(ChartView* view, int column_count);

// Draws the whole picture of the view.  `average` is the moving average of
// the columns' closes (one value per column); `lower`, when given, is drawn
// in the volume rows instead of the volume.
void draw_chart(const std::vector<ChartColumn>& columns, const Series& average, const ChartView& view,
                char storage_type, ChartPicture* picture, const LowerLine* lower = nullptr);

}  // namespace vrn::charts
