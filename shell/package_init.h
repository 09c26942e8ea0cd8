// `vrn init DIR [--demo] [--force]`: makes a package directory that the
// shell and the modules run in: "QORPARMS.IDX" with sensible defaults, the
// six data directories, the message files of the build, the master ticker
// list with the three index tickers, their ticker data files, the market
// data file, and links VRN.EXE, VRNMOD1, VRNMOD2, VRNMOD9D to the built
// programs.
//
// It never destroys data.  A directory that already holds a package's
// files (a user moving an old package's data in, in whatever case the
// names arrived) is adopted: every file that is there stays byte for byte,
// under any case of its name, and only what is missing is made.  An
// existing parameter file is left alone unless --force is given; --force
// first keeps the old one aside under a name the package never reads
// ("QORPARMS.OLD", else "QORPARMS.001" and on) and writes the parameter
// file and the message files anew.  No data file is ever written over.
// A new package gets the holiday file "holiday.idx" for 1970-2069 with
// the exchange's extra closures in the free slots (--plain: the fixed
// rules only); a directory that holds data files or a holiday file already
// keeps its calendar (vrn holidays --apply brings it up to date).
// --demo adds generated sample data, and only to a directory whose data
// directories hold no files yet: demo securities never mix with a
// user's.  A file of its own where a program link belongs is refused, not
// replaced.  Every refusal comes before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vrnlib/prices/price_files.h"

namespace vrn::shell {

struct InitOptions {
  std::string directory;
  bool demo = false;
  bool force = false;
  bool plain = false;  // the holiday file by the fixed rules only
  bool help = false;
  // Where the built programs and message files are looked for.
  std::string program_directory;
};

// Reads the arguments after "init"; false (with a message) when they do not
// name one directory.
bool parse_init_arguments(const std::vector<std::string>& arguments, InitOptions* options,
                          std::string* message);

// What init found and what it wrote, as names relative to the package
// directory, as they stand on disk ("/" separated).
struct InitReport {
  std::vector<std::string> kept;  // there before, left byte for byte as they were
  std::vector<std::string> made;  // written by init (under --force the parameter and message files)
  std::string parameter_file_kept_as;  // --force: where the old parameter file now is
  std::vector<std::string> closures_not_stored;  // exchange closures without a free holiday slot
};

// Reads the header of a ticker data file that is there, opening it for
// reading only (a user's files may be read-only, as copied from a CD);
// false when it is missing or cannot be read.
bool read_ticker_header(const char* symbol, TickerHeader* header);

// Notes a file or directory of the package under its name on disk: kept
// when it `existed` before init came to it, otherwise made.
void note_package_file(InitReport* report, bool existed, const std::string& dos_name);

// Makes the package.  0 on success; otherwise 1 and a message (the report
// then tells what was done before the failure).  Leaves the current
// directory as it found it.
int initialize_package(const InitOptions& options, InitReport* report, std::string* message);

// The report as lines for the user: what was kept aside, kept and made.
std::string format_init_report(const InitReport& report);

// The text of `vrn init --help`.
extern const char* const kInitHelp;

// The three index tickers of every new package.
struct IndexTicker {
  const char* symbol;
  const char* name;
};
inline constexpr IndexTicker kIndexTickers[3] = {
    {"INDU", "Dow Jones Industrial Average"},
    {"NYA", "NYSE Composite Index"},
    {"SPX", "S&P 500 Index"},
};

}  // namespace vrn::shell
