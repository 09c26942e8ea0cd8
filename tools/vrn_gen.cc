// vrn-gen: makes a package directory filled with generated securities,
// prices, market data and accounts, for trying the programs at the size
// of the largest packages and for the benchmarks (package_generator.h).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/shell_services.h"
#include "tools/package_generator.h"
#include "vrnlib/frame/program_info.h"

namespace {

const vrn::ProgramInfo kInfo{"vrn-gen", vrn::gen::kGenUsage};

std::string directory_of(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace

int main(int argc, char** argv) {
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  vrn::gen::GenOptions options;
  std::string message;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!vrn::gen::parse_gen_arguments(arguments, &options, &message)) {
    std::fprintf(stderr, "vrn-gen: %s\n", message.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kInfo.usage, stdout);
    return 0;
  }
  options.program_directory = directory_of(host::absolute_path(argc > 0 ? argv[0] : "vrn-gen"));
  // No terminal is taken; the headless machine runs on the real calendar.
  host::start_headless();
  host::set_clock(host::local_date_time());
  const auto start = std::chrono::steady_clock::now();
  vrn::gen::GenReport report;
  const int result = vrn::gen::generate_package(options, &report, &message);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != 0) {
    std::fprintf(stderr, "vrn-gen: %s\n", message.c_str());
    return 1;
  }
  std::printf("vrn-gen: %s: %d securities, %d ticker data files (%d in lower case), "
              "%d trading days each, %.1f MB of price data, %.2f s\n",
              options.directory.c_str(), report.securities, report.data_files,
              report.lower_case_files, report.trading_days,
              static_cast<double>(report.bytes) / 1e6, seconds);
  return 0;
}
