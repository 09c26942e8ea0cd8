// The way back from a module to the package shell.  restart_shell sends the
// reply launch line: the command without its first two characters, a space
// and the time of sending HHMMSS, scrambled with the reply key (the three
// key characters received at start-up and the hundredths of the time of
// sending), after the command's first two characters ("T ").  The module is
// replaced by the program; only when that fails does the FUNCTION ERROR box
// explain why, and the call returns after a key press.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr char kShellProgram[] = "VRN.EXE";

// The box message for a DOS exec error number; nullptr for none (12, no
// memory, ends the module through fatal_memory_exit instead).
const char* function_error_message(int error_number);

// Builds the reply launch line for `command` into `out` (at least 272
// bytes).  Returns its length or -1.
int16_t build_reply_line(const char* command, char* out, int16_t out_size);

// Replaces the module by `program` with the reply line of `command`.
// Returns only when the program could not be started, with the DOS error
// number (after the box and the key press), or -1 when no line could be
// built.  The headless back end records the replacement and returns 0.
int16_t restart_shell(const char* program, const char* command);

}  // namespace vrn
