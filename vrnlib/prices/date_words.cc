// Which days the files' date words can hold, and the box that refuses a
// typed date they cannot.
#include "vrnlib/prices/date_words.h"

#include <cstdint>
#include <cstdio>

#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {
// The two lines of words go on rows 10 and 12, inside a frame that takes rows 8 to 14 and columns
// 5 to 75.
constexpr int16_t kBoxTop = 8, kBoxBottom = 14, kBoxLeft = 5, kBoxRight = 75;
constexpr int16_t kFrameStyle = 4;
constexpr int16_t kFirstLineRow = 10, kLineColumn = 8;
constexpr int16_t kPromptColumn = 21;
constexpr const char* kTitle = " ERROR - Date Cannot Be Stored ";
constexpr const char* kPrompt = "Press any key to exit help message.";
}  // namespace

// Makes the round trip on a scratch word and compares. Day -300 is stored as D4h FFh, which reads
// as -44 and, less 256, as -300 again; day -237 is stored as 13h 00h, gets no correction and comes
// back as 19.
bool date_word_holds(DayNumber day) {
  uint8_t word[2] = {};
  put_word(word, 0, day);
  return get_word_biased(word, 0) == day;
}

// Counts up in 32 bits from the later of the two days. Day -512 gives -511, -237 gives 0, and -600
// with an earliest day of 1 gives 1.
DayNumber first_storable_day_from(DayNumber day, DayNumber earliest) {
  int32_t d = day < earliest ? earliest : day;
  // Never more than 256 days on: a word holds at least one day in 256.
  while (d < INT16_MAX && !date_word_holds(static_cast<DayNumber>(d))) ++d;
  return static_cast<DayNumber>(d);
}

void unstorable_date_line(DayNumber day, DayNumber earliest, int line, char* out, int size) {
  // A negative size would become a huge one in the casts below.
  if (size <= 0) return;
  char date[16];
  if (line == 0) {
    std::snprintf(date, sizeof date, "%s", format_date(day));
    std::snprintf(out, static_cast<size_t>(size), "The data files cannot store the date %s.", date);
  } else {
    std::snprintf(date, sizeof date, "%s", format_date(first_storable_day_from(day, earliest)));
    std::snprintf(out, static_cast<size_t>(size),
                  "The earliest date after it that they can store is %s.", date);
  }
}

bool refuse_unstorable_date(DayNumber day, DayNumber earliest) {
  // A day before `earliest` is refused even when the word would hold it, such as -600 with an
  // earliest day of 1.
  if (day >= earliest && date_word_holds(day)) return false;
  error_beep();
  // save_area takes top, left, bottom, right, but open_window takes left, top, right, bottom.
  SavedArea saved = save_area(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  const ColourPair frame = settings.dialog_frame_colours;
  const ColourPair text = settings.dialog_text_colours;
  open_window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, kFrameStyle, frame.foreground,
              frame.background, frame.foreground, kTitle);
  scroll_window(0, text.foreground, text.background, kBoxTop + 1, kBoxLeft + 1, kBoxBottom - 1,
                kBoxRight - 1, 0);
  for (int line = 0; line < 2; ++line) {
    char words[80];
    unstorable_date_line(day, earliest, line, words, sizeof words);
    write_text_at(static_cast<int16_t>(kFirstLineRow + 2 * line), kLineColumn, text, words);
  }
  clear_message_line(settings.notice_colours);
  write_text_at(kMessageRow, kPromptColumn, settings.notice_colours, kPrompt);
  uint16_t key = 0;
  read_key(&key);
  restore_area(&saved);
  return true;
}

}  // namespace vrn
