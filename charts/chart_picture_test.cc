// The chart's picture over a few hand-made bars: up and down days in their
// colours, a gap shaded, a zero price white on red, a spike at the top of
// the scale, the values of the bar under the cursor on the bottom row, and
// days gathered into columns.
#include "charts/chart_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/chart_data.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {
namespace {

int32_t day_of(int y, int m, int d) {
  int32_t day = 0;
  EXPECT_TRUE(day_of_civil_date(y, m, d, &day));
  return day;
}

// Monday 2024-06-03 on, trading days; Thursday 2024-06-13 has no record.
std::vector<Bar> sample_bars() {
  std::vector<Bar> bars;
  const int dates[] = {3, 4, 5, 6, 7, 10, 11, 12, 14, 17};
  for (int i = 0; i < 10; ++i) {
    const double base = 10 + 0.1 * i;
    const bool up = i % 2 == 0;
    bars.push_back(Bar{day_of(2024, 6, dates[i]), up ? base : base + 0.5, base + 0.7, base - 0.2, up ? base + 0.5 : base,
                       1000.0 + 100 * i});
  }
  bars[5].high = 20;   // a spike on 2024-06-10
  bars[7].low = 0;     // a zero price on 2024-06-12
  return bars;
}

TEST(ChartPicture, BarsGapSpikeZeroAndValuesRow) {
  const std::vector<Bar> bars = sample_bars();
  const std::vector<ChartColumn> columns = chart_columns(bars, 1, true);
  ASSERT_EQ(columns.size(), 11u);  // ten bars and the missing Thursday
  EXPECT_TRUE(columns[8].gap);
  EXPECT_EQ(iso_date_text(columns[8].bar.day), "2024-06-13");
  ChartView view{"ACME", false, 1, 0, 10};
  clamp_view(&view, static_cast<int>(columns.size()));
  EXPECT_EQ(view.right, 10);
  ChartPicture p;
  draw_chart(columns, column_average(columns), view, 'D', &p);

  EXPECT_NE(p.row_text(0).find("ACME  Daily  1 day a column   2024-06-03 to 2024-06-17"), std::string::npos);
  // The spike's high is the top of the scale: column 5 reaches row 1.
  EXPECT_EQ(p.cells[1][5].character, 0xB3);
  for (int x : {0, 1, 2, 3, 4, 6, 9, 10}) {
    EXPECT_EQ(p.cells[1][x].character, ' ') << x;
    // Every other bar lies on the scale's bottom half.
    bool drawn = false;
    for (int r = 5; r <= 15; ++r) drawn = drawn || p.cells[r][x].character == 0xDB;
    EXPECT_TRUE(drawn) << x;
  }
  // Up days green, down days red; the zero price white on red; the gap shaded.
  const auto body_attribute = [&](int x) {
    for (int r = 1; r <= 15; ++r)
      if (p.cells[r][x].character == 0xDB) return p.cells[r][x].attribute;
    return uint8_t{0};
  };
  EXPECT_EQ(body_attribute(0) & 0x0F, 0x0A);
  EXPECT_EQ(body_attribute(1) & 0x0F, 0x0C);
  EXPECT_EQ(body_attribute(7), 0x4F);
  EXPECT_EQ(p.cells[15][7].character, 0xB3);  // down to 0 at the bottom row
  for (int r = 1; r <= 15; ++r) EXPECT_EQ(p.cells[r][8].character, 0xB0) << r;
  // Volume under every bar, the largest one full height.
  EXPECT_EQ(p.cells[17][10].character, 0xDB);
  EXPECT_EQ(p.cells[20][0].character, 0xDB);
  EXPECT_EQ(p.cells[20][8].character, ' ');
  // Month ticks: June begins at column 0, labelled.
  EXPECT_EQ(p.row_text(22).substr(0, 3), "Jun");
  // The cursor's bar on the bottom row.
  // Ten bars: too few for the 20-day average, which is then not shown.
  EXPECT_EQ(p.row_text(24).find("MA"), std::string::npos);
  EXPECT_EQ(p.row_text(24).substr(0, 55), " 2024-06-17  O 11.40  H 11.60  L 10.70  C 10.90  V 1900");
  view.cursor = 8;
  draw_chart(columns, Series(columns.size(), NAN), view, 'D', &p);
  EXPECT_NE(p.row_text(24).find("2024-06-13  no data stored"), std::string::npos);
}

// The market chart: the advance-decline line in the volume rows, taken
// on the last breadth day of each column's days (a day the market data
// file lacks gives its column none; the index's missing Thursday has one).
TEST(ChartPicture, AdvanceDeclineLineInTheVolumeRows) {
  const std::vector<Bar> bars = sample_bars();
  std::vector<BreadthDay> days;
  for (int d : {3, 4, 6, 7, 10, 11, 12, 13, 14, 17}) {
    BreadthDay b;
    b.day = day_of(2024, 6, d);
    b.advancing = 60;
    b.declining = 50;
    days.push_back(b);
  }
  const Series ad = advance_decline_line(days);  // 10, 20, ... 100
  const std::vector<ChartColumn> daily = chart_columns(bars, 1, true);
  const Series by_day = breadth_by_column(daily, days, ad);
  const double none = NAN;
  const std::vector<double> want = {10, 20, none, 30, 40, 50, 60, 70, 80, 90, 100};
  ASSERT_EQ(by_day.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(is_missing(by_day[i])) << i;
    } else {
      EXPECT_EQ(by_day[i], want[i]) << i;
    }
  }
  const std::vector<ChartColumn> fives = chart_columns(bars, 5, true);
  const Series by_five = breadth_by_column(fives, days, ad);
  EXPECT_EQ(by_five, (Series{10, 50, 100}));
  // Weekly columns take the last breadth day of their week: without Friday
  // 2024-06-14, Thursday's.
  std::vector<BreadthDay> no_friday = days;
  no_friday.erase(no_friday.begin() + 8);
  const std::vector<ChartColumn> weeks = chart_columns(weekly_bars(bars), 1, false);
  EXPECT_EQ(breadth_by_column(weeks, no_friday, advance_decline_line(no_friday)), (Series{40, 80, 90}));

  const LowerLine lower{"A-D line", by_day};
  ChartView view{"INDU", false, 1, 10, 10};
  ChartPicture p;
  draw_chart(daily, column_average(daily), view, 'D', &p, &lower);
  // The top of the line's range is the upper half of row 17, its bottom
  // the lower half of row 20; the column without a breadth day is empty.
  EXPECT_EQ(p.cells[17][10].character, 0xDF);
  EXPECT_EQ(p.cells[20][0].character, 0xDC);
  for (int r = 17; r <= 20; ++r) EXPECT_EQ(p.cells[r][2].character, ' ') << r;
  for (int x = 0; x < 11; ++x) {
    int marks = 0;
    for (int r = 17; r <= 20; ++r) marks += p.cells[r][x].character != ' ';
    EXPECT_EQ(marks, x == 2 ? 0 : 1) << x;  // a line, not volume blocks
  }
  EXPECT_NE(p.row_text(16).find(" A-D line 100 "), std::string::npos) << p.row_text(16);
  EXPECT_EQ(p.row_text(17).substr(72), "  100.00");
  EXPECT_EQ(p.row_text(20).substr(72), "   10.00");
  EXPECT_EQ(p.row_text(18).find("volume"), std::string::npos);
}

TEST(ChartPicture, DaysGatheredIntoColumnsEndOnTheLastBar) {
  const std::vector<Bar> bars = sample_bars();
  const std::vector<ChartColumn> columns = chart_columns(bars, 5, true);
  ASSERT_EQ(columns.size(), 3u);  // 11 slots: 1 + 5 + 5
  EXPECT_EQ(iso_date_text(columns[0].bar.day), "2024-06-03");
  EXPECT_EQ(iso_date_text(columns[1].first_day), "2024-06-04");
  EXPECT_EQ(iso_date_text(columns[1].bar.day), "2024-06-10");
  EXPECT_EQ(columns[1].bar.high, 20);
  EXPECT_EQ(columns[1].bar.open, bars[1].open);
  EXPECT_EQ(columns[1].bar.close, bars[5].close);
  EXPECT_EQ(columns[1].bar.volume, 1100 + 1200 + 1300 + 1400 + 1500);
  EXPECT_TRUE(columns[2].zero);
  EXPECT_FALSE(columns[2].gap);
  EXPECT_EQ(columns[2].bar.close, bars[9].close);

  // A long chart: the cursor kept on screen as it moves.
  ChartView view{"X", false, 1, 500, 500};
  clamp_view(&view, 501);
  view.cursor = 10;
  clamp_view(&view, 501);
  EXPECT_EQ(view.right, 10 + kPlotColumns - 1);
  view.cursor = 900;
  clamp_view(&view, 501);
  EXPECT_EQ(view.cursor, 500);
  EXPECT_EQ(view.right, 500);
}

}  // namespace
}  // namespace vrn::charts
