// The message-line side of report_file_note: a note that needs no answer,
// such as "TICLIST: an unfinished change was undone", centred on row 24
// in the notice colours.  It stays there for two seconds, or until a key
// is waiting (the key is left for whoever reads next), and then until the
// next text of the message line replaces it.  The screen layer installs it
// as the file note reporter at start (screen_reports.cc).
#pragma once

#include <cstdint>

namespace vrn {

// The text of a note code (file_errors.h), "" for kNoteNone and unknown codes.
const char* file_note_text(int16_t code);
void show_file_note_line(int16_t code, const char* name);

}  // namespace vrn
