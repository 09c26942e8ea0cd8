// The terminal back end (ncursesw).  Renders video memory to the terminal
// (code page 437 shown as Unicode, CGA colours mapped to the terminal's),
// reads raw keys and decodes them into BIOS key words, waits while the
// terminal is smaller than 80x25, and restores the terminal on every way
// out (normal exit, exec, SIGTERM, SIGHUP, crash signals).
#pragma once

namespace host {

// Selects the terminal back end and takes the terminal. Returns false when
// standard input/output is not a terminal (the caller then reports it).
bool start_terminal();

}  // namespace host
