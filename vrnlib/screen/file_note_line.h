// The message-line side of report_file_note: a note that needs no answer,
// such as "TICLIST: a change left unfinished when a program stopped was
// put right", centred on row 24 in the notice colours while the program
// next waits for a key, the row put back once the key came
// (show_at_next_key_wait).  The screen layer installs it as the file note
// reporter at start (screen_reports.cc).
#pragma once

#include <cstdint>

namespace vrn {

// The text of a note code (file_errors.h), "" for kNoteNone and unknown codes.
const char* file_note_text(int16_t code);
void show_file_note_line(int16_t code, const char* name);

}  // namespace vrn
