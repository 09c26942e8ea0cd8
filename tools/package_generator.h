// Generated packages for trying the programs at size and for benchmarks:
// a package as `vrn init` makes it, then N securities in the master ticker
// list, one ticker data file per security with years of daily prices (a
// seeded random walk with volume, trading days only), the index ticker
// data files and the market data file over the same span, a few commission
// schedules and accounts, and optionally extra ticker data files that the
// list does not hold (some under lower-case names, as files copied from
// old media arrive).
//
// Speed: every price file is built in memory through the byte-field
// helpers and written with one write; the list goes through the keyed
// engine, opened once and closed once.  The same seed gives the same
// package (the dates follow the latest trading day of the clock).
//
// Securities cycle through the storage types F, I, D and 4 and the
// security types S and W; their symbols are four letters, the extra data
// files' five letters, so the two never meet and neither meets an index
// symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::gen {

// The list's record numbers are 16-bit words: it holds at most 32,767
// records, the three index tickers among them.
inline constexpr int32_t kMostListRecords = 32767;
inline constexpr int32_t kMostSecurities = kMostListRecords - 3;
inline constexpr int32_t kMostDataFiles = 1000000;
inline constexpr int32_t kMostYears = 40;           // day numbers are 16-bit words

struct GenOptions {
  std::string directory;
  int32_t securities = 0;
  int32_t data_files = 0;      // extra ticker data files, not in the list
  int32_t years = 30;          // 0: data files without days, as a new ticker has them
  uint32_t seed = 1;
  int32_t lower_case_share = 0;  // percent of the extra data files named in lower case
  bool help = false;
  // Where the built programs and message files are (links of the package).
  std::string program_directory;
};

// Reads the arguments; false (with a message) for a wrong usage.
bool parse_gen_arguments(const std::vector<std::string>& arguments, GenOptions* options,
                         std::string* message);

struct GenReport {
  int32_t securities = 0;
  int32_t data_files = 0;        // ticker data files written, index files included
  int32_t lower_case_files = 0;
  int32_t trading_days = 0;      // days with data in each file
  uint64_t bytes = 0;            // bytes of price and market data written
};

// The symbol of security i (0-based) of the list, and of extra data file i.
std::string security_symbol(int32_t i, uint32_t seed);
std::string extra_symbol(int32_t i, uint32_t seed);
// The name on disk of extra data file i: "SYMBOL.DTA", or in lower case
// for the lower-case share of them, spread evenly.
std::string extra_file_name(int32_t i, const GenOptions& options);

// Makes the package.  0 on success; otherwise 1 and a message.  Leaves the
// current directory as it found it.
int generate_package(const GenOptions& options, GenReport* report, std::string* message);

// The --help text.
extern const char* const kGenUsage;

}  // namespace vrn::gen
