// `vrn verify`: reads every ticker data file (or the ones named) and the
// market data file, and reports what looks wrong in them, per file:
//   high-low    a day whose high is below its low, or whose open or close
//               lies outside high-low
//   holiday     a record stored on an exchange holiday (the package's
//               holiday table or the exchange's other closures); a
//               weekend has no slot in these files
//   gap         trading days of the exchange calendar between the first
//               and the last record that have no record
//   dates       header dates that disagree with the data: records beyond
//               the last date, a first data date after the first record
//   zero        a stored day with a price of zero
//   spike       a close more than N average true ranges (14 days) from
//               the close before: a likely typing error
//   list        a master ticker list field that differs from the data
//               file's header, a list entry without a data file
//   breadth     market breadth whose parts do not add up to the totals
// Nothing is written: a finding is for the user to look at and mend with
// the modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::data_io {

struct VerifyOptions {
  std::vector<std::string> symbols;  // empty: every security of the list
  double spike_ranges = 10.0;        // N above
  bool market = true;                // the market data file too
};

struct Finding {
  std::string file;  // DOS path as the package names it
  std::string kind;  // the names above
  int32_t day = 0;   // the day concerned, 0 for the whole file
  std::string text;
};

struct VerifyReport {
  int files_read = 0;
  std::vector<Finding> findings;
  std::vector<std::string> unreadable;  // files that could not be read
};

// Called after each file with the files done of the files in all.
using VerifyProgress = void (*)(int done, int total);

// Verifies the package in the current directory (settings loaded).
void verify_package(const VerifyOptions& options, VerifyReport* report, VerifyProgress progress = nullptr);

// The report as text lines; the same lines make the printed report.
std::string verify_report_text(const VerifyReport& report);

int run_verify_command(int argc, char** argv);

extern const char* const kVerifyHelp;

}  // namespace vrn::data_io
