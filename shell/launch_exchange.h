// The shell's side of the launch protocol.  To start a function it sends
// "T ", then the hexadecimal body of the scrambled text "<code> <HHMMSS>",
// a space and a five-digit key taken from the clock.  The key's first three
// digits travel in the environment (passed on by every program
// replacement) to the shell process that the module starts again, which
// accepts the module's reply only when its key begins with them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vrn::shell {

inline constexpr char kLaunchKeyVariable[] = "VRN_LAUNCH_KEY";

// Builds the start line for `code` into `out` and remembers the key
// prefix in the environment.  Returns the line length or -1.  `extra`
// words follow the time (a chart's symbol and day for ticker data).
int16_t build_start_line(int16_t code, char* out, int16_t out_size, std::string_view extra = {});

struct ReplyCheck {
  bool recognised = false;  // a run request whose key carries the prefix sent
  int16_t code = 0;         // the function code the module replied with
};

// Reads a module's reply line.
ReplyCheck check_reply(std::string_view command_tail);

}  // namespace vrn::shell
