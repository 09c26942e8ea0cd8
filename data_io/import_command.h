// `vrn import prices|tickers|market`: CSV files into the package.
//
// Price files are recognised by their header line: Date, Open, High, Low,
// Close, [Adj Close,] Volume in any order and case, with or without a
// Symbol (or Ticker) column holding many securities, and the
// <TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>
// layout; comma, semicolon or tab separated; dates as YYYY-MM-DD,
// YYYYMMDD or in the package's date order.  Every row that cannot be
// placed is refused with its line number and reason; the others are
// written.  The rows of one security land in its ticker data file (and a
// new security in the master ticker list) as one change: all of them or,
// when a write fails, none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::data_io {

struct ImportOptions {
  std::string what;  // "prices", "tickers" or "market"
  std::vector<std::string> files;
  std::string symbol;  // prices: the security of a file without a Symbol column
  bool dry_run = false;
};

struct Refusal {
  std::string file;
  int line = 0;
  std::string reason;
};

struct ImportReport {
  int64_t written = 0;
  int64_t refused = 0;
  int64_t unchanged = 0;
  std::vector<Refusal> refusals;
  std::vector<std::string> added_securities;  // new in the master ticker list
  std::vector<std::string> failures;          // a file or security that could not be written
};

// Called now and then with the rows looked at so far of the rows in all.
using ImportProgress = void (*)(int64_t done, int64_t total);

// Imports into the package in the current directory (settings loaded, the
// caller holding the package lock exclusive).  False when nothing could be
// done at all (a file unreadable, a layout not recognised); the report
// says what was written and refused.
bool import_csv(const ImportOptions& options, ImportReport* report, std::string* message,
                ImportProgress progress = nullptr);

// The refusals and the summary line, for the user.
std::string import_report_text(const ImportReport& report, bool dry_run);

int run_import_command(int argc, char** argv);

extern const char* const kImportHelp;

}  // namespace vrn::data_io
