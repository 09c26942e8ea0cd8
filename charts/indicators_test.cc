// Indicators checked against published worked examples, small tables worked
// by hand, and closed forms (an average of a straight line lags it by
// (n-1)/2 bars).  Values compared to the precision the examples print.
#include "charts/indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/chart_data.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {
namespace {

std::vector<Bar> closes(const std::vector<double>& c) {
  std::vector<Bar> bars;
  for (size_t i = 0; i < c.size(); ++i) bars.push_back(Bar{static_cast<int32_t>(i + 1), c[i], c[i], c[i], c[i], 0});
  return bars;
}

void expect_series(const Series& got, const std::vector<double>& want, double precision, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(is_missing(got[i])) << what << " bar " << i << " = " << got[i];
    } else {
      EXPECT_NEAR(got[i], want[i], precision) << what << " bar " << i;
    }
  }
}

constexpr double kNone = NAN;

TEST(Averages, SimpleExponentialAndWilderOnALineAndAcrossAGap) {
  std::vector<double> line;
  for (int i = 1; i <= 40; ++i) line.push_back(2.0 * i);
  for (int n : {1, 3, 12, 26}) {
    const Series s = simple_average(line, n), e = exponential_average(line, n), w = wilder_average(line, n);
    for (size_t i = 0; i < line.size(); ++i) {
      if (i + 1 < static_cast<size_t>(n)) {
        EXPECT_TRUE(is_missing(s[i]) && is_missing(e[i]) && is_missing(w[i])) << n << " " << i;
        continue;
      }
      // Every average of a line with slope 2 lags it by (n-1)/2 bars.
      EXPECT_NEAR(s[i], line[i] - (n - 1), 1e-9) << n << " " << i;
      EXPECT_NEAR(e[i], line[i] - (n - 1), 1e-9) << n << " " << i;
    }
  }
  // A missing value restarts the simple average's window.
  expect_series(simple_average(std::vector<double>{1, 2, 3, kNone, 5, 6, 7}, 2),
                {kNone, 1.5, 2.5, kNone, kNone, 5.5, 6.5}, 1e-12, "sma gap");
  // Wilder: seed 2 (mean of 1,2,3), then 2 + (9-2)/3 = 4.3333.
  expect_series(wilder_average(std::vector<double>{1, 2, 3, 9}, 3), {kNone, kNone, 2, 4.3333}, 1e-4, "wilder");
}

// The 14-day RSI on the closes of the usual worked example (33 days of a
// stock).  Its first 14 changes gain 3.34 and lose 1.40 in all, so the
// first RSI is 100 - 100 / (1 + 3.34 / 1.40) = 70.46; the later ones follow
// Wilder's worksheet, average = (previous x 13 + today) / 14.
TEST(Rsi, WorkedExampleAndWilderWorksheet) {
  const std::vector<double> c = {44.34, 44.09, 44.15, 43.61, 44.33, 44.83, 45.10, 45.42, 45.84, 46.08, 45.89,
                                 46.03, 45.61, 46.28, 46.28, 46.00, 46.03, 46.41, 46.22, 45.64, 46.21, 46.25,
                                 45.71, 46.45, 45.78, 45.35, 44.03, 44.18, 44.22, 44.57, 43.42, 42.66, 43.13};
  std::vector<double> want(14, kNone);
  double gain = 3.34 / 14, loss = 1.40 / 14;
  want.push_back(100 - 100 / (1 + gain / loss));
  for (size_t i = 15; i < c.size(); ++i) {
    const double change = c[i] - c[i - 1];
    gain = (gain * 13 + (change > 0 ? change : 0)) / 14;
    loss = (loss * 13 + (change < 0 ? -change : 0)) / 14;
    want.push_back(100 - 100 / (1 + gain / loss));
  }
  const Series got = rsi(closes(c), 14);
  EXPECT_NEAR(got[14], 70.46, 0.005);
  EXPECT_NEAR(got[32], 37.79, 0.005);
  expect_series(got, want, 1e-9, "rsi_14");
  // Only gains: 100; no change at all: 50.
  EXPECT_EQ(rsi(closes({1, 2, 3, 4}), 3)[3], 100);
  EXPECT_EQ(rsi(closes({5, 5, 5, 5}), 3)[3], 50);
}

TEST(Macd, OfAStraightLineIsTheLagDifference) {
  std::vector<double> c;
  for (int i = 0; i < 60; ++i) c.push_back(100 + 0.5 * i);
  const Macd m = macd(closes(c), 12, 26, 9);
  // EMA(12) lags 5.5 bars, EMA(26) 12.5: MACD = 7 x 0.5 from bar 25 on,
  // its 9-bar signal the same from bar 33, the oscillator 0.
  for (size_t i = 0; i < c.size(); ++i) {
    if (i < 25) {
      EXPECT_TRUE(is_missing(m.macd[i])) << i;
    } else {
      EXPECT_NEAR(m.macd[i], 3.5, 1e-9) << i;
    }
    if (i < 33) {
      EXPECT_TRUE(is_missing(m.signal[i]) && is_missing(m.histogram[i])) << i;
    } else {
      EXPECT_NEAR(m.signal[i], 3.5, 1e-9) << i;
      EXPECT_NEAR(m.histogram[i], 0, 1e-9) << i;
    }
  }
}

// Wilder's worksheet written out column by column, as the book lays it
// out: TR, +DM, -DM, their 14-day running sums, +DI14, -DI14, DX, ADX.
Directional worksheet(const std::vector<Bar>& b, int n) {
  const size_t count = b.size();
  Directional d{Series(count, NAN), Series(count, NAN), Series(count, NAN), Series(count, NAN)};
  std::vector<double> tr(count), pdm(count), mdm(count), dx(count, NAN);
  for (size_t i = 1; i < count; ++i) {
    tr[i] = std::fmax(b[i].high, b[i - 1].close) - std::fmin(b[i].low, b[i - 1].close);
    const double up = b[i].high - b[i - 1].high, down = b[i - 1].low - b[i].low;
    pdm[i] = (up > down && up > 0) ? up : 0;
    mdm[i] = (down > up && down > 0) ? down : 0;
  }
  double str = 0, sp = 0, sm = 0;
  for (size_t i = 1; i < count; ++i) {
    if (i <= static_cast<size_t>(n)) {
      str += tr[i], sp += pdm[i], sm += mdm[i];
    } else {
      str = str - str / n + tr[i], sp = sp - sp / n + pdm[i], sm = sm - sm / n + mdm[i];
    }
    if (i < static_cast<size_t>(n)) continue;
    d.plus_di[i] = 100 * sp / str;
    d.minus_di[i] = 100 * sm / str;
    dx[i] = 100 * std::fabs(d.plus_di[i] - d.minus_di[i]) / (d.plus_di[i] + d.minus_di[i]);
  }
  double adx = 0;
  for (size_t i = n; i < count; ++i) {
    if (i < static_cast<size_t>(2 * n - 1)) {
      adx += dx[i];
      continue;
    }
    adx = i == static_cast<size_t>(2 * n - 1) ? (adx + dx[i]) / n : (adx * (n - 1) + dx[i]) / n;
    d.adx[i] = adx;
    if (i >= static_cast<size_t>(3 * n - 2)) d.adxr[i] = (adx + d.adx[i - (n - 1)]) / 2;
  }
  return d;
}

TEST(DirectionalMovement, SteadyRiseAndWilderWorksheet) {
  // Each bar one point higher, range 1, close mid-range: +DM 1, TR 1.5.
  std::vector<Bar> rise;
  for (int i = 0; i < 45; ++i) rise.push_back(Bar{i + 1, i + 0.5, i + 1.0, i + 0.0, i + 0.5, 0});
  const Directional r = directional_movement(rise, 14);
  EXPECT_TRUE(is_missing(r.plus_di[13]));
  EXPECT_NEAR(r.plus_di[14], 66.6667, 1e-4);
  EXPECT_NEAR(r.minus_di[14], 0, 1e-12);
  EXPECT_TRUE(is_missing(r.adx[26]));
  EXPECT_NEAR(r.adx[27], 100, 1e-9);
  EXPECT_TRUE(is_missing(r.adxr[39]));
  EXPECT_NEAR(r.adxr[40], 100, 1e-9);

  // Bars that swing both ways, against the worksheet.
  std::vector<Bar> swing;
  for (int i = 0; i < 80; ++i) {
    const double mid = 50 + 8 * std::sin(i * 0.37) + 0.1 * i;
    swing.push_back(Bar{i + 1, mid, mid + 1 + (i % 3), mid - 1 - (i % 4) * 0.5, mid + 0.3 * ((i % 5) - 2), 0});
  }
  const Directional got = directional_movement(swing, 14), want = worksheet(swing, 14);
  expect_series(got.plus_di, want.plus_di, 1e-9, "+di");
  expect_series(got.minus_di, want.minus_di, 1e-9, "-di");
  expect_series(got.adx, want.adx, 1e-9, "adx");
  expect_series(got.adxr, want.adxr, 1e-9, "adxr");
}

// Four bars worked by hand: up on rising volume, down on falling volume,
// unchanged on the same volume.
const std::vector<Bar> kFour = {{1, 9, 10, 8, 9, 100}, {2, 10, 11, 9, 11, 200}, {3, 11, 12, 10, 10, 150},
                                {4, 10, 11, 9, 10, 150}};

TEST(VolumeIndicators, HandWorkedTable) {
  expect_series(on_balance_volume(kFour), {0, 200, 50, 50}, 1e-12, "obv");
  expect_series(accumulation_distribution(kFour), {0, 200, 50, 50}, 1e-12, "ad");
  expect_series(negative_volume_index(kFour), {1000, 1000, 909.0909, 909.0909}, 1e-4, "nvi");
  expect_series(positive_volume_index(kFour), {1000, 1222.2222, 1222.2222, 1222.2222}, 1e-4, "pvi");
  expect_series(volume_price_trend(kFour), {0, 44.4444, 30.8081, 30.8081}, 1e-4, "vpt");
  // Short average of 2 over long of 4 at the last bar: 150 / 150 - 1.
  expect_series(volume_oscillator(kFour, 2, 4), {kNone, kNone, kNone, 0}, 1e-12, "vo");
  expect_series(volume_oscillator(kFour, 1, 2), {kNone, 33.3333, -14.2857, 0}, 1e-4, "vo 1 2");
  // Typical prices 9, 10.3333, 10.6667, 10: flows +2066.67, +1600, -1500.
  expect_series(money_flow_index(kFour, 2), {kNone, kNone, 100, 51.6129}, 1e-4, "mfi");
  // Money flow oscillator multipliers from the second bar: (3 - 1) / 4,
  // (3 - 1) / 4, (1 - 3) / 4; flows 100, 75, -75 over volumes 200, 150, 150.
  expect_series(money_flow_oscillator(kFour, 2), {kNone, kNone, 0.5, 0}, 1e-12, "mfo");
  // A bar without range adds nothing to the A/D line.
  EXPECT_EQ(accumulation_distribution(std::vector<Bar>{{1, 5, 5, 5, 5, 1000}})[0], 0);
}

// Volume accumulation percent.  By hand on the four bars: accumulations
// 0, +200, -150, 0; over two bars (0 + 200) / 300, (200 - 150) / 350,
// (-150 + 0) / 300.  Over a longer run it is the A/D line's n-bar change
// over the n bars' volume, which the test works out from that line.
TEST(VolumeIndicators, VolumeAccumulationPercent) {
  expect_series(volume_accumulation_percent(kFour, 2), {kNone, 66.6667, 14.2857, -50}, 1e-4, "vapct 2");
  std::vector<Bar> run;
  for (int i = 0; i < 60; ++i) {
    const double mid = 40 + 5 * std::sin(i * 0.4);
    run.push_back(Bar{i + 1, mid, mid + 1 + (i % 3) * 0.5, mid - 1, mid + 0.25 * ((i % 7) - 3), 1000.0 + 37 * (i % 11)});
  }
  const Series ad = accumulation_distribution(run);
  std::vector<double> want(20, kNone);
  for (size_t i = 20; i < run.size(); ++i) {
    double volume = 0;
    for (size_t j = i - 20; j <= i; ++j) volume += run[j].volume;
    want.push_back(100 * (ad[i] - (i >= 21 ? ad[i - 21] : 0)) / volume);
  }
  expect_series(volume_accumulation_percent(run, 21), want, 1e-9, "vapct 21");
  // No volume in the window: no value.
  EXPECT_TRUE(is_missing(volume_accumulation_percent(closes({1, 2, 3}), 2)[2]));
}

TEST(PriceBands, BollingerStochasticsZigzag) {
  const Bands b = bollinger_bands(closes({1, 3, 1, 3}), 2, 2);
  expect_series(b.middle, {kNone, 2, 2, 2}, 1e-12, "bb mid");
  expect_series(b.upper, {kNone, 4, 4, 4}, 1e-12, "bb up");
  expect_series(b.lower, {kNone, 0, 0, 0}, 1e-12, "bb low");

  const std::vector<Bar> s = {{1, 9, 10, 8, 9, 0}, {2, 10, 12, 9, 11, 0}, {3, 10, 11, 7, 9, 0}, {4, 9, 9, 9, 9, 0}};
  const Stochastic st = stochastics(s, 3, 2);
  // Bar 3: (9 - 7) / (12 - 7); bar 4: (9 - 7) / (12 - 7) again.
  expect_series(st.k, {kNone, kNone, 40, 40}, 1e-12, "%k");
  expect_series(st.d, {kNone, kNone, kNone, 40}, 1e-12, "%d");
  // No range in the window: no %K.
  EXPECT_TRUE(is_missing(stochastics(closes({4, 4, 4}), 3, 1).k[2]));

  // Slow stochastics by hand, %K of 2 bars: 75, 20, 75, 80 from bar 2;
  // SK, their 2-bar average: 47.5, 47.5, 77.5; SD, SK's: 47.5, 62.5.
  const std::vector<Bar> f = {
      {1, 9, 10, 8, 9, 0}, {2, 10, 12, 9, 11, 0}, {3, 10, 11, 7, 8, 0}, {4, 9, 10, 8, 10, 0}, {5, 11, 13, 9, 12, 0}};
  const Stochastic slow = slow_stochastics(f, 2, 2, 2);
  expect_series(slow.k, {kNone, kNone, 47.5, 47.5, 77.5}, 1e-12, "sk");
  expect_series(slow.d, {kNone, kNone, kNone, 47.5, 62.5}, 1e-12, "sd");

  expect_series(zigzag(closes({10, 11, 12, 10, 9, 11, 12}), 10), {10, 11, 12, 10.5, 9, 10.5, 12}, 1e-12, "zigzag");
  // Moves below the percentage make no turn: one leg from first to last.
  expect_series(zigzag(closes({10, 10.2, 10.1, 10.4}), 10), {10, 10.1333, 10.2667, 10.4}, 1e-4, "flat zigzag");
}

TEST(RelativeStrength, DividesOnMatchingDaysOnly) {
  const std::vector<Bar> stock = closes({10, 20, 30});
  std::vector<Bar> index = closes({5, 0});  // days 1 and 2
  index.push_back(Bar{4, 1, 1, 1, 1, 0});
  expect_series(relative_strength(stock, index), {2, kNone, kNone}, 1e-12, "rs");
  // The index's own line on the stock's days: its zero close is a value.
  expect_series(close_on_days_of(stock, index), {5, 0, kNone}, 1e-12, "index close");
}

TEST(Breadth, HandWorkedDays) {
  std::vector<BreadthDay> days(3);
  const double figures[3][10] = {{1000, 500, 100, 1600, 30, 10, 600, 200, 50, 850},
                                 {1100, 500, 0, 1600, 0, 0, 300, 300, 0, 600},
                                 {400, 400, 800, 1600, 5, 15, 0, 100, 0, 100}};
  for (int i = 0; i < 3; ++i) {
    BreadthDay& d = days[i];
    d.day = i + 1;
    double* f[10] = {&d.advancing,   &d.declining,        &d.unchanged,        &d.total,           &d.new_highs,
                     &d.new_lows,    &d.advancing_volume, &d.declining_volume, &d.unchanged_volume, &d.total_volume};
    for (int k = 0; k < 10; ++k) *f[k] = figures[i][k];
  }
  expect_series(advance_decline_line(days), {500, 1100, 1100}, 1e-12, "ad line");
  // Net advances 500, 600, 0; trends seeded with 500: fast 500, 510, 459;
  // slow 500, 505, 479.75.
  expect_series(mcclellan_oscillator(days), {0, 5, -20.75}, 1e-9, "mcclellan");
  expect_series(summation_index(days), {0, 5, -15.75}, 1e-9, "summation");
  // Record high percents 75, 50 (neither: as many of each), 25.
  expect_series(high_low_index(days, 2), {kNone, 62.5, 37.5}, 1e-12, "high low index");
  expect_series(arms_index(days), {0.6667, 2.2, kNone}, 1e-4, "trin");
  expect_series(upside_downside_volume(days), {400, 0, -100}, 1e-12, "upside downside");
}

int32_t day_of(int y, int m, int d) {
  int32_t day = 0;
  EXPECT_TRUE(day_of_civil_date(y, m, d, &day));
  return day;
}

TEST(WeeklyBars, TradingDaysOfEachWeekHolidaysLeftOut) {
  // 2024-07-04 is Independence Day: its stored record (a spike) is no
  // trading day and stays out of the week.
  const std::vector<Bar> daily = {
      {day_of(2024, 7, 1), 10, 11, 9, 10.5, 100},  {day_of(2024, 7, 2), 10.5, 12, 10, 11, 200},
      {day_of(2024, 7, 3), 11, 11.5, 8, 9, 300},   {day_of(2024, 7, 4), 9, 99, 1, 50, 9999},
      {day_of(2024, 7, 5), 9, 10, 8.5, 9.5, 400},  {day_of(2024, 7, 8), 9.5, 10, 9, 9.75, 50},
      {day_of(2024, 7, 12), 9.75, 13, 9.5, 12, 60}};
  const std::vector<Bar> weeks = weekly_bars(daily);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(iso_date_text(weeks[0].day), "2024-07-05");
  EXPECT_EQ(weeks[0].open, 10);
  EXPECT_EQ(weeks[0].high, 12);
  EXPECT_EQ(weeks[0].low, 8);
  EXPECT_EQ(weeks[0].close, 9.5);
  EXPECT_EQ(weeks[0].volume, 1000);
  EXPECT_EQ(iso_date_text(weeks[1].day), "2024-07-12");
  EXPECT_EQ(weeks[1].open, 9.5);
  EXPECT_EQ(weeks[1].high, 13);
  EXPECT_EQ(weeks[1].volume, 110);
}

}  // namespace
}  // namespace vrn::charts
