// The printed chart: one landscape letter page of PDF (pdf_writer.h) with
// a title naming the symbol (or "Market" and the index) and the period,
// the price panel (open-high-low-close bars, up and down days in two
// colours, volume in the panel's lower quarter, the chosen overlays), and
// one panel below it for each indicator chosen in the chart choice file
// that does not overlay the prices.  A chosen indicator whose lines the
// chart does not compute is a panel that says "not drawn".
//
// The page shows the last kPrintedBars bars (a year of days, five years
// of weeks); the indicators are computed over the whole history first, so
// that the first bar on the page has settled values.
#pragma once

#include <string>
#include <vector>

#include "charts/chart_choice_files.h"
#include "charts/chart_values.h"
#include "charts/indicators.h"

namespace vrn::charts {

inline constexpr int kPrintedBars = 250;

// What a printed chart draws.
struct PrintedChart {
  std::string symbol;  // the ticker, or the index symbol of the market chart
  bool market = false;
  ChartChoices choices;
  char storage_type = 'D';
  std::vector<Bar> bars;    // the period's bars, whole history
  std::vector<Line> lines;  // aligned with bars
  // Lines a panel takes against its own index (the market chart's
  // relative strength to the S&P 500 and the NYSE), by choice position.
  std::vector<std::pair<int, Line>> own_lines;
};

// Reads the ticker's file (or, for "market", the chosen index's file and
// the market data file) and its current choices.  `against` and `group`:
// the index and the group of the ticker chart's relative strength and
// index and group lines, or empty (their panels are then "not drawn").
// False with a message for the user when a file cannot be read.
bool load_printed_chart(const std::string& symbol, const std::string& against, const std::string& group,
                        PrintedChart* chart, std::string* message);

// One panel of the page, for tests and the page's own drawing.
struct PagePanel {
  int choice = -1;  // the choice position; -1 for the price panel
  std::string label;
  bool drawn = true;
  double top = 0, height = 0;  // page points from the top
};

// "ACME  Daily  2025-01-02 to 2026-12-22", or "Market  Dow Jones (INDU)
// Weekly ...".
std::string chart_title(const PrintedChart& chart);

// The panels of the page, top to bottom.
std::vector<PagePanel> page_panels(const PrintedChart& chart);

// The PDF file of the chart.
std::string chart_page_pdf(const PrintedChart& chart);

}  // namespace vrn::charts
