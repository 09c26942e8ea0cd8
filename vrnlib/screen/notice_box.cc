// The notice box and the end of a report dialog.
#include "vrnlib/screen/notice_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "vrnlib/screen/printer.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

// The text centred between the columns left and right (both inside), cut
// to their width.
void write_centred(int16_t row, int16_t left, int16_t right, ColourPair colours, const char* text) {
  if (text == nullptr || right < left) return;
  const size_t width = static_cast<size_t>(right - left + 1);
  const std::string shown(text, std::min(std::strlen(text), width));
  const int16_t column = static_cast<int16_t>(left + (width - shown.size()) / 2);
  write_text_at(row, column, colours, shown.c_str());
}

void wait_for_any_key() {
  uint16_t code = 0;
  read_key(&code);
}

}  // namespace

void show_notice_box(const char* title, const char* const* lines, int count) {
  if (count < 1) count = 1;
  if (count > kNoticeMostLines) count = kNoticeMostLines;
  const int16_t bottom = static_cast<int16_t>(kNoticeTop + count + 4);
  const ColourPair frame = settings.dialog_frame_colours;
  const ColourPair text = settings.dialog_text_colours;
  SavedArea saved = save_area(kNoticeTop, kNoticeLeft, bottom, kNoticeRight);
  draw_box(kNoticeTop, bottom, kNoticeLeft, kNoticeRight, 4, frame.foreground, frame.background,
           frame.foreground, title == nullptr ? "" : title);
  scroll_window(0, text.foreground, text.background, static_cast<int16_t>(kNoticeTop + 1),
                static_cast<int16_t>(kNoticeLeft + 1), static_cast<int16_t>(bottom - 1),
                static_cast<int16_t>(kNoticeRight - 1), 1);
  const int16_t inside_left = static_cast<int16_t>(kNoticeLeft + 2);
  const int16_t inside_right = static_cast<int16_t>(kNoticeRight - 2);
  for (int i = 0; lines != nullptr && i < count; ++i) {
    write_centred(static_cast<int16_t>(kNoticeTop + 2 + i), inside_left, inside_right, text, lines[i]);
  }
  write_centred(static_cast<int16_t>(bottom - 1), inside_left, inside_right, text, kNoticePrompt);
  wait_for_any_key();
  restore_area(&saved);
}

void report_outcome_text(char* out, size_t size, int32_t pages, int32_t items, const char* item_one,
                         const char* item_many, bool stopped) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s: %ld %s, %ld %s.", stopped ? "Report stopped by Esc" : "Report printed",
                static_cast<long>(pages), pages == 1 ? "page" : "pages", static_cast<long>(items),
                items == 1 ? item_one : item_many);
}

void show_report_outcome(int16_t top, int16_t left, int16_t bottom, int16_t right, ColourPair colours,
                         const char* outcome) {
  if (bottom - top < 3 || right - left < 2) return;
  const int16_t inside_left = static_cast<int16_t>(left + 1);
  const int16_t inside_right = static_cast<int16_t>(right - 1);
  scroll_window(0, colours.foreground, colours.background, static_cast<int16_t>(top + 1), inside_left,
                static_cast<int16_t>(bottom - 1), inside_right, 1);
  const int16_t status = printer_status(0);
  const bool trouble = status < 0 || (status & (kPrinterOutOfPaper | kPrinterIoErrorBit)) != 0;
  write_centred(static_cast<int16_t>(top + 1), inside_left, inside_right, colours, outcome);
  write_centred(static_cast<int16_t>(top + 2), inside_left, inside_right, colours,
                trouble ? kReportPrinterTrouble : kReportViewHint);
  write_centred(static_cast<int16_t>(bottom - 1), inside_left, inside_right, colours, kNoticePrompt);
  wait_for_any_key();
}

}  // namespace vrn
