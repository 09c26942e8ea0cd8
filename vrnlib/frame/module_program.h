// The whole life of a module program: the program path, the terminal, the
// start-up decode of the launch line, the main routine, and the exit.
#pragma once

#include "vrnlib/frame/module_main.h"

namespace vrn {

// Never returns.  Without a terminal a run request is refused with a line
// on standard error (exit code 1); anything else prints the start message.
[[noreturn]] void run_module_program(const ModuleConstants& module, int argc,
                                     const char* const* argv);

}  // namespace vrn
