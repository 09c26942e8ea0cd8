// Terminfo look-ups for the terminal back end.
#include "host/terminal_caps.h"

#include <term.h>

namespace host {

namespace {

// Terminfo strings may carry padding delays, "$<5>" or "$<2/>", which
// tputs turns into waits; written as bytes they must go.
std::string without_padding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>' && ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' ||
                                     *end == '/'))
        ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

DescriptionResult load_terminal_description() {
  int error = 0;
  if (setupterm(nullptr, 1, &error) == 0) return DescriptionResult::loaded;
  // setupterm's error numbers: 1 a hardcopy terminal, 0 no such (or a
  // generic) description, -1 no terminfo database to look in.
  if (error == 1) return DescriptionResult::hardcopy;
  if (error == 0) return DescriptionResult::unknown;
  return DescriptionResult::no_database;
}

void drop_terminal_description() {
  if (cur_term) del_curterm(cur_term);
}

int terminal_colours() { return tigetnum(const_cast<char*>("colors")); }

std::string terminal_string(const char* capability) {
  char* s = tigetstr(const_cast<char*>(capability));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return without_padding(s);
}

int terminal_number(const char* capability) {
  const int n = tigetnum(const_cast<char*>(capability));
  return n >= 0 ? n : -1;
}

bool terminal_has_colours() {
  // Present means described, even as cancelled, as the terminal library counts it.
  auto present = [](const char* name) { return tigetstr(const_cast<char*>(name)) != nullptr; };
  return terminal_colours() >= 0 && terminal_number("pairs") >= 0 &&
         ((present("setf") && present("setb")) || (present("setaf") && present("setab")) ||
          present("scp"));
}

bool terminal_flag(const char* capability) {
  return tigetflag(const_cast<char*>(capability)) > 0;
}

std::string terminal_format(const char* capability, int first, int second) {
  char* s = tigetstr(const_cast<char*>(capability));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  char* out = tiparm(s, first, second);
  return out ? without_padding(out) : std::string();
}

}  // namespace host
