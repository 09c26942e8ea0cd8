// What every program and tool of the package says about itself: its usage
// text for --help and "NAME VERSION" for --version.  Either is recognised
// only as the sole argument, so a launch line, a directory or a
// subcommand's words are never mistaken for it; the answer goes to
// standard output before anything touches the terminal or a file.
#pragma once

#include <string>
#include <string_view>

namespace vrn {

struct ProgramInfo {
  const char* name = "";   // as the user types it: "VRNMOD1", "vrn-keyed"
  const char* usage = "";  // the --help text: usage lines, what it reads and writes; ends in "\n"
};

// "NAME VERSION" and a line break.
std::string version_line(const char* name);

// The text that the arguments ask for: the usage text for a sole --help,
// the version line for a sole --version, empty for anything else.
std::string info_text(const ProgramInfo& info, int argc, const char* const* argv);

// Writes info_text to standard output; true when there was one (the caller
// then ends with exit code 0).
bool answer_info_request(const ProgramInfo& info, int argc, const char* const* argv);

// A DOS path (backslashes between names, as the parameter file's data
// paths have them) as the tools show it to a Linux user: with "/".
std::string display_path(std::string_view dos_path);

}  // namespace vrn
