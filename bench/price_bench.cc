// Reading every day of a ticker data file with 20 years of daily prices in
// order: one block read per block of records (counted through the host
// layer and reported as the counters "block_reads" and "blocks"), and the
// time it takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/prices/price_files.h"

namespace {

constexpr vrn::DayNumber kFirst = 4;     // Friday 1980-01-04
constexpr int32_t kYears = 20;
constexpr int32_t kLast = kFirst + kYears * 365 + 5;

std::string make_twenty_year_file() {
  char pattern[] = "/tmp/vrnbenchXXXXXX";
  std::string dir = mkdtemp(pattern);
  host::start_headless();
  std::snprintf(vrn::settings.ticker_data_path, sizeof vrn::settings.ticker_data_path, "%s/",
                dir.c_str());
  char fields[17][40] = {};
  char* buffers[17];
  for (int i = 0; i < 17; ++i) buffers[i] = fields[i];
  std::strcpy(fields[1], "BENCH");
  std::strcpy(fields[2], "Benchmark Holdings");
  fields[3][0] = 'S';
  fields[4][0] = 'D';
  fields[5][0] = 'D';
  int16_t handle = -1;
  vrn::create_ticker_file(1, buffers, kFirst, &handle);
  vrn::close_checked(handle);
  vrn::PriceFile file;
  vrn::open_price_file("BENCH", 0, &file, &handle);
  for (int32_t d = kFirst + 3; d <= kLast; ++d) {
    const double close = 20 + (d % 997) / 10.0;
    vrn::write_price_day(&file, d == kFirst + 3, handle, static_cast<vrn::DayNumber>(d),
                         vrn::PriceRecord{close, close + 1, close - 1, close, d, 0});
  }
  vrn::close_price_file(&file, handle, static_cast<vrn::DayNumber>(kLast), 1);
  return dir;
}

void BM_ReadTwentyYearsInOrder(benchmark::State& state) {
  static const std::string dir = make_twenty_year_file();
  std::snprintf(vrn::settings.ticker_data_path, sizeof vrn::settings.ticker_data_path, "%s/",
                dir.c_str());
  vrn::PriceFile file;
  int16_t handle = -1;
  vrn::open_price_file("BENCH", 0, &file, &handle);
  const int32_t days = vrn::weekday_number(kLast) - vrn::weekday_number(kFirst);
  uint32_t reads = 0;
  double sum = 0;
  for (auto _ : state) {
    host::clear_faults();
    vrn::PriceRecord record;
    for (int32_t d = kFirst + 3; d <= kLast; ++d) {
      vrn::read_price_day(d == kFirst + 3, handle, 'S', 'D', file.first_date,
                          static_cast<vrn::DayNumber>(d), &record);
      sum += record.close;
    }
    reads = host::operations_seen(host::FaultKind::read);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["weekdays"] = days;
  state.counters["block_reads"] = reads;
  state.counters["blocks"] = (days + 31) / 32;
  vrn::close_price_file(&file, handle, 0, 0);
}
BENCHMARK(BM_ReadTwentyYearsInOrder)->Unit(benchmark::kMillisecond);

}  // namespace
