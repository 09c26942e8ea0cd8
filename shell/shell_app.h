// The package shell's menu loop: takes a module's reply (if it was started
// by one), offers to move the current date forward on a fresh start, and
// starts the chosen function's module with a launch line until Quit.
#pragma once

#include <string_view>

namespace vrn::shell {

enum class ShellEnd {
  quit,      // the user chose Quit
  launched,  // a module was started (on the headless back end the call returns)
};

// `reply` is the command tail the shell was started with; empty for a
// fresh start.
ShellEnd run_shell(std::string_view reply);

}  // namespace vrn::shell
