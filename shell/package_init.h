// `vrn init DIR [--demo] [--force]`: makes a package directory that the
// shell and the modules run in: "QORPARMS.IDX" with sensible defaults, the
// six data directories, the message files of the build, the master ticker
// list with the three index tickers, and links VRN.EXE, VRNMOD1, VRNMOD2,
// VRNMOD9D to the built programs.  An existing package is left alone
// unless --force is given.  --demo adds sample data as far as its file
// formats are built; so far that is the package itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrn::shell {

struct InitOptions {
  std::string directory;
  bool demo = false;
  bool force = false;
  // Where the built programs and message files are looked for.
  std::string program_directory;
};

// Reads the arguments after "init"; false (with a message) when they do not
// name one directory.
bool parse_init_arguments(const std::vector<std::string>& arguments, InitOptions* options,
                          std::string* message);

// Makes the package.  0 on success; otherwise 1 and a message.  Leaves the
// current directory as it found it.
int initialize_package(const InitOptions& options, std::string* message);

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
