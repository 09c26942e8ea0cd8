// The main routine shared by the three modules.  Each module passes its own
// constants: its function table (code -> function; an entry without a
// function runs nothing), the name of its help message file and the form of
// its reply.  The routine refuses to run without a run request ("T") and
// outside a package (no parameter record in the current directory), loads
// the settings, opens the help file, fills the shared field number list,
// runs the function of the code, closes the help file and restarts the
// shell with the reply.
#pragma once

#include <cstdint>
#include <span>

#include "vrnlib/frame/launch_line.h"

namespace vrn {

inline constexpr char kStartMessage[] = "Please type CVRN <CR> to Start QOR Marquell";

using ModuleFunction = void (*)();

struct FunctionEntry {
  int16_t code = 0;
  ModuleFunction run = nullptr;  // nullptr: not built yet, runs nothing
};

enum class ReplyForm : uint8_t {
  code_and_zero,  // "T " + code + " 0"
  request_and_code,  // argv[1] + " " + code; the start message again when the restart fails
};

struct ModuleConstants {
  std::span<const FunctionEntry> functions;
  const char* help_file_name = "";
  ReplyForm reply_form = ReplyForm::code_and_zero;
};

// True when argv[1] exists and begins with "T".
bool is_run_request(const LaunchArgs& args);

// The function code of a text: leading spaces, an optional sign, decimal
// digits up to the first other character; wraps in 16 bits.
int16_t function_code_of(const char* text);

// The entry of `code` in the table, or nullptr.
const FunctionEntry* find_function(std::span<const FunctionEntry> functions, int16_t code);

// The reply command for the shell into `out` (out_size bytes).
void build_reply_command(const ModuleConstants& module, const LaunchArgs& args, char* out,
                         int out_size);

// The words of the running function's launch line after its code and the
// time (argv[4] on): a function started on a given record reads them (the
// shell's Charts start ticker data maintenance with a symbol and a day).
// Empty when the line has none or no function is running.
std::span<char* const> launch_extra_words();

// Runs the module; returns the exit code: 0 when the shell could not be
// restarted or there was no run request, 1 when the current directory has
// no parameter record (a box says it is not a package; nothing is touched).
int run_module(const ModuleConstants& module, const LaunchArgs& args);

}  // namespace vrn
