// The shell's Commission Schedules screen: the schedules of "COMMIS" in a
// window (code, description, number of lines) with a selection bar; Enter
// changes the selected schedule and Ins adds one in the schedule form, Del
// or Ctrl-Backspace deletes it after a yes/no question, F1 shows the help
// page, Esc goes back to the menu.  The form edits the code (of a new
// schedule only: a stored schedule keeps its code, since accounts name
// it), the description and lines 00 to 14; Ctrl-End or Enter on the last
// field stores, Esc leaves without storing.  Lines 15 to 99 that another
// program may have written are kept as they are.
#pragma once

#include <cstdint>

namespace vrn::shell {

inline constexpr char kCommissionScreenTitle[] = " Commission Schedules ";
inline constexpr int kScheduleFormLines = 15;  // lines 00 to 14 on the form

// Help pages of VRNLIB.MSG.
inline constexpr int16_t kHelpScheduleList = 40;
inline constexpr int16_t kHelpScheduleCode = 41;

// Runs the screen until Esc.
void run_commission_screen();

}  // namespace vrn::shell
