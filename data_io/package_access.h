// What every data subcommand of `vrn` (holidays, export, import, verify)
// does before it touches a package: enter the package directory, run the
// headless machine on the real calendar, take the package lock, read the
// parameter file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "vrnlib/frame/package_lock.h"

namespace vrn::data_io {

// Exit codes of the subcommands.
inline constexpr int kExitClean = 0;     // done; verify: nothing found
inline constexpr int kExitFindings = 1;  // verify found problems; import refused rows
inline constexpr int kExitFailed = 2;    // could not do its job

// Starts the headless machine with the clock on local time (no terminal
// is taken).  Called once by each subcommand.
void start_tool_machine();

// Enters `directory` ("" for the current one), takes the package lock of
// the kind asked (exclusive for a writer, shared for a reader that wants
// no writer under it) and loads the settings.  False, with a message for
// the user, when it is no package, the lock is held elsewhere or the
// parameter file cannot be read; the lock is then not held.
bool open_package(const std::string& directory, const char* program, host::LockKind kind,
                  PackageLock* lock, std::string* message);

// The whole of a package file (a DOS path) into *bytes; false when it
// cannot be opened or a read fails.
bool read_whole_file(const char* path, std::vector<uint8_t>* bytes);

// The value after an option ("-o FILE"), advancing *i; false when missing.
bool option_value(int argc, char** argv, int* i, std::string* value);

}  // namespace vrn::data_io

namespace vrn::data_io {

// A date as users' files give it: ISO "YYYY-MM-DD", "YYYYMMDD", or three
// numbers in the package's date order (Settings) with any one separator
// between them ("01/15/24", "15.01.2024"), two-digit years windowed as
// everywhere in the package.  False for anything else or a date that does
// not exist.
bool parse_any_date(const std::string& text, int32_t* day);

}  // namespace vrn::data_io
