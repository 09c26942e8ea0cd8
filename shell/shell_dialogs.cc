// The shell's notice and question boxes.
#include "shell/shell_dialogs.h"

#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

constexpr int16_t kTop = 9, kBottom = 14, kLeft = 4, kRight = 75;

int16_t centred(const char* text) {
  const auto length = static_cast<int>(strnlen(text, 70));
  return static_cast<int16_t>((80 - length) / 2);
}

SavedArea open_dialog(const char* title) {
  const Settings& s = settings;
  SavedArea area = save_area(kTop, kLeft, kBottom, kRight);
  scroll_window(0, s.dialog_text_colours.foreground, s.dialog_text_colours.background, kTop,
                kLeft, kBottom, kRight, 1);
  draw_box(kTop, kBottom, kLeft, kRight, 4, s.dialog_frame_colours.foreground,
           s.dialog_frame_colours.background, s.dialog_frame_colours.foreground, title);
  return area;
}

}  // namespace

void show_notice(const char* title, const char* text) {
  const Settings& s = settings;
  SavedArea area = open_dialog(title);
  write_text_at(11, centred(text), s.dialog_text_colours, text);
  constexpr char kPressAnyKey[] = "Press any key to continue";
  write_text_at(kBottom, centred(kPressAnyKey),
                ColourPair{s.dialog_text_colours.foreground, s.dialog_frame_colours.background},
                kPressAnyKey);
  uint16_t key = 0;
  read_key(&key);
  restore_area(&area);
}

bool ask_question(const char* title, const char* text, const char* question) {
  const Settings& s = settings;
  SavedArea area = open_dialog(title);
  write_text_at(11, centred(text), s.dialog_text_colours, text);
  const int16_t column = static_cast<int16_t>(centred(question) - 2);
  write_text_at(12, column, s.dialog_text_colours, question);
  const auto answer_column = static_cast<int16_t>(column + std::strlen(question) + 1);
  write_text_at(12, answer_column, s.input_colours, "N");
  write_text_at(12, static_cast<int16_t>(answer_column + 1), s.field_colours, "o");
  set_cursor(12, answer_column);
  set_cursor_shape(0, 6, 7);
  // Esc answers No: it backs out of every other screen of the shell too.
  const bool yes = ask_yes_no_or_key(1, 0, keys::esc) == 1;
  write_text_at(12, answer_column,
                ColourPair{s.notice_colours.foreground, s.dialog_text_colours.background},
                yes ? "Yes" : "No ");
  set_cursor_shape(1, 6, 7);
  restore_area(&area);
  return yes;
}

}  // namespace vrn::shell
