// Chart indicators; see indicators.h for the definition each follows.
#include "charts/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vrn::charts {
namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

Series missing_series(size_t n) { return Series(n, kMissing); }

// The first index from which values run unbroken by missing ones to the
// end; values.size() when the last one is missing.
size_t first_present(std::span<const double> values) {
  size_t f = values.size();
  while (f > 0 && !is_missing(values[f - 1])) --f;
  return f;
}

// An average seeded with the mean of the first n present values, then
// prev + alpha (x - prev).
Series seeded_average(std::span<const double> values, int n, double alpha) {
  Series out = missing_series(values.size());
  const size_t f = first_present(values);
  if (n < 1 || values.size() - f < static_cast<size_t>(n)) return out;
  double sum = 0;
  for (size_t i = f; i < f + n; ++i) sum += values[i];
  double prev = sum / n;
  out[f + n - 1] = prev;
  for (size_t i = f + n; i < values.size(); ++i) {
    prev += alpha * (values[i] - prev);
    out[i] = prev;
  }
  return out;
}

double divided(double a, double b) { return b == 0 ? kMissing : a / b; }

}  // namespace

bool is_missing(double v) { return std::isnan(v); }

Series simple_average(std::span<const double> values, int n) {
  Series out = missing_series(values.size());
  if (n < 1) return out;
  double sum = 0;
  int run = 0;  // present values in a row, up to this one
  for (size_t i = 0; i < values.size(); ++i) {
    if (is_missing(values[i])) {
      run = 0;
      sum = 0;
      continue;
    }
    sum += values[i];
    if (++run > n) sum -= values[i - n];
    // Summed afresh every n values so that rounding does not build up.
    if (run >= n) {
      if (run % n == 0) {
        sum = 0;
        for (size_t j = i + 1 - n; j <= i; ++j) sum += values[j];
      }
      out[i] = sum / n;
    }
  }
  return out;
}

Series exponential_average(std::span<const double> values, int n) {
  return seeded_average(values, n, 2.0 / (n + 1));
}

Series wilder_average(std::span<const double> values, int n) { return seeded_average(values, n, 1.0 / n); }

std::vector<double> closes_of(std::span<const Bar> bars) {
  std::vector<double> v(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) v[i] = bars[i].close;
  return v;
}

std::vector<double> volumes_of(std::span<const Bar> bars) {
  std::vector<double> v(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) v[i] = bars[i].volume;
  return v;
}

Macd macd(std::span<const Bar> bars, int fast, int slow, int signal) {
  const std::vector<double> c = closes_of(bars);
  const Series f = exponential_average(c, fast), s = exponential_average(c, slow);
  Macd m;
  m.macd = missing_series(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) m.macd[i] = f[i] - s[i];  // NaN where either is
  m.signal = exponential_average(m.macd, signal);
  m.histogram = missing_series(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) m.histogram[i] = m.macd[i] - m.signal[i];
  return m;
}

Series rsi(std::span<const Bar> bars, int n) {
  Series out = missing_series(bars.size());
  if (n < 1 || bars.size() < static_cast<size_t>(n) + 1) return out;
  std::vector<double> gain(bars.size(), kMissing), loss(bars.size(), kMissing);
  for (size_t i = 1; i < bars.size(); ++i) {
    const double change = bars[i].close - bars[i - 1].close;
    gain[i] = change > 0 ? change : 0;
    loss[i] = change < 0 ? -change : 0;
  }
  const Series g = wilder_average(gain, n), l = wilder_average(loss, n);
  for (size_t i = n; i < bars.size(); ++i) {
    if (l[i] == 0) {
      out[i] = g[i] == 0 ? 50 : 100;
    } else {
      out[i] = 100 - 100 / (1 + g[i] / l[i]);
    }
  }
  return out;
}

Directional directional_movement(std::span<const Bar> bars, int n) {
  const size_t count = bars.size();
  Directional d{missing_series(count), missing_series(count), missing_series(count), missing_series(count)};
  if (n < 1 || count < static_cast<size_t>(n) + 1) return d;
  double tr_sum = 0, plus_sum = 0, minus_sum = 0;
  std::vector<double> dx(count, kMissing);
  for (size_t i = 1; i < count; ++i) {
    const Bar& b = bars[i];
    const Bar& p = bars[i - 1];
    const double up = b.high - p.high, down = p.low - b.low;
    const double plus = up > down && up > 0 ? up : 0;
    const double minus = down > up && down > 0 ? down : 0;
    const double tr = std::max({b.high - b.low, std::fabs(b.high - p.close), std::fabs(b.low - p.close)});
    if (i <= static_cast<size_t>(n)) {
      tr_sum += tr;
      plus_sum += plus;
      minus_sum += minus;
      if (i < static_cast<size_t>(n)) continue;
    } else {
      tr_sum += tr - tr_sum / n;
      plus_sum += plus - plus_sum / n;
      minus_sum += minus - minus_sum / n;
    }
    const double pdi = tr_sum == 0 ? 0 : 100 * plus_sum / tr_sum;
    const double mdi = tr_sum == 0 ? 0 : 100 * minus_sum / tr_sum;
    d.plus_di[i] = pdi;
    d.minus_di[i] = mdi;
    dx[i] = pdi + mdi == 0 ? 0 : 100 * std::fabs(pdi - mdi) / (pdi + mdi);
  }
  d.adx = wilder_average(dx, n);
  for (size_t i = n - 1; i < count; ++i) d.adxr[i] = (d.adx[i] + d.adx[i - (n - 1)]) / 2;
  return d;
}

Series money_flow_index(std::span<const Bar> bars, int n) {
  Series out = missing_series(bars.size());
  if (n < 1) return out;
  std::vector<double> pos(bars.size(), 0), neg(bars.size(), 0);
  double prev_tp = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double tp = (bars[i].high + bars[i].low + bars[i].close) / 3;
    if (i > 0) {
      if (tp > prev_tp) pos[i] = tp * bars[i].volume;
      if (tp < prev_tp) neg[i] = tp * bars[i].volume;
    }
    prev_tp = tp;
    if (i < static_cast<size_t>(n)) continue;
    double p = 0, m = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) {
      p += pos[j];
      m += neg[j];
    }
    out[i] = m == 0 ? (p == 0 ? 50 : 100) : 100 - 100 / (1 + p / m);
  }
  return out;
}

Series money_flow_oscillator(std::span<const Bar> bars, int n) {
  Series out = missing_series(bars.size());
  if (n < 1) return out;
  std::vector<double> flow(bars.size(), 0);
  for (size_t i = 1; i < bars.size(); ++i) {
    const double up = bars[i].high - bars[i - 1].low, down = bars[i - 1].high - bars[i].low;
    flow[i] = up + down == 0 ? 0 : (up - down) / (up + down) * bars[i].volume;
  }
  // The first bar has no multiplier: a window starts at the second.
  for (size_t i = static_cast<size_t>(n); i < bars.size(); ++i) {
    double f = 0, v = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) {
      f += flow[j];
      v += bars[j].volume;
    }
    if (v != 0) out[i] = f / v;
  }
  return out;
}

Series volume_accumulation_percent(std::span<const Bar> bars, int n) {
  Series out = missing_series(bars.size());
  if (n < 1) return out;
  std::vector<double> accumulation(bars.size(), 0);
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double range = b.high - b.low;
    if (range > 0) accumulation[i] = b.volume * ((b.close - b.low) - (b.high - b.close)) / range;
    if (i + 1 < static_cast<size_t>(n)) continue;
    // Summed afresh over the window: volumes run to billions and a running
    // difference would keep their rounding.
    double acc = 0, volume = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) {
      acc += accumulation[j];
      volume += bars[j].volume;
    }
    out[i] = 100 * divided(acc, volume);
  }
  return out;
}

Series accumulation_distribution(std::span<const Bar> bars) {
  Series out(bars.size());
  double sum = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double range = b.high - b.low;
    if (range > 0) sum += b.volume * ((b.close - b.low) - (b.high - b.close)) / range;
    out[i] = sum;
  }
  return out;
}

Series on_balance_volume(std::span<const Bar> bars) {
  Series out(bars.size());
  double sum = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (i > 0 && bars[i].close > bars[i - 1].close) sum += bars[i].volume;
    if (i > 0 && bars[i].close < bars[i - 1].close) sum -= bars[i].volume;
    out[i] = sum;
  }
  return out;
}

namespace {

Series volume_index(std::span<const Bar> bars, bool on_falling_volume) {
  Series out(bars.size());
  double index = 1000;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (i > 0 && bars[i - 1].close != 0) {
      const bool fell = bars[i].volume < bars[i - 1].volume;
      const bool rose = bars[i].volume > bars[i - 1].volume;
      if (on_falling_volume ? fell : rose) index += index * (bars[i].close - bars[i - 1].close) / bars[i - 1].close;
    }
    out[i] = index;
  }
  return out;
}

}  // namespace

Series negative_volume_index(std::span<const Bar> bars) { return volume_index(bars, true); }
Series positive_volume_index(std::span<const Bar> bars) { return volume_index(bars, false); }

Series volume_oscillator(std::span<const Bar> bars, int short_n, int long_n) {
  const std::vector<double> v = volumes_of(bars);
  const Series s = simple_average(v, short_n), l = simple_average(v, long_n);
  Series out = missing_series(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) out[i] = 100 * divided(s[i] - l[i], l[i]);
  return out;
}

Series volume_price_trend(std::span<const Bar> bars) {
  Series out(bars.size());
  double sum = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (i > 0 && bars[i - 1].close != 0) sum += bars[i].volume * (bars[i].close - bars[i - 1].close) / bars[i - 1].close;
    out[i] = sum;
  }
  return out;
}

Bands bollinger_bands(std::span<const Bar> bars, int n, double k) {
  const std::vector<double> c = closes_of(bars);
  Bands b{simple_average(c, n), missing_series(c.size()), missing_series(c.size())};
  for (size_t i = 0; i < c.size(); ++i) {
    if (is_missing(b.middle[i])) continue;
    double squares = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) squares += (c[j] - b.middle[i]) * (c[j] - b.middle[i]);
    const double sd = std::sqrt(squares / n);
    b.upper[i] = b.middle[i] + k * sd;
    b.lower[i] = b.middle[i] - k * sd;
  }
  return b;
}

Stochastic stochastics(std::span<const Bar> bars, int n, int d) {
  Stochastic s{missing_series(bars.size()), {}};
  for (size_t i = n >= 1 ? n - 1 : bars.size(); i < bars.size(); ++i) {
    double hi = bars[i].high, lo = bars[i].low;
    for (size_t j = i + 1 - n; j <= i; ++j) {
      hi = std::max(hi, bars[j].high);
      lo = std::min(lo, bars[j].low);
    }
    s.k[i] = divided(100 * (bars[i].close - lo), hi - lo);
  }
  s.d = simple_average(s.k, d);
  return s;
}

Stochastic slow_stochastics(std::span<const Bar> bars, int n, int slowing, int d) {
  Stochastic s{simple_average(stochastics(bars, n, 1).k, slowing), {}};
  s.d = simple_average(s.k, d);
  return s;
}

Series zigzag(std::span<const Bar> bars, double percent) {
  Series out = missing_series(bars.size());
  if (bars.empty()) return out;
  const double part = percent / 100;
  std::vector<size_t> turns = {0};
  size_t extreme = 0;
  int direction = 0;  // +1 rising from the last turn, -1 falling, 0 not yet known
  for (size_t i = 1; i < bars.size(); ++i) {
    const double c = bars[i].close, e = bars[extreme].close;
    if (direction >= 0 && c >= e) {
      if (direction > 0 || c >= bars[turns.back()].close * (1 + part)) direction = 1;
      if (direction > 0) extreme = i;
    } else if (direction <= 0 && c <= e) {
      if (direction < 0 || c <= bars[turns.back()].close * (1 - part)) direction = -1;
      if (direction < 0) extreme = i;
    }
    // A move back from the extreme by the percentage makes it a turn.
    if (direction > 0 && c <= bars[extreme].close * (1 - part)) {
      turns.push_back(extreme);
      direction = -1;
      extreme = i;
    } else if (direction < 0 && c >= bars[extreme].close * (1 + part)) {
      turns.push_back(extreme);
      direction = 1;
      extreme = i;
    }
  }
  if (turns.back() != bars.size() - 1) turns.push_back(bars.size() - 1);
  for (size_t t = 0; t + 1 < turns.size(); ++t) {
    const size_t a = turns[t], b = turns[t + 1];
    for (size_t i = a; i <= b; ++i) {
      out[i] = bars[a].close + (bars[b].close - bars[a].close) * static_cast<double>(i - a) / static_cast<double>(b - a);
    }
  }
  if (turns.size() == 1) out[0] = bars[0].close;
  return out;
}

Series relative_strength(std::span<const Bar> bars, std::span<const Bar> index) {
  Series out = missing_series(bars.size());
  size_t j = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    while (j < index.size() && index[j].day < bars[i].day) ++j;
    if (j < index.size() && index[j].day == bars[i].day) out[i] = divided(bars[i].close, index[j].close);
  }
  return out;
}

Series close_on_days_of(std::span<const Bar> bars, std::span<const Bar> other) {
  Series out = missing_series(bars.size());
  size_t j = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    while (j < other.size() && other[j].day < bars[i].day) ++j;
    if (j < other.size() && other[j].day == bars[i].day) out[i] = other[j].close;
  }
  return out;
}

namespace {

std::vector<double> net_advances(std::span<const BreadthDay> days) {
  std::vector<double> v(days.size());
  for (size_t i = 0; i < days.size(); ++i) v[i] = days[i].advancing - days[i].declining;
  return v;
}

// prev + alpha (x - prev), seeded with the first value.
Series trend(std::span<const double> values, double alpha) {
  Series out(values.size());
  double prev = values.empty() ? 0 : values[0];
  for (size_t i = 0; i < values.size(); ++i) {
    prev += alpha * (values[i] - prev);
    out[i] = prev;
  }
  return out;
}

}  // namespace

Series advance_decline_line(std::span<const BreadthDay> days) {
  Series out(days.size());
  double sum = 0;
  for (size_t i = 0; i < days.size(); ++i) out[i] = sum += days[i].advancing - days[i].declining;
  return out;
}

Series mcclellan_oscillator(std::span<const BreadthDay> days) {
  const std::vector<double> net = net_advances(days);
  const Series fast = trend(net, 0.10), slow = trend(net, 0.05);
  Series out(days.size());
  for (size_t i = 0; i < days.size(); ++i) out[i] = fast[i] - slow[i];
  return out;
}

Series summation_index(std::span<const BreadthDay> days) {
  Series out = mcclellan_oscillator(days);
  double sum = 0;
  for (double& v : out) v = sum += v;
  return out;
}

Series high_low_index(std::span<const BreadthDay> days, int n) {
  std::vector<double> percent(days.size());
  for (size_t i = 0; i < days.size(); ++i) {
    const double both = days[i].new_highs + days[i].new_lows;
    percent[i] = both == 0 ? 50 : 100 * days[i].new_highs / both;
  }
  return simple_average(percent, n);
}

Series upside_downside_volume(std::span<const BreadthDay> days) {
  Series out(days.size());
  for (size_t i = 0; i < days.size(); ++i) out[i] = days[i].advancing_volume - days[i].declining_volume;
  return out;
}

Series arms_index(std::span<const BreadthDay> days) {
  Series out = missing_series(days.size());
  for (size_t i = 0; i < days.size(); ++i) {
    const BreadthDay& d = days[i];
    out[i] = divided(divided(d.advancing, d.declining), divided(d.advancing_volume, d.declining_volume));
  }
  return out;
}

}  // namespace vrn::charts
