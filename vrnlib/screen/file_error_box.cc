// The file error box; see file_error_box.h.
//
// The box stands over rows 8 to 14, columns 3 to 77, in fixed colours
// (black on light grey frame and title, light grey on black inside), so it
// reads the same whatever colours the user chose.  It saves the screen
// under it first and puts every cell back before it returns.
#include "vrnlib/screen/file_error_box.h"

#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr int16_t kBoxLeft = 3, kBoxTop = 8, kBoxRight = 77, kBoxBottom = 14;
constexpr int16_t kFrameStyle = 4;
constexpr int16_t kFrameForeground = 0, kFrameBackground = 7, kTitleForeground = 0;
constexpr ColourPair kTextColours{7, 0};
constexpr int16_t kTextRow = 10;
constexpr int16_t kPromptRow = 12, kPromptColumn = 23;
constexpr const char* kPrompt = "Press any key to exit help message.";

// The longest title the top line can carry: a wider one would start left
// of column 0.
constexpr int kTitleMaximum = 80;
constexpr const char* kSupportLine = "at (555) 019-4730 to relate the circumstances which caused this error.";

struct ReportText {
  const char* first;   // nullptr: no lines
  int16_t column;      // of the first line
  const char* second;  // nullptr: one line only
};

constexpr ReportText kReportTexts[] = {
    {nullptr, 0, nullptr},
    {"A file seek error has occurred. Please contact QOR Technical Support", 6, kSupportLine},
    {"You have run out of disk space on the current drive.  Please exit", 6,
     "the program and create needed disk space by deleting unwanted files."},
    {"A file write error has occurred. Please contact QOR Technical Support", 6, kSupportLine},
    {"A file read error has occurred. Please contact QOR Technical Support", 6, kSupportLine},
    {"Too many files are open. Refer to your DOS manual on how to increase", 6,
     "the FILES parameter in the CONFIG.SYS file in your root directory."},
    {"File or path name not found.", 26, nullptr},
    {"Tried to create a file that already existed.", 19, nullptr},
    {"Attempted to open a read-only file for writing.", 17, nullptr},
    {"A file open error has occurred. Please contact QOR Technical Support", 6, kSupportLine},
    {"A file close error has occurred. Please contact QOR Technical Support", 6, kSupportLine},
    {"This file is damaged. It was not used, and nothing in it was changed.", 6,
     "Choose Check and Repair in the main menu to rebuild it from its data."},
};
constexpr int16_t kReportCodeCount = sizeof(kReportTexts) / sizeof(kReportTexts[0]);

// Column at which the box's top line puts a title of this length (the
// centring rule of the box drawing).
int16_t title_column_of(int length) {
  return static_cast<int16_t>(kBoxLeft + (kBoxRight - kBoxLeft) / 2 - length / 2);
}

}  // namespace

void show_file_error_box(int16_t code, const char* title) {
  // A title longer than the box is centred over it and reaches past its
  // sides; the saved area then widens to the columns the title covers, so
  // the screen still comes back whole.
  char shown_title[kTitleMaximum + 1];
  std::snprintf(shown_title, sizeof shown_title, "%s", title != nullptr ? title : "");
  int length = static_cast<int>(std::strlen(shown_title));
  int16_t left = kBoxLeft, right = kBoxRight;
  if (length > 0 && shown_title[0] != '&') {
    int16_t start = title_column_of(length);
    int16_t end = static_cast<int16_t>(start + length - 1);
    if (start < left) left = start;
    if (end > right) right = end;
  }
  const uint16_t rows = kBoxBottom - kBoxTop + 1;
  const uint16_t columns = static_cast<uint16_t>(right - left + 1);
  auto* saved = static_cast<uint8_t*>(allocate(static_cast<uint16_t>(2 * rows * columns), 0));
  save_screen_area(kBoxTop, left, kBoxBottom, right, saved);

  open_window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, kFrameStyle, kFrameForeground,
              kFrameBackground, kTitleForeground, shown_title);
  scroll_window(0, kTextColours.foreground, kTextColours.background, kBoxTop + 1, kBoxLeft + 1,
                kBoxBottom - 1, kBoxRight - 1, 0);
  if (code > 0 && code < kReportCodeCount) {
    const ReportText& text = kReportTexts[code];
    write_text_at(kTextRow, text.column, kTextColours, text.first);
    if (text.second != nullptr) write_text_at(kTextRow + 1, text.column, kTextColours, text.second);
  }
  write_text_at(kPromptRow, kPromptColumn, kTextColours, kPrompt);

  uint16_t key = 0;
  read_key(&key);

  restore_screen_area(kBoxTop, left, kBoxBottom, right, saved);
  release_memory(saved, 0);
}

}  // namespace vrn
