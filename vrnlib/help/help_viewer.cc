// show_help: the module's open message file (HelpFile) and the viewer that
// shows one message in its window and pages through it with PgDn and PgUp.
//
// Guarantees: a missing or unopened file makes every request return at
// once; a message whose window does not lie on the screen with at least
// one text row, or whose frame style is unknown, is not shown; lines are
// cut at the window's inside, so nothing is written outside the window and
// the message line; the screen under both comes back as it was.
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_reader.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

// The module-wide open message file: handle and open-state code
// (0 open, -1 missing, 1 present but not openable).
struct HelpFile {
  int16_t handle = 0;
  int16_t state = -1;
};
HelpFile help_file;

// A DOS file name without directory: 8 + "." + 3 characters.
constexpr int kHelpNameLength = 12;
char help_name[kHelpNameLength + 1] = {};

constexpr const char* kPromptOnePage = "Press any key to exit help message.";
constexpr const char* kPromptFirstPage =
    "Press PgDn key to go to next page or any other key to exit.";
constexpr const char* kPromptMiddlePage =
    "Press PgDn key to go to next page or PgUp to go to previous page.";
constexpr const char* kPromptLastPage =
    "Press PgUp key to go to previous page or any other key to exit.";

constexpr int kLastRow = 24;
constexpr int kLastColumn = 79;

// Where the text of a message's window goes.
struct TextArea {
  int16_t top, left, bottom, right;  // the window's inside
  int16_t rows;                      // m: lines per screen page
  int16_t column;                    // column the lines start at
  int16_t width;                     // cells from `column` to the inside's right edge
};

// False for a window the viewer cannot show: off the screen, inverted, no
// text row, no inside column, or an unknown frame style.
bool text_area_of(const MessageEntry& e, TextArea* area) {
  if (e.bottom > kLastRow || e.right > kLastColumn) return false;
  if (e.bottom < e.top + 2 || e.right < e.left + 2) return false;
  if (e.frame_style > 5) return false;
  area->top = static_cast<int16_t>(e.top + 1);
  area->bottom = static_cast<int16_t>(e.bottom - 1);
  area->left = static_cast<int16_t>(e.left + 1);
  area->right = static_cast<int16_t>(e.right - 1);
  area->rows = static_cast<int16_t>(e.bottom - e.top - 1);
  const int inside = e.right - e.left - 1;
  area->column = static_cast<int16_t>(inside <= 2 ? e.left + 1 : e.left + 2);
  area->width = static_cast<int16_t>(area->right - area->column + 1);
  return true;
}

// Blanks the inside and writes the lines from `from`, one a row, until the
// rows are full or a line marked ">" has been written.
// The ring is not walked round a second time: a page ends at the last line
// of the message even when that line lacks its ">".
void show_help_page(const TextArea& area, const HelpLine* first, const HelpLine* from,
                    const char* prompt) {
  const ColourPair text_colours = settings.dialog_text_colours;
  scroll_window(0, text_colours.foreground, text_colours.background, area.top, area.left,
                area.bottom, area.right, 1);
  char cut[kMaxLineLength + 1];
  const HelpLine* line = from;
  for (int16_t written = 0; written < area.rows; ++written) {
    size_t n = std::strlen(line->text);
    if (n > static_cast<size_t>(area.width)) n = static_cast<size_t>(area.width);
    std::memcpy(cut, line->text, n);
    cut[n] = '\0';
    write_text_at(static_cast<int16_t>(area.top + written), area.column, text_colours, cut);
    if (line->mark == kMarkPageLast || line->next == first) break;
    line = line->next;
  }
  show_message_line(prompt, settings.notice_colours);
}

// Steps of PgDn and PgUp: m lines along the ring, never past the first line.
const HelpLine* step_forward(const HelpLine* line, const HelpLine* first, int16_t count) {
  for (int16_t i = 0; i < count && line->next != first; ++i) line = line->next;
  return line;
}
const HelpLine* step_back(const HelpLine* line, const HelpLine* first, int16_t count) {
  for (int16_t i = 0; i < count && line != first; ++i) line = line->prev;
  return line;
}

bool is_key(int16_t extended, uint16_t code, uint16_t wanted) {
  return extended == 1 && code == wanted;
}

void view_message(const HelpMessage& message, const TextArea& area) {
  const MessageEntry& e = message.entry;
  SavedArea window = save_area(e.top, e.left, e.bottom, e.right);
  SavedArea message_row = save_area(kMessageRow, 0, kMessageRow, kLastColumn);

  // A title wider than the frame's top line would be drawn beside the
  // window, over cells nobody saved: it is cut to the line.
  char title[kTitleLength + 1];
  std::memcpy(title, message.title, sizeof title);
  const int inner = e.right - e.left - 1;
  if (std::strlen(title) > static_cast<size_t>(inner)) title[inner] = '\0';

  const ColourPair frame = settings.dialog_frame_colours;
  // The title takes the frame foreground, as in every other dialog of the
  // package: in the background colour it could not be read.
  open_window(e.left, e.top, e.right, e.bottom, e.frame_style, frame.foreground,
              frame.background, frame.foreground, title);

  const HelpLine* first = message.first;
  const HelpLine* top_line = first;
  // Pages are counted from the entry's line count, but never beyond the
  // lines the file really holds: a damaged count offers no empty pages.
  const int16_t lines = e.line_count < message.line_total ? int16_t{e.line_count}
                                                          : message.line_total;
  if (lines > area.rows) {
    const int16_t pages = static_cast<int16_t>((lines + area.rows - 1) / area.rows);
    int16_t page = 1;
    show_help_page(area, first, top_line, kPromptFirstPage);
    while (true) {
      uint16_t code = 0;
      const int16_t extended = read_key(&code);
      if (is_key(extended, code, keys::page_down)) {
        if (page >= pages) continue;
        top_line = step_forward(top_line, first, area.rows);
        ++page;
        show_help_page(area, first, top_line, page == pages ? kPromptLastPage : kPromptMiddlePage);
      } else if (is_key(extended, code, keys::page_up)) {
        if (page <= 1) continue;
        top_line = step_back(top_line, first, area.rows);
        --page;
        show_help_page(area, first, top_line, page == 1 ? kPromptFirstPage : kPromptMiddlePage);
      } else {
        break;
      }
    }
  } else {
    show_help_page(area, first, top_line, kPromptOnePage);
    uint16_t code = 0;
    read_key(&code);
  }

  restore_area(&message_row);
  restore_area(&window);
}

int16_t open_help_file() {
  if (help_file.state == 0) close_checked(help_file.handle);  // never leave a handle behind
  const host::FileResult opened = host::dos_open(help_name, host::OpenMode::read);
  const int16_t handle = opened.handle();
  const int16_t state = check_open(opened, help_name, 1);
  help_file.state = state;
  help_file.handle = state == 0 ? handle : int16_t{0};
  return state;
}

int16_t close_help_file() {
  if (help_file.state != 0) return 0;
  help_file.state = -1;
  return close_checked(help_file.handle) == 0 ? int16_t{0} : int16_t{1};
}

}  // namespace

int16_t show_help(int16_t n) {
  if (n == 0) return open_help_file();
  if (n == -1) return close_help_file();
  if (n < 0 || help_file.state != 0) return n;

  HelpMessage message;
  if (read_message(help_file.handle, n, &message) != 0) return 0;
  TextArea area;
  if (text_area_of(message.entry, &area)) view_message(message, area);
  release_message(&message);
  return 0;
}

void set_help_file_name(const char* name) {
  size_t n = name == nullptr ? 0 : std::strlen(name);
  if (n > static_cast<size_t>(kHelpNameLength)) n = kHelpNameLength;
  if (n > 0) std::memcpy(help_name, name, n);
  help_name[n] = '\0';
}

const char* help_file_name() { return help_name; }

}  // namespace vrn
