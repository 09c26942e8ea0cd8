// The file note on the message line; see file_note_line.h.
#include "vrnlib/screen/file_note_line.h"

#include <cstdio>

#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

// By note code.
constexpr const char* kNoteTexts[] = {
    "",
    "a change a program had only begun when it stopped was dropped",
    "a change left unfinished when a program stopped was put right",
};
constexpr int16_t kNoteCodeCount = sizeof(kNoteTexts) / sizeof(kNoteTexts[0]);

}  // namespace

const char* file_note_text(int16_t code) {
  return code > 0 && code < kNoteCodeCount ? kNoteTexts[code] : "";
}

void show_file_note_line(int16_t code, const char* name) {
  const char* text = file_note_text(code);
  if (text[0] == '\0') return;
  char line[81];
  if (name != nullptr && name[0] != '\0')
    std::snprintf(line, sizeof line, "%s: %s", name, text);
  else
    std::snprintf(line, sizeof line, "%s", text);
  show_at_next_key_wait(line, settings.notice_colours);
}

}  // namespace vrn
