// The shell's two dialogs, each saving the screen area it covers and
// restoring it: a notice that waits for a key, and a yes/no question.
#pragma once

namespace vrn::shell {

// Box rows 9 to 14 with the title, `text` on row 11 and "Press any key to
// continue" on the lower frame line; waits for a key.
void show_notice(const char* title, const char* text);

// Box rows 9 to 14 with the title, `text` on row 11 and `question` on row
// 12 followed by the answer ("No" until answered).  True for Y; N and Esc
// answer No.
bool ask_question(const char* title, const char* text, const char* question);

}  // namespace vrn::shell
