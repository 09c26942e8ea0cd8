// run_module_program: what each module's main does.
#include "vrnlib/frame/module_program.h"

#include <cstdio>
#include <string>

#include "host/program.h"
#include "host/terminal.h"
#include "vrnlib/frame/launch_line.h"

namespace vrn {

void run_module_program(const ModuleConstants& module, int argc, const char* const* argv) {
  host::set_program_path(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "");
  LaunchArgs args = decode_launch_line(command_tail_of(argc, argv), host::program_path());
  if (!host::start_terminal()) {
    // Standard output is not a terminal: nothing can be shown on a screen.
    const bool request = is_run_request(args);
    std::fputs(request ? "This program needs a terminal of at least 80x25.\n" : kStartMessage,
               request ? stderr : stdout);
    if (!request) std::fputs("\n", stdout);
    free_launch_args(&args);
    host::exit_program(request ? 1 : 0);
  }
  const int code = run_module(module, args);
  free_launch_args(&args);
  host::exit_program(code);
}

}  // namespace vrn
