// The shell's way to a chart, as a user takes it: past the current date
// question, Charts from the menu, the symbol typed at its prompt.
#pragma once

#include <string_view>

#include "tests/e2e/tmux_session.h"

namespace e2e {

// False (the screen tells where it stopped) if a step's screen did not come.
inline bool open_chart_from_menu(TmuxSession& s, std::string_view symbol) {
  if (!s.started()) return false;
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  if (!s.wait_for_text("C  Charts")) return false;
  s.send_text("c");
  if (!s.wait_for_text("The symbol to chart")) return false;
  s.send_line(symbol);
  return true;
}

}  // namespace e2e
