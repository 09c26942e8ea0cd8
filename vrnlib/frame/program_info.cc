// --help and --version of the package's programs.
#include "vrnlib/frame/program_info.h"

#include <cstdio>
#include <cstring>

#include "vrn_version.h"

namespace vrn {

std::string version_line(const char* name) {
  return std::string(name ? name : "") + " " + VRN_VERSION + "\n";
}

std::string info_text(const ProgramInfo& info, int argc, const char* const* argv) {
  // The program's own name is argv[0], so argc 2 means exactly one argument; "--help x" gives argc
  // 3 and empty text.
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return {};
  if (std::strcmp(argv[1], "--help") == 0) return info.usage ? info.usage : "";
  if (std::strcmp(argv[1], "--version") == 0) return version_line(info.name);
  return {};
}

bool answer_info_request(const ProgramInfo& info, int argc, const char* const* argv) {
  // Empty text doubles as "not asked": with a null or empty usage, even a sole --help returns
  // false, prints nothing and lets the caller carry on as in a normal start.
  const std::string text = info_text(info, argc, argv);
  if (text.empty()) return false;
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  return true;
}

std::string display_path(std::string_view dos_path) {
  std::string out(dos_path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace vrn
