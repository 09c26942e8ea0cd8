// Chart lines and their CSV; see chart_values.h.
#include "charts/chart_values.h"

#include <cmath>
#include <cstdio>

#include "data_io/csv.h"
#include "data_io/export_command.h"
#include "data_io/price_image.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {

std::vector<Line> ticker_lines(std::span<const Bar> bars, std::span<const Bar> index, std::span<const Bar> group) {
  std::vector<Line> lines;
  lines.push_back({"sma_20", simple_average(closes_of(bars), 20)});
  Macd m = macd(bars);
  lines.push_back({"macd_12_26", std::move(m.macd)});
  lines.push_back({"macd_signal_9", std::move(m.signal)});
  lines.push_back({"macd_hist_12_26_9", std::move(m.histogram)});
  lines.push_back({"rsi_14", rsi(bars, 14)});
  Directional d = directional_movement(bars, 14);
  lines.push_back({"plus_di_14", std::move(d.plus_di)});
  lines.push_back({"minus_di_14", std::move(d.minus_di)});
  lines.push_back({"adx_14", std::move(d.adx)});
  lines.push_back({"adxr_14", std::move(d.adxr)});
  lines.push_back({"mfi_14", money_flow_index(bars, 14)});
  lines.push_back({"mfo_20", money_flow_oscillator(bars, 20)});
  lines.push_back({"vapct_21", volume_accumulation_percent(bars, 21)});
  lines.push_back({"ad", accumulation_distribution(bars)});
  lines.push_back({"obv", on_balance_volume(bars)});
  lines.push_back({"nvi", negative_volume_index(bars)});
  lines.push_back({"pvi", positive_volume_index(bars)});
  lines.push_back({"vol_osc_5_10", volume_oscillator(bars, 5, 10)});
  lines.push_back({"vpt", volume_price_trend(bars)});
  Bands b = bollinger_bands(bars, 20, 2);
  lines.push_back({"bb_middle_20", std::move(b.middle)});
  lines.push_back({"bb_upper_20_2", std::move(b.upper)});
  lines.push_back({"bb_lower_20_2", std::move(b.lower)});
  Stochastic s = stochastics(bars, 14, 3);
  lines.push_back({"stoch_k_14", std::move(s.k)});
  lines.push_back({"stoch_d_14_3", std::move(s.d)});
  Stochastic slow = slow_stochastics(bars, 14, 3, 3);
  lines.push_back({"slow_k_14_3", std::move(slow.k)});
  lines.push_back({"slow_d_14_3_3", std::move(slow.d)});
  lines.push_back({"zigzag_5", zigzag(bars, 5)});
  if (!index.empty()) {
    lines.push_back({"rel_strength", relative_strength(bars, index)});
    lines.push_back({"index_close", close_on_days_of(bars, index)});
  }
  if (!group.empty()) {
    lines.push_back({"rel_strength_group", relative_strength(bars, group)});
    lines.push_back({"group_close", close_on_days_of(bars, group)});
  }
  return lines;
}

std::vector<Line> market_lines(std::span<const BreadthDay> days) {
  return {{"ad_line", advance_decline_line(days)},
          {"mcclellan_19_39", mcclellan_oscillator(days)},
          {"summation_19_39", summation_index(days)},
          {"high_low_index_10", high_low_index(days, 10)},
          {"updown_volume", upside_downside_volume(days)},
          {"trin", arms_index(days)}};
}

std::string value_text(double v) {
  if (is_missing(v) || std::isinf(v)) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", v);
  // No "-0.0000" for a value that rounds to zero.
  if (std::string(text) == "-0.0000") return "0.0000";
  return text;
}

std::string ticker_values_csv(std::span<const Bar> bars, char storage_type, const std::vector<Line>& lines) {
  std::vector<std::string> row = {"Date", "Open", "High", "Low", "Close", "Volume"};
  for (const Line& l : lines) row.push_back(l.name);
  std::string csv = data_io::csv_line(row);
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    row = {iso_date_text(b.day),
           data_io::price_text(b.open, storage_type),
           data_io::price_text(b.high, storage_type),
           data_io::price_text(b.low, storage_type),
           data_io::price_text(b.close, storage_type),
           std::to_string(static_cast<unsigned long long>(b.volume))};
    for (const Line& l : lines) row.push_back(value_text(l.values[i]));
    csv += data_io::csv_line(row);
  }
  return csv;
}

std::string market_values_csv(std::span<const BreadthDay> days, const std::vector<Line>& lines) {
  std::vector<std::string> row(data_io::kMarketColumnNames, data_io::kMarketColumnNames + 11);
  for (const Line& l : lines) row.push_back(l.name);
  std::string csv = data_io::csv_line(row);
  for (size_t i = 0; i < days.size(); ++i) {
    const BreadthDay& d = days[i];
    row = {iso_date_text(d.day)};
    for (double f : {d.advancing, d.declining, d.unchanged, d.total, d.new_highs, d.new_lows, d.advancing_volume,
                     d.declining_volume, d.unchanged_volume, d.total_volume}) {
      row.push_back(std::to_string(static_cast<unsigned long long>(f)));
    }
    for (const Line& l : lines) row.push_back(value_text(l.values[i]));
    csv += data_io::csv_line(row);
  }
  return csv;
}

}  // namespace vrn::charts
