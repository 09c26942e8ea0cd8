// Drawing the shell's menu and reading the choice.
#include "shell/menu_screen.h"

#include <cstdio>
#include <cstring>

#include "shell/shell_functions.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

constexpr int16_t kTop = 2, kBottom = 19, kLeft = 20, kRight = 59;
constexpr int16_t kFirstEntryRow = 4, kEntryColumn = 23, kEntryWidth = 34;
constexpr char kPrompt[] = "Choose with the arrow keys and Enter; a number starts at once.  F1 help.";
// The bar's marker: a monochrome terminal may show the bar no brighter than
// the entries beside it, so the selected entry also carries a pointer.
constexpr char kMarker[] = "\x10";
constexpr int16_t kMarkerColumn = 22;
constexpr char kMenuHelpFile[] = "VRNSHELL.MSG";
constexpr int16_t kMenuHelpPage = 1;

void draw_entry(int entry, bool selected) {
  const Settings& s = settings;
  const ColourPair plain{s.window_colours.title_foreground, s.window_colours.background};
  char text[kEntryWidth + 1];
  // Titles are cut to the entry's width; the menu never draws past its frame.
  // The functions, Settings and Printed Output are chosen by 1 to 9,
  // Commission Schedules by 0, Import and Export by I, Check and Repair by
  // R, Charts by C, Quit by Q.
  const char key = entry == kMenuQuit                   ? 'Q'
                   : entry == kMenuCharts              ? 'C'
                   : entry == kMenuImportExport        ? 'I'
                   : entry == kMenuCheckAndRepair      ? 'R'
                   : entry == kMenuCommissionSchedules ? '0'
                                                        : static_cast<char>('1' + entry);
  std::snprintf(text, sizeof text, " %c  %-*.*s", key,
                kEntryWidth - 4, kEntryWidth - 4, kMenu[entry].title);
  // The Quit entry stands one row apart from the others.
  const auto row = static_cast<int16_t>(kFirstEntryRow + entry + (entry == kMenuQuit ? 1 : 0));
  write_text_at(row, kEntryColumn, selected ? s.input_colours : plain, text);
  write_text_at(row, kMarkerColumn, plain, selected ? kMarker : " ");
}

// F1: the page that explains the menu's entries, from the shell's own
// message file; a beep when the package has none.
void show_menu_help() {
  const char* previous = help_file_name();
  char kept[16];
  std::snprintf(kept, sizeof kept, "%s", previous);
  set_help_file_name(kMenuHelpFile);
  if (show_help(0) == 0) {
    show_help(kMenuHelpPage);
    show_help(-1);
  } else {
    short_beep();
  }
  set_help_file_name(kept);
}

}  // namespace

void draw_menu(int selected, const char* notice) {
  const Settings& s = settings;
  clear_screen_coloured(s.screen_colours);
  draw_box(kTop, kBottom, kLeft, kRight, 2, s.window_colours.frame_foreground,
           s.window_colours.background, s.window_colours.title_foreground, " Data Maintenance ");
  scroll_window(0, s.window_colours.title_foreground, s.window_colours.background, kTop + 1,
                kLeft + 1, kBottom - 1, kRight - 1, 0);
  for (int entry = 0; entry < kMenuEntries; ++entry) draw_entry(entry, entry == selected);

  char date_line[48];
  std::snprintf(date_line, sizeof date_line, "Current date: %s", format_date(s.current_date));
  write_text_at(kBottom + 1, static_cast<int16_t>((80 - std::strlen(date_line)) / 2), s.screen_colours,
                date_line);
  if (notice != nullptr && notice[0] != '\0')
    write_text_at(kBottom + 2, static_cast<int16_t>((80 - std::strlen(notice)) / 2), s.notice_colours,
                  notice);
  show_message_line(kPrompt, s.input_colours);
  set_cursor_shape(1, 6, 7);
}

int choose_menu_entry(int* selected, const char* notice) {
  if (*selected < 0 || *selected >= kMenuEntries) *selected = 0;
  draw_menu(*selected, notice);
  for (;;) {
    uint16_t code = 0;
    const bool extended = read_key(&code) != 0;
    int next = *selected;
    if (extended) {
      if (code == keys::up) next = (*selected + kMenuEntries - 1) % kMenuEntries;
      else if (code == keys::down) next = (*selected + 1) % kMenuEntries;
      else if (code == keys::home || code == keys::page_up) next = 0;
      else if (code == keys::end || code == keys::page_down) next = kMenuEntries - 1;
      else if (code == keys::f1) {
        show_menu_help();
        continue;
      } else continue;
    } else if (code == keys::enter) {
      return *selected;
    } else if (code == keys::esc || code == 'q' || code == 'Q') {
      return kMenuQuit;
    } else if ((code >= '1' && code < '1' + kMenuCommissionSchedules) || code == '0' || code == 'i' ||
               code == 'I' || code == 'r' || code == 'R' || code == 'c' || code == 'C') {
      next = code == '0'                 ? kMenuCommissionSchedules
             : code == 'i' || code == 'I' ? kMenuImportExport
             : code == 'r' || code == 'R' ? kMenuCheckAndRepair
             : code == 'c' || code == 'C' ? kMenuCharts
                                          : code - '1';
      draw_entry(*selected, false);
      draw_entry(next, true);
      *selected = next;
      return next;
    } else {
      short_beep();
      continue;
    }
    draw_entry(*selected, false);
    draw_entry(next, true);
    *selected = next;
  }
}

}  // namespace vrn::shell
