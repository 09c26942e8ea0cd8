// The terminal back end (termios and terminfo).  Renders video memory to the terminal
// (code page 437 shown as Unicode, CGA colours mapped to the terminal's),
// reads raw keys and decodes them into BIOS key words, waits while the
// terminal is smaller than 80x25, and restores the terminal on every way
// out (normal exit, exec, SIGTERM, SIGHUP, crash signals).
#pragma once

#include <string>

namespace host {

// Selects the terminal back end and takes the terminal. Returns false, with
// the terminal untouched, when standard input/output is not a terminal or
// the terminal type (TERM) is not one that can show the screen; the caller
// then reports start_refusal() and ends.
bool start_terminal();

// Why the last start_terminal() returned false, as a message for the user
// that follows "PROGRAM: " and names the cause and the remedy (an unknown
// TERM: the value and a type to set instead); empty after a good start.
std::string start_refusal();

}  // namespace host
