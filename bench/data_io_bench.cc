// Import and verify at the sizes users reach, run by hand:
//   build-rel/bench/data_io_bench [--securities N] [--years Y] [--files F] [--verify-years V]
//                                 (default 100 securities x 30 years; 10,000 files x 5 years)
// Import: a generated package's list and prices of N securities over Y
// years are exported to CSV and imported into a new package that holds
// none of them: the list first (every security added with its storage
// type and an empty file), then the prices (timed; every file grows from
// its first day).
// Its floor, measured in the same run, is what an import cannot avoid:
// reading the CSV text and writing the finished ticker data files with one
// write each.  Verify: every ticker data file of a generated package of F
// securities over V years and its market data file; its floor is reading
// every byte of those files.  Prints times, rows a minute, the ratios to
// the floors and the goals.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_io/export_command.h"
#include "data_io/import_command.h"
#include "data_io/verify_command.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "tools/package_generator.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool generate(const std::string& dir, const std::string& bin, int32_t securities, int32_t years) {
  vrn::gen::GenOptions options;
  options.directory = dir;
  options.program_directory = bin;
  options.securities = securities;
  options.years = years;
  vrn::gen::GenReport report;
  std::string message;
  if (vrn::gen::generate_package(options, &report, &message) != 0) {
    std::fprintf(stderr, "data_io_bench: %s\n", message.c_str());
    return false;
  }
  return true;
}

void enter(const std::string& dir) {
  host::change_directory(dir);
  vrn::reset_holiday_calendar();
  vrn::settings = vrn::Settings{};
  vrn::load_settings();
}

// Reads every file of the directory whole; the bytes read.
uint64_t read_all(const std::string& dir) {
  uint64_t bytes = 0;
  std::vector<char> buffer(1 << 16);
  for (const auto& e : fs::directory_iterator(dir)) {
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    if (f == nullptr) continue;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) bytes += n;
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t securities = 100, years = 30, files = 10000, verify_years = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const long v = std::strtol(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--securities") == 0) securities = static_cast<int32_t>(v);
    else if (std::strcmp(argv[i], "--years") == 0) years = static_cast<int32_t>(v);
    else if (std::strcmp(argv[i], "--files") == 0) files = static_cast<int32_t>(v);
    else if (std::strcmp(argv[i], "--verify-years") == 0) verify_years = static_cast<int32_t>(v);
    else {
      std::fprintf(stderr, "usage: data_io_bench [--securities N] [--years Y] [--files F] [--verify-years V]\n");
      return 2;
    }
  }
  host::start_headless();
  host::set_clock(host::local_date_time());
  char pattern[] = "/tmp/vrndataioXXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const std::string scratch = pattern;
  fs::create_directory(scratch + "/bin");
  for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D"}) std::ofstream(scratch + "/bin/" + name) << name;
  const std::string previous = host::absolute_path(".");

  // --- import ---
  if (!generate(scratch + "/from", scratch + "/bin", securities, years)) return 2;
  enter(scratch + "/from");
  vrn::data_io::ExportOptions export_options;
  export_options.what = "prices";
  export_options.all = true;
  std::string csv, message;
  auto start = Clock::now();
  if (!vrn::data_io::export_csv(export_options, &csv, &message)) {
    std::fprintf(stderr, "data_io_bench: %s\n", message.c_str());
    return 2;
  }
  const double export_time = seconds_since(start);
  const std::string csv_path = scratch + "/prices.csv";
  std::ofstream(csv_path, std::ios::binary) << csv;
  // The list first, as a user moving a package does: it brings the
  // storage types the prices need.
  std::string list_csv;
  export_options.what = "tickers";
  if (!vrn::data_io::export_csv(export_options, &list_csv, &message)) {
    std::fprintf(stderr, "data_io_bench: %s\n", message.c_str());
    return 2;
  }
  const std::string list_path = scratch + "/tickers.csv";
  std::ofstream(list_path, std::ios::binary) << list_csv;
  host::change_directory(previous);

  if (!generate(scratch + "/to", scratch + "/bin", 0, years)) return 2;
  enter(scratch + "/to");
  vrn::data_io::ImportOptions import_options;
  import_options.what = "tickers";
  import_options.files = {list_path};
  vrn::data_io::ImportReport list_report;
  start = Clock::now();
  if (!vrn::data_io::import_csv(import_options, &list_report, &message)) {
    std::fprintf(stderr, "data_io_bench: %s\n", message.c_str());
    return 2;
  }
  const double list_time = seconds_since(start);
  import_options.what = "prices";
  import_options.files = {csv_path};
  vrn::data_io::ImportReport report;
  start = Clock::now();
  const bool imported = vrn::data_io::import_csv(import_options, &report, &message);
  const double import_time = seconds_since(start);
  if (!imported) {
    std::fprintf(stderr, "data_io_bench: %s\n", message.c_str());
    return 2;
  }
  host::change_directory(previous);

  // The floor: the CSV read, the finished files written with one write each.
  start = Clock::now();
  const uint64_t csv_bytes = read_all(scratch);  // the two CSV files
  fs::create_directory(scratch + "/floor");
  uint64_t written = 0;
  for (const auto& e : fs::directory_iterator(scratch + "/to/TICKERS")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::FILE* out = std::fopen((scratch + "/floor/" + e.path().filename().string()).c_str(), "wb");
    if (out == nullptr) continue;
    written += std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
    ::fsync(::fileno(out));
    std::fclose(out);
  }
  const double import_floor = seconds_since(start);
  const double rows_a_minute = import_time > 0 ? static_cast<double>(report.written) / import_time * 60 : 0;
  std::printf("import: %lld rows of %d securities x %d years in %.2f s (%.0f rows a minute), %lld refused; "
              "export %.2f s\n",
              static_cast<long long>(report.written), securities, years, import_time, rows_a_minute,
              static_cast<long long>(report.refused), export_time);
  std::printf("        the list first: %lld records in %.2f s\n", static_cast<long long>(list_report.written), list_time);
  std::printf("        floor (read %llu bytes of CSV, write %llu bytes of files) %.2f s: %.1f x floor\n",
              static_cast<unsigned long long>(csv_bytes), static_cast<unsigned long long>(written), import_floor,
              import_floor > 0 ? import_time / import_floor : 0.0);
  std::printf("        goal: at least 1,000,000 rows a minute -> %s\n", rows_a_minute >= 1e6 ? "met" : "NOT met");
  std::fflush(stdout);
  fs::remove_all(scratch + "/from");
  fs::remove_all(scratch + "/to");
  fs::remove_all(scratch + "/floor");

  // --- verify ---
  if (!generate(scratch + "/verify", scratch + "/bin", files, verify_years)) return 2;
  enter(scratch + "/verify");
  vrn::data_io::VerifyReport verify;
  start = Clock::now();
  vrn::data_io::verify_package(vrn::data_io::VerifyOptions{}, &verify);
  const double verify_time = seconds_since(start);
  host::change_directory(previous);
  start = Clock::now();
  const uint64_t verify_bytes = read_all(scratch + "/verify/TICKERS") + read_all(scratch + "/verify/MARKET");
  const double verify_floor = seconds_since(start);
  std::printf("verify: %d files (%d securities x %d years, %llu bytes) in %.2f s, %zu findings; floor (read every "
              "byte) %.2f s: %.1f x floor\n",
              verify.files_read, files, verify_years, static_cast<unsigned long long>(verify_bytes), verify_time,
              verify.findings.size(), verify_floor, verify_floor > 0 ? verify_time / verify_floor : 0.0);
  std::printf("        goal: 10,000 ticker data files under 30 s -> %s\n",
              verify.files_read >= 10000 && verify_time < 30 ? "met" : (files < 10000 ? "(fewer files asked)" : "NOT met"));
  fs::remove_all(scratch);
  return 0;
}
