// The terminal modes and size the terminal back end works with, as pure
// functions of what the terminal reports, so that they can be checked
// without a terminal.
#pragma once

#include <termios.h>

namespace host {

// The modes while the program has the terminal, from the user's: no line
// editing, echo or signal keys (Ctrl-C is a key of the program), no flow
// control, CR and LF distinct and 8-bit clean on input, no LF to CR LF on
// output, input kept when an interrupt would flush it, a read returns each
// byte as it comes.
termios program_modes_of(const termios& user);

struct ScreenSize {
  int lines = 0;
  int columns = 0;
};

// The size to draw for at the start: the window size the terminal reports,
// where LINES and COLUMNS in the environment (when positive) stand above
// it, the description's lines and cols where neither says anything, 24x80
// where nothing does.  Zero or less means unknown in every argument.
ScreenSize starting_screen_size(ScreenSize window, const char* lines_variable,
                                const char* columns_variable, ScreenSize described);

}  // namespace host
