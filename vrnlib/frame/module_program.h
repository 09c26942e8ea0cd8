// The whole life of a module program: --help and --version, the program
// path, the terminal, the start-up decode of the launch line, the main
// routine, and the exit.
#pragma once

#include "vrnlib/frame/module_main.h"
#include "vrnlib/frame/program_info.h"

namespace vrn {

// Never returns.  A sole --help or --version (no launch line begins with
// "--") is answered on standard output with exit code 0 before anything
// else.  Without a usable terminal a run request is refused with a line on
// standard error that names the cause (exit code 1); anything else prints
// the start message.  A run request in a package holds the package lock
// once the terminal is taken; when another program has it, a box names
// that program and the run ends with exit code 1, nothing changed.
[[noreturn]] void run_module_program(const ModuleConstants& module, const ProgramInfo& info,
                                     int argc, const char* const* argv);

}  // namespace vrn
