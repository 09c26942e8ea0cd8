// run_module_program: what each module's main does.
#include "vrnlib/frame/module_program.h"

#include <cstdio>
#include <string>

#include "host/program.h"
#include "host/terminal.h"
#include "vrnlib/frame/launch_line.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/frame/package_recovery.h"

namespace vrn {

void run_module_program(const ModuleConstants& module, const ProgramInfo& info, int argc,
                        const char* const* argv) {
  if (answer_info_request(info, argc, argv)) host::exit_program(0);
  host::set_program_path(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "");
  LaunchArgs args = decode_launch_line(command_tail_of(argc, argv), host::program_path());
  if (!host::start_terminal()) {
    // Nothing can be shown on a screen: a run request is refused with the
    // reason; anything else gets the start message, as it would anyway.
    if (is_run_request(args)) {
      std::fprintf(stderr, "%s: %s\n", info.name, host::start_refusal().c_str());
    } else {
      std::fputs(kStartMessage, stdout);
      std::fputs("\n", stdout);
    }
    const int code = is_run_request(args) ? 1 : 0;
    free_launch_args(&args);
    host::exit_program(code);
  }
  // A run in a package holds the package lock before anything is read or
  // written (handed over by the shell that started it, or taken now).
  if (is_run_request(args) && parameter_file_state() == ParameterFileState::record) {
    if (const PackageLock& lock = hold_package_lock(info.name); lock.state != LockState::held) {
      load_settings();
      show_lock_refusal(info.name, lock);
      free_launch_args(&args);
      host::exit_program(1);
    }
    // A change left half done by a program that died is played back
    // before any data file is read; a journal that cannot be stops here.
    if (!settle_package_journal()) {
      free_launch_args(&args);
      host::exit_program(1);
    }
  }
  const int code = run_module(module, args);
  free_launch_args(&args);
  host::exit_program(code);
}

}  // namespace vrn
