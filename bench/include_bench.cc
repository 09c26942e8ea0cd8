// Include New Data Files at the size of the largest packages, run by hand:
//   build/bench/include_bench [--lower-case-share P] [COUNT...]
//                                            (default 1000 10000 32767)
// For each COUNT a generated package holds COUNT ticker data files (the
// three index files among them; P percent of the others under lower-case
// names, as copied from old media) and a master ticker list of the index
// tickers only; the housekeeping function runs headless over it and builds
// the list from every file.  The floor, measured in the same run over the
// same files, is what the function cannot avoid per file: open, read the
// header block, close, and one keyed "S" of a 128-byte record.  Prints the
// time of each run, its ratio to the floor, and how the time grows.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "tools/package_generator.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"
#include "vrnmod1/housekeeping.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr uint16_t kTickerOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                         56, 64, 67, 75, 80, 83, 91, 92, 127};

struct Result {
  int32_t count = 0;
  double generate = 0, include = 0, floor = 0;
  size_t listed = 0;
};

// The floor over the package's data files: per file one open, one read of
// the header block, one close and one keyed "S" into a list of its own.
double measure_floor(const std::vector<std::string>& names) {
  char fields[17][40] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
  const vrn::RecordMap map{buffers, kTickerOffsets, vrn::shared_field_numbers, 16, 128};
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%sFLOOR", vrn::settings.ticker_data_path);
  const auto start = Clock::now();
  if (vrn::keyed_access(0, 0, 'O', key, map) != 0) return -1;
  uint8_t block[vrn::kPriceBlockSize];
  for (const std::string& name : names) {
    const std::string path = vrn::settings.ticker_data_path + name;
    const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
    if (handle < 0) return -1;
    vrn::read_page(handle, vrn::kHeaderBlock, block);
    host::dos_close(handle);
    std::memset(fields, 0, sizeof fields);
    for (int f = 1; f <= vrn::kTickerHeaderFieldCount; ++f)
      std::memcpy(fields[f], block + vrn::kTickerHeaderFields[f].offset,
                  static_cast<size_t>(vrn::kTickerHeaderFields[f].width));
    std::memset(key, 0, sizeof key);
    std::snprintf(key, sizeof key, "%s", fields[1]);
    if (vrn::keyed_access(0, 0, 'S', key, map) <= 0) return -1;
  }
  vrn::keyed_access(0, 0, 'C', key, map);
  return seconds_since(start);
}

size_t count_list(const std::string& base) {
  char fields[17][40] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
  const vrn::RecordMap map{buffers, kTickerOffsets, vrn::shared_field_numbers, 16, 128};
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", base.c_str());
  if (vrn::keyed_access(0, 0, 'O', key, map) != 0) return 0;
  size_t n = 0;
  for (int16_t r = vrn::keyed_access(0, 0, 'F', key, map); r > 0; r = vrn::keyed_access(0, 0, 'N', key, map)) ++n;
  vrn::keyed_access(0, 0, 'C', key, map);
  return n;
}

bool run(int32_t count, int32_t lower_case_share, const std::string& scratch, Result* result) {
  result->count = count;
  const std::string dir = scratch + "/pkg" + std::to_string(count);
  vrn::gen::GenOptions options;
  options.directory = dir;
  options.program_directory = scratch + "/bin";
  options.securities = 0;
  options.data_files = count - vrn::kIndexCount;
  options.years = 0;  // the function reads headers only
  options.lower_case_share = lower_case_share;
  vrn::gen::GenReport report;
  std::string message;
  auto start = Clock::now();
  if (vrn::gen::generate_package(options, &report, &message) != 0) {
    std::fprintf(stderr, "include_bench: %s\n", message.c_str());
    return false;
  }
  result->generate = seconds_since(start);

  const std::string previous = host::absolute_path(".");
  host::change_directory(dir);
  vrn::load_settings();
  vrn::fill_shared_field_numbers();
  // The files by their names on disk.
  std::vector<std::string> names;
  for (const char* symbol : vrn::kIndexSymbols) names.push_back(std::string(symbol) + vrn::kTickerFileExtension);
  for (int32_t i = 0; i < options.data_files; ++i) names.push_back(vrn::gen::extra_file_name(i, options));
  result->floor = measure_floor(names);
  host::dos_delete(std::string(vrn::settings.ticker_data_path) + "FLOOR.DAT");
  host::dos_delete(std::string(vrn::settings.ticker_data_path) + "FLOOR.IDX");

  // The notice at the end waits for a key.
  host::set_key_wait_hook([] { host::push_char(27); });
  start = Clock::now();
  vrnmod1::include_new_data_files();
  result->include = seconds_since(start);
  host::set_key_wait_hook(nullptr);
  result->listed = count_list(std::string(vrn::settings.ticker_data_path) + "TICLIST");
  host::change_directory(previous);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int32_t> counts;
  int32_t lower_case_share = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lower-case-share") == 0 && i + 1 < argc) {
      lower_case_share = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
      if (lower_case_share >= 0 && lower_case_share <= 100) continue;
    }
    const long n = std::strtol(argv[i], nullptr, 10);
    if (n < vrn::kIndexCount || n > 1000000) {
      std::fprintf(stderr, "usage: include_bench [--lower-case-share P] [COUNT...]  (P 0 to 100, "
                           "each COUNT from 3 to 1000000)\n");
      return 2;
    }
    counts.push_back(static_cast<int32_t>(n));
  }
  if (counts.empty()) counts = {1000, 10000, 32767};

  host::start_headless();
  host::set_clock(host::local_date_time());
  char pattern[] = "/tmp/vrnincludeXXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const std::string scratch = pattern;
  // The package links point at stand-ins: nothing is started here.
  std::filesystem::create_directory(scratch + "/bin");
  for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D"}) std::ofstream(scratch + "/bin/" + name) << name;

  std::printf("%8s %10s %10s %10s %8s %8s\n", "files", "generate", "include", "floor", "x floor", "listed");
  std::vector<Result> results;
  for (int32_t count : counts) {
    Result r;
    if (!run(count, lower_case_share, scratch, &r)) break;
    results.push_back(r);
    std::printf("%8d %9.2fs %9.2fs %9.3fs %8.2f %8zu\n", r.count, r.generate, r.include, r.floor,
                r.floor > 0 ? r.include / r.floor : 0.0, r.listed);
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);

  const Result* thousand = nullptr;
  const Result* ten_thousand = nullptr;
  for (const Result& r : results) {
    if (r.count == 1000) thousand = &r;
    if (r.count == 10000) ten_thousand = &r;
  }
  if (thousand != nullptr && ten_thousand != nullptr && thousand->include > 0)
    std::printf("10,000 files take %.2f x ten times 1,000\n", ten_thousand->include / (10 * thousand->include));
  std::printf("goal: 32,767 files under 5 s, within 2 x the floor; 10,000 at most 1.5 x ten times 1,000\n");
  return 0;
}
