// Program replacement and process end.
//
// replace_program runs the named program from the current directory (no
// search along a path) with the launch line as its single argument and the
// environment passed on; the terminal is handed over without a flash of the
// user's command line.  It returns only on failure, with the DOS error
// number: 2 not found, 8 not executable (or no memory), 12, 24.
#pragma once

#include <string>
#include <string_view>

namespace host {

int replace_program(std::string_view program, std::string_view launch_line);

// Ends the process with the exit code after the back end put the terminal back.
[[noreturn]] void exit_program(int code);

// argv[0] of this process as started (full path), for the module frame.
void set_program_path(std::string_view path);
const std::string& program_path();

// Text to standard output / standard error. On the terminal back end it is
// written with the screen handed back, so the text stays visible.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace host
