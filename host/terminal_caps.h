// The running terminal's terminfo description: colours and control and
// key strings, looked up without changing the terminal's modes.  Only the
// terminfo level of the terminal library is used (no curses screen).  Kept
// apart because <term.h> defines macros (lines, columns, tab ...) that
// clash with ordinary names.
#pragma once

#include <string>

namespace host {

// What reading the description of $TERM gave.
enum class DescriptionResult : unsigned char {
  loaded,       // the description is current
  unknown,      // no description of that name (or one too generic to use)
  hardcopy,     // a printing terminal: no screen to draw on
  no_database,  // no terminal descriptions at all, or TERM not set
};

// Reads the description of $TERM without changing the terminal.
DescriptionResult load_terminal_description();
// Drops the description read by load_terminal_description.
void drop_terminal_description();
// Number of colours of the current description (-1 when none).
int terminal_colours();
// A numeric capability (lines, cols ...); -1 when absent.
int terminal_number(const char* capability);
// The description can set colours: colour and pair counts, and strings to
// set the foreground and background (ANSI or the older ones) or a pair.
bool terminal_has_colours();
// A string capability of the current description; empty when absent.
std::string terminal_string(const char* capability);
// A boolean capability (am, xenl ...).
bool terminal_flag(const char* capability);
// A parameterised string capability (setaf, cup ...) with one or two
// parameters filled in; empty when absent.
std::string terminal_format(const char* capability, int first, int second = 0);

}  // namespace host
