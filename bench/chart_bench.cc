// The on-screen chart of 30 years of daily bars (7,800 trading days): the
// columns gathered (gaps looked for on the exchange calendar), the moving
// average and every line of `vrn chart --values` computed, and the picture
// drawn at the right edge.  Beside it, the floor: one pass that only sums
// the bars, so the ratio says how far from a plain walk the chart is.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "charts/chart_page.h"
#include "charts/chart_picture.h"
#include "charts/choice_panels.h"
#include "charts/chart_values.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/iso_date.h"

namespace {

using namespace vrn::charts;

std::vector<Bar> thirty_years() {
  std::vector<Bar> bars;
  int32_t day = 0;
  vrn::day_of_civil_date(1995, 1, 2, &day);
  double price = 40;
  for (int i = 0; bars.size() < 7800; ++i, ++day) {
    if (vrn::is_exchange_closed(day)) continue;
    price = std::fmax(1, price + std::sin(i * 0.07) * 0.4 + ((i * 7919) % 13 - 6) * 0.05);
    bars.push_back(Bar{day, price, price + 0.6, price - 0.5, price + 0.2, 1000.0 + (i * 31) % 5000});
  }
  return bars;
}

void BM_ChartScreen30Years(benchmark::State& state) {
  const std::vector<Bar> bars = thirty_years();
  ChartPicture picture;
  for (auto _ : state) {
    const std::vector<ChartColumn> columns = chart_columns(bars, 1, true);
    const Series average = column_average(columns);
    ChartView view{"ACME", false, 1, static_cast<int>(columns.size()) - 1, static_cast<int>(columns.size()) - 1};
    clamp_view(&view, static_cast<int>(columns.size()));
    draw_chart(columns, average, view, 'D', &picture);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_ChartScreen30Years)->Unit(benchmark::kMillisecond);

void BM_AllLines30Years(benchmark::State& state) {
  const std::vector<Bar> bars = thirty_years();
  for (auto _ : state) {
    std::vector<Line> lines = ticker_lines(bars, bars);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_AllLines30Years)->Unit(benchmark::kMillisecond);

void BM_Floor30Years(benchmark::State& state) {
  const std::vector<Bar> bars = thirty_years();
  for (auto _ : state) {
    double sum = 0;
    for (const Bar& b : bars) sum += b.close + b.volume;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Floor30Years)->Unit(benchmark::kMillisecond);

// The printed chart of 30 years of daily bars with ten indicator panels
// (MACDI, Dirmov, MnyFlw, P-Vol, MD Osc, Adx/R, AcmDis, OBV, RSI, Stoc)
// and the moving average over the prices: every line computed over the
// whole history, then the page laid out and the PDF written.
PrintedChart ten_panel_chart() {
  PrintedChart chart;
  chart.symbol = "ACME";
  chart.bars = thirty_years();
  chart.choices.kind = ChoiceKind::ticker;
  for (int c : {0, 1, 2, 5, 10, 14, 15, 17, 18, 20, 25}) chart.choices.chosen[static_cast<size_t>(c)] = true;
  return chart;
}

void BM_ChartPdfTenIndicators30Years(benchmark::State& state) {
  PrintedChart chart = ten_panel_chart();
  size_t bytes = 0;
  for (auto _ : state) {
    chart.lines = ticker_lines(chart.bars, {});
    const std::string pdf = chart_page_pdf(chart);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["panels"] = static_cast<double>(page_panels(chart).size() - 1);
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChartPdfTenIndicators30Years)->Unit(benchmark::kMillisecond);

}  // namespace
