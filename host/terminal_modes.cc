// Terminal modes and starting size of the terminal back end.
#include "host/terminal_modes.h"

#include <cstdlib>

namespace host {

termios program_modes_of(const termios& user) {
  termios t = user;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_lflag |= NOFLSH;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

namespace {

// A positive number (C notation: 25, 0x19, 031) that is the whole of the
// variable's text, else 0.
int positive_number(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 0);
  return *end == '\0' && n > 0 && n <= 0x7FFF ? static_cast<int>(n) : 0;
}

}  // namespace

ScreenSize starting_screen_size(ScreenSize window, const char* lines_variable,
                                const char* columns_variable, ScreenSize described) {
  ScreenSize size = window;
  if (const int n = positive_number(lines_variable); n > 0) size.lines = n;
  if (const int n = positive_number(columns_variable); n > 0) size.columns = n;
  if (size.lines <= 0) size.lines = described.lines;
  if (size.columns <= 0) size.columns = described.columns;
  // Nothing known at all: the classic terminal.
  if (size.lines <= 0) size.lines = 24;
  if (size.columns <= 0) size.columns = 80;
  return size;
}

}  // namespace host
