// Terminfo look-ups for the terminal back end.
#include "host/terminal_caps.h"

#include <curses.h>
#include <term.h>

namespace host {

bool load_terminal_description() {
  int error = 0;
  return setupterm(nullptr, 1, &error) == OK;
}

void drop_terminal_description() {
  if (cur_term) del_curterm(cur_term);
}

int terminal_colours() { return tigetnum(const_cast<char*>("colors")); }

std::string terminal_string(const char* capability) {
  char* s = tigetstr(const_cast<char*>(capability));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

}  // namespace host
