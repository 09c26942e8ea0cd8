// The ticker data report of a ticker with 20 years of daily prices
// (1993-2012, about 5,000 trading days, 105 pages), printed through the
// printer port of the headless back end, whose bytes land in memory: the
// report's own cost (price file reads, price text, line building, one BIOS
// printer call per byte).
//   build/bench/report_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/headless.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_files.h"
#include "vrnmod2/ticker_report.h"

namespace {

vrn::DayNumber day_of(int year, int month, int day) {
  return static_cast<vrn::DayNumber>(vrn::compute_day_number(day, month, year));
}

struct TwentyYears {
  std::string dir;
  std::filesystem::path previous;
  vrn::DayNumber first = day_of(1993, 1, 4);
  vrn::DayNumber last = day_of(2012, 12, 31);

  TwentyYears() {
    char pattern[] = "/tmp/vrn_report_bench_XXXXXX";
    dir = mkdtemp(pattern);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("T");
    host::start_headless();
    vrn::settings = vrn::Settings{};
    std::strcpy(vrn::settings.ticker_data_path, "T\\");
    std::strcpy(vrn::settings.date_order, "MDY/");
    std::strcpy(vrn::settings.printer_type, "OTH");
    vrn::settings.current_date = last;
    vrn::reset_holiday_calendar();

    char fields[17][40] = {};
    char* buffers[17];
    for (int i = 0; i < 17; ++i) buffers[i] = fields[i];
    std::strcpy(fields[1], "BENCH");
    std::strcpy(fields[2], "Twenty Years Industries");
    fields[3][0] = 'S';
    fields[4][0] = 'F';
    fields[5][0] = 'F';
    std::snprintf(fields[10], 9, "%d", first);
    int16_t handle = 0;
    vrn::create_ticker_file(1, buffers, first, &handle);
    vrn::close_checked(handle);
    vrn::PriceFile file;
    vrn::open_price_file("BENCH", 0, &file, &handle);
    int i = 0;
    for (int d = first; d <= last; ++d) {
      if (!vrn::is_trading_day(d)) continue;
      const double close = 20.0 + (i % 700) / 32.0;
      vrn::PriceRecord r{close - 0.25, close + 0.5, close - 0.5, close, 1000 + i, 0};
      vrn::write_price_day(&file, 1, handle, static_cast<vrn::DayNumber>(d), r);
      ++i;
    }
    vrn::close_price_file(&file, handle, last, 1);
  }
  ~TwentyYears() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

void BM_TwentyYearTickerReport(benchmark::State& state) {
  TwentyYears data;
  vrn::PriceFile file;
  int16_t handle = 0;
  if (vrn::open_price_file("BENCH", 0, &file, &handle) != 0) {
    state.SkipWithError("no price file");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host::start_headless();  // empties the recorded printer bytes
    state.ResumeTiming();
    vrnmod2::print_ticker_data_report(handle, file);
    bytes = host::printed_bytes().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["printed_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  vrn::close_price_file(&file, handle, vrn::settings.current_date, 0);
}
BENCHMARK(BM_TwentyYearTickerReport)->Unit(benchmark::kMillisecond);

}  // namespace
