// The shell's menu: the seven functions, Settings, Printed Output,
// Commission Schedules and Quit in a framed window, the current date below
// it, a notice line, and the prompt on the message line.  Chosen with the
// arrow keys and Enter, or at once with the entry's number; Esc (and Q)
// choose Quit; F1 shows the page of the shell's message file that explains
// the entries.
#pragma once

namespace vrn::shell {

// Draws the whole menu screen with `selected` highlighted and `notice`
// (may be nullptr) on row 21.
void draw_menu(int selected, const char* notice);

// Lets the user choose; `selected` is where the bar starts and where it is
// left.  Returns the chosen entry (0 to 10).
int choose_menu_entry(int* selected, const char* notice);

}  // namespace vrn::shell
