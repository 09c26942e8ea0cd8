// The numbers behind a chart: the lines it draws, each named by its
// indicator and parameters, and the CSV of `vrn chart --values` (one row
// per bar, one column per line).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "charts/indicators.h"

namespace vrn::charts {

struct Line {
  std::string name;  // "macd_12_26", "rsi_14", ...
  Series values;
};

// Every line of the ticker chart's indicators over the bars; the lines of
// the index (relative strength, its close) only when index bars are
// given, those of the group (or sector) only when group bars are.
std::vector<Line> ticker_lines(std::span<const Bar> bars, std::span<const Bar> index,
                               std::span<const Bar> group = {});
// Every line of the market chart's breadth indicators.
std::vector<Line> market_lines(std::span<const BreadthDay> days);

// An indicator value as the CSV writes it: four decimals, "" for none.
std::string value_text(double v);

// The CSV (RFC 4180, CRLF) of a ticker chart: Date,Open,High,Low,Close,
// Volume, then the lines; prices as exact decimals of the storage type.
std::string ticker_values_csv(std::span<const Bar> bars, char storage_type, const std::vector<Line>& lines);
// The CSV of the market chart: Date, the ten breadth figures, the lines.
std::string market_values_csv(std::span<const BreadthDay> days, const std::vector<Line>& lines);

}  // namespace vrn::charts
