// Chart indicators: free functions over a plain array of bars.
//
// Every series has one value per bar, aligned with the bars; a bar on
// which an indicator is not defined yet (the first n-1 bars of an n-bar
// average, a range of zero) holds NaN, which the chart leaves undrawn and
// the CSV leaves empty.  Each function names the published definition it
// follows beside its declaration.  Nothing here reads or writes a file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vrn::charts {

// One bar: a trading day, or a week of trading days.  `day` is the day
// number of the (last) trading day of the bar.
struct Bar {
  int32_t day = 0;
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
};

using Series = std::vector<double>;

// True when v is no value (the NaN of an undefined bar).
bool is_missing(double v);

// Simple moving average of n values: the mean of the last n.
Series simple_average(std::span<const double> values, int n);
// Exponential moving average, smoothing 2/(n+1), seeded with the simple
// average of the first n values (the usual charting-package convention).
Series exponential_average(std::span<const double> values, int n);
// Wilder's smoothing ("New Concepts in Technical Trading Systems", 1978):
// first value the mean of n values, then prev + (x - prev) / n.
Series wilder_average(std::span<const double> values, int n);

std::vector<double> closes_of(std::span<const Bar> bars);
std::vector<double> volumes_of(std::span<const Bar> bars);

// MACD (Gerald Appel): EMA(fast) - EMA(slow) of the close; the signal
// line is EMA(signal) of the MACD; the oscillator (histogram) is MACD
// minus signal.
struct Macd {
  Series macd, signal, histogram;
};
Macd macd(std::span<const Bar> bars, int fast = 12, int slow = 26, int signal = 9);

// Relative strength index (Wilder 1978): average gain and average loss of
// the close over n changes, Wilder-smoothed; RSI = 100 - 100 / (1 + RS).
// With no loss in the window it is 100; with neither gain nor loss, 50.
Series rsi(std::span<const Bar> bars, int n = 14);

// Directional movement (Wilder 1978): +DM, -DM and true range of each bar
// after the first, each Wilder-smoothed over n (as sums: first the sum of
// n, then prev - prev/n + x); +DI = 100 +DM/TR, -DI = 100 -DM/TR;
// DX = 100 |+DI - -DI| / (+DI + -DI); ADX = Wilder average of DX over n;
// ADXR = (ADX + ADX n-1 bars before) / 2, as in Wilder's worksheet.
struct Directional {
  Series plus_di, minus_di, adx, adxr;
};
Directional directional_movement(std::span<const Bar> bars, int n = 14);

// Money flow index (Quong and Soudack, 1989): typical price (H+L+C)/3,
// raw money flow = typical price x volume, positive on a bar whose typical
// price rose, negative on one whose fell; over n bars the money ratio
// positive/negative; MFI = 100 - 100 / (1 + ratio) (100 with no negative
// flow).
Series money_flow_index(std::span<const Bar> bars, int n = 14);

// Money flow oscillator (Vitali Apirine, "The Money Flow Oscillator",
// Technical Analysis of Stocks & Commodities, October 2015): each bar after
// the first has the multiplier ((H - L before) - (H before - L)) /
// ((H - L before) + (H before - L)) (0 when that sum is 0); the oscillator
// is the sum of multiplier x volume over the last n bars over the sum of
// their volume, between -1 and +1.  A window without volume has none.
Series money_flow_oscillator(std::span<const Bar> bars, int n = 20);

// Volume accumulation percent: Marc Chaikin's money flow over n bars (21
// in Chaikin's use) as a percentage.  Each bar's accumulation is volume x
// ((C - L) - (H - C)) / (H - L), the bar's share of the A/D line (0 when
// H = L); the percentage is 100 x the sum of the accumulation of the last
// n bars over the sum of their volume.  A window without volume has none.
Series volume_accumulation_percent(std::span<const Bar> bars, int n = 21);

// Accumulation/distribution line (Marc Chaikin): the running sum of
// volume x ((C - L) - (H - C)) / (H - L); a bar with H = L adds nothing.
Series accumulation_distribution(std::span<const Bar> bars);

// On-balance volume (Joseph Granville, 1963): the running sum of volume,
// added on an up close, subtracted on a down close, the first bar 0.
Series on_balance_volume(std::span<const Bar> bars);

// Negative and positive volume index (Norman Fosback, "Stock Market
// Logic", 1976): from 1000, the index moves by the close's percentage
// change on bars whose volume fell (negative) or rose (positive) from the
// bar before, and stays on the others.
Series negative_volume_index(std::span<const Bar> bars);
Series positive_volume_index(std::span<const Bar> bars);

// Volume oscillator (Steven Achelis, "Technical Analysis from A to Z",
// 1995): the difference of a short and a long moving average of volume,
// shown here in its percentage form, 100 (short - long) / long, with
// simple averages.
Series volume_oscillator(std::span<const Bar> bars, int short_n = 5, int long_n = 10);

// Volume-price trend: the running sum of volume x (C - C before) / C
// before, the first bar 0.
Series volume_price_trend(std::span<const Bar> bars);

// Bollinger bands (John Bollinger): the simple average of n closes and
// that average plus and minus k population standard deviations of them.
struct Bands {
  Series middle, upper, lower;
};
Bands bollinger_bands(std::span<const Bar> bars, int n = 20, double k = 2.0);

// Stochastics (George Lane): %K = 100 (C - lowest low of n) / (highest
// high of n - lowest low of n), %D = simple average of %K over d bars.  A
// window without range has no %K.
struct Stochastic {
  Series k, d;
};
Stochastic stochastics(std::span<const Bar> bars, int n = 14, int d = 3);
// Slow stochastics, SK and SD (George Lane, "Lane's Stochastics",
// Technical Analysis of Stocks & Commodities, 1984): SK is the fast %K of
// n bars smoothed by a simple average of `slowing` bars (so the fast %D),
// SD the simple average of SK over d bars.
Stochastic slow_stochastics(std::span<const Bar> bars, int n = 14, int slowing = 3, int d = 3);

// Zigzag of the close: the turning points where the close has moved back
// by at least `percent` from the last extreme, joined by straight lines;
// the last leg runs to the last bar.  Bars between turns are interpolated.
Series zigzag(std::span<const Bar> bars, double percent = 5.0);

// Comparative relative strength: the close of the security over the close
// of the index (or group) on the same day, bar by bar; a day the index has
// no close, or a close of 0, gives no value.
Series relative_strength(std::span<const Bar> bars, std::span<const Bar> index);
// The close of another series (an index, a group) on the days of the
// bars, for plotting it beside them; no value on a day it lacks.
Series close_on_days_of(std::span<const Bar> bars, std::span<const Bar> other);

// The breadth figures of one market day (the market data file).
struct BreadthDay {
  int32_t day = 0;
  double advancing = 0, declining = 0, unchanged = 0, total = 0;
  double new_highs = 0, new_lows = 0;
  double advancing_volume = 0, declining_volume = 0, unchanged_volume = 0, total_volume = 0;
};

// Advance-decline line: the running sum of advancing - declining issues.
Series advance_decline_line(std::span<const BreadthDay> days);
// McClellan oscillator (Sherman and Marian McClellan): EMA(19) - EMA(39)
// of advancing - declining issues (smoothing 0.10 and 0.05), each seeded
// with the first day's difference, as the McClellans' worksheet starts.
Series mcclellan_oscillator(std::span<const BreadthDay> days);
// McClellan summation index: the running sum of the oscillator.
Series summation_index(std::span<const BreadthDay> days);
// High-low index (as the StockCharts ChartSchool article "High-Low Index"
// defines it): the record high percent, 100 new highs / (new highs + new
// lows), averaged over n days (10) by a simple average.  A day with
// neither new highs nor new lows counts 50, as many of each.
Series high_low_index(std::span<const BreadthDay> days, int n = 10);
// Upside/downside volume (Steven Achelis, "Technical Analysis from A to
// Z", 1995): advancing volume minus declining volume, oscillating around
// zero.
Series upside_downside_volume(std::span<const BreadthDay> days);
// Arms index, TRIN (Richard Arms): (advancing / declining issues) /
// (advancing volume / declining volume); no value where a divisor is 0.
Series arms_index(std::span<const BreadthDay> days);

}  // namespace vrn::charts
