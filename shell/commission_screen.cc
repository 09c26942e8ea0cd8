// The Commission Schedules screen of the shell (see commission_screen.h).
#include "shell/commission_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/commission_schedules.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/number_forms.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

// --- the list ---
constexpr int16_t kFirstListRow = 3;
constexpr int kListRows = 19;  // rows 3 to 21
constexpr int16_t kCodeColumn = 2, kDescriptionColumn = 10, kLinesColumn = 53;
constexpr char kListKeys[] = "Enter changes  Ins adds  Del deletes  F1 help  Esc back to the menu";
constexpr char kEmptyList[] = "No commission schedule yet: Ins adds one.";

// --- the form ---
constexpr char kFormTitle[] = " Commission Schedule ";
constexpr int16_t kCodeRow = 2, kDescriptionRow = 3, kNoteRow = 4, kHeadingRow = 5;
constexpr int16_t kFirstLineRow = 7;
constexpr int16_t kLabelColumn = 3, kValueColumn = 17;
constexpr char kFormKeys[] = "Ctrl-End stores the schedule.  Esc leaves without storing.";

// The fields of one line, left to right.
struct LineColumn {
  int field;  // record field number
  int16_t column;
  uint16_t type;
  const char* minimum;
  int16_t help;
  const char* heading;
  const char* prompt;
};
constexpr LineColumn kLineColumns[] = {
    {.field = schedule_field::up_to, .column = 8, .type = 'R', .minimum = "", .help = 43,
     .heading = "up to $",
     .prompt = "Enter the largest trade value in dollars for this line; empty: no limit."},
    // No lower bounds: a bound would rewrite a value another program stored
    // below it as soon as the user moved through the field.
    {.field = schedule_field::fixed, .column = 17, .type = 'M', .minimum = "", .help = 44,
     .heading = "fixed $", .prompt = "Enter the fixed charge per trade in dollars."},
    {.field = schedule_field::percent, .column = 26, .type = 'M', .minimum = "", .help = 45,
     .heading = "percent", .prompt = "Enter the percent of the trade value."},
    {.field = schedule_field::per_share, .column = 35, .type = 'R', .minimum = "", .help = 46,
     .heading = "cents/share", .prompt = "Enter the charge per share in cents."},
    {.field = schedule_field::minimum, .column = 48, .type = 'R', .minimum = "", .help = 47,
     .heading = "minimum $", .prompt = "Enter the minimum commission per trade in whole dollars."},
};
constexpr int kLineFieldCount = 5;
constexpr int kCodeField = 0, kDescriptionField = 1, kFirstLineField = 2;
constexpr int kFormFields = kFirstLineField + kScheduleFormLines * kLineFieldCount;

constexpr int line_field(int line, int column) { return kFirstLineField + line * kLineFieldCount + column; }

Schedule before_edit, after_edit;

// The text of a raw field as the form shows it: up to its NUL, without
// trailing blanks (the field editor hands texts back without them).
std::string shown_text(const ScheduleLine& line, int f) {
  std::string text(line.fields[f], strnlen(line.fields[f], schedule_field_width(f)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void draw_list(const std::vector<ScheduleEntry>& entries, int top, int selected) {
  const Settings& s = settings;
  const WindowColours& w = s.window_colours;
  clear_screen_coloured(s.screen_colours);
  draw_box(0, 22, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground,
           kCommissionScreenTitle);
  scroll_window(0, s.screen_colours.foreground, s.screen_colours.background, 1, 1, 21, 78, 0);
  write_text_at(1, kCodeColumn, s.screen_colours, "code");
  write_text_at(1, kDescriptionColumn, s.screen_colours, "description");
  write_text_at(1, kLinesColumn, s.screen_colours, "lines");
  draw_divider(2, 0, 79, w.frame_foreground, w.background);
  for (int r = 0; r < kListRows; ++r) {
    const size_t at = static_cast<size_t>(top + r);
    if (at >= entries.size()) break;
    const ScheduleEntry& e = entries[at];
    char text[80];
    std::snprintf(text, sizeof text, "%-*.*s%-*.*s%-5d", kDescriptionColumn - kCodeColumn,
                  kDescriptionColumn - kCodeColumn - 1, e.code.c_str(),
                  kLinesColumn - kDescriptionColumn, kLinesColumn - kDescriptionColumn - 1,
                  e.description.c_str(), e.lines);
    const ColourPair colours = static_cast<int>(at) == selected ? s.input_colours : s.field_colours;
    write_text_at(static_cast<int16_t>(kFirstListRow + r), kCodeColumn, colours, text);
  }
  if (entries.empty())
    write_text_at(11, static_cast<int16_t>((80 - std::strlen(kEmptyList)) / 2), s.screen_colours,
                  kEmptyList);
  show_message_line(kListKeys, s.input_colours);
  set_cursor_shape(1, 6, 7);
}

// The display form of a value, as the field editor leaves it.
void show_value(const FieldDef& f, const char* text) {
  char display[64] = {};
  std::snprintf(display, sizeof display, "%s", text);
  if (f.type_letter == 'M' && display[0] != '\0') group_thousands(display, f.length);
  else if (f.type_letter == 'R') right_align(display, text, static_cast<int16_t>(f.length - 1));
  const ColourPair c = settings.field_colours;
  show_field_value(f.row, f.column, c.foreground, c.background, f.length, "", display);
}

void set_field_text(FieldDef* f, const std::string& text) {
  std::snprintf(f->initial_value, f->length, "%s", text.c_str());
  std::snprintf(f->value_text, f->length, "%s", text.c_str());
}

void build_form(FieldDef* form) {
  form[kCodeField] = {.row = kCodeRow,
                      .column = kValueColumn,
                      .required = 1,
                      .length = kScheduleCodeLength + 1,
                      .type_letter = 'B',
                      .help_number = kHelpScheduleCode,
                      .prompt = "Enter the schedule's code: up to 5 letters or digits."};
  form[kDescriptionField] = {
      .row = kDescriptionRow,
      .column = kValueColumn,
      .length = static_cast<uint16_t>(schedule_field_width(schedule_field::description) + 1),
      .type_letter = 'A',
      .help_number = kHelpScheduleCode + 1,
      .prompt = "Enter a description of the schedule."};
  for (int line = 0; line < kScheduleFormLines; ++line) {
    for (int c = 0; c < kLineFieldCount; ++c) {
      const LineColumn& lc = kLineColumns[c];
      form[line_field(line, c)] = {
          .row = static_cast<int16_t>(kFirstLineRow + line),
          .column = lc.column,
          .length = static_cast<uint16_t>(schedule_field_width(lc.field) + 1),
          .type_letter = lc.type,
          .help_number = lc.help,
          .minimum = lc.minimum,
          .prompt = lc.prompt};
    }
  }
}

// Fills the fields from the schedule as read.
void fill_form(FieldDef* form, const Schedule& schedule) {
  set_field_text(&form[kDescriptionField],
                 shown_text(schedule.lines[0], schedule_field::description));
  for (int line = 0; line < kScheduleFormLines; ++line)
    for (int c = 0; c < kLineFieldCount; ++c)
      set_field_text(&form[line_field(line, c)],
                     shown_text(schedule.lines[line], kLineColumns[c].field));
}

void draw_form(FieldDef* form, const Schedule& schedule) {
  const Settings& s = settings;
  const WindowColours& w = s.window_colours;
  clear_screen_coloured(s.screen_colours);
  draw_box(0, 22, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground, kFormTitle);
  scroll_window(0, s.screen_colours.foreground, s.screen_colours.background, 1, 1, 21, 78, 0);
  write_text_at(kCodeRow, kLabelColumn, s.screen_colours, "Code");
  write_text_at(kDescriptionRow, kLabelColumn, s.screen_colours, "Description");
  int kept = 0;
  for (int n = kScheduleFormLines; n < kScheduleLineCount; ++n)
    kept += schedule.lines[n].exists ? 1 : 0;
  if (kept > 0) {
    char note[80];
    std::snprintf(note, sizeof note, "%d more line%s after line %02d, kept as they are.", kept,
                  kept == 1 ? "" : "s", kScheduleFormLines - 1);
    write_text_at(kNoteRow, kLabelColumn, s.notice_colours, note);
  }
  write_text_at(kHeadingRow, kLabelColumn, s.screen_colours, "line");
  for (const LineColumn& lc : kLineColumns)
    write_text_at(kHeadingRow, lc.column, s.screen_colours, lc.heading);
  draw_divider(6, 0, 79, w.frame_foreground, w.background);
  for (int line = 0; line < kScheduleFormLines; ++line) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", line);
    write_text_at(static_cast<int16_t>(kFirstLineRow + line), kLabelColumn + 1, s.screen_colours,
                  number);
  }
  for (int i = 0; i < kFormFields; ++i) show_value(form[i], form[i].initial_value);
  write_text_at(23, static_cast<int16_t>((80 - std::strlen(kFormKeys)) / 2), s.screen_colours,
                kFormKeys);
}

// The schedule the form describes: `before` with what the user changed.
void collect_form(FieldDef* form, const Schedule& before, const char* code, Schedule* after) {
  *after = before;
  std::memset(after->code, 0, sizeof after->code);
  std::strncpy(after->code, code, kScheduleCodeLength);
  const std::string description = form[kDescriptionField].value_text;
  if (description != shown_text(before.lines[0], schedule_field::description))
    set_schedule_field(&after->lines[0], schedule_field::description, description.c_str());
  for (int line = 0; line < kScheduleFormLines; ++line) {
    ScheduleLine& l = after->lines[line];
    bool changed = false, any_text = false;
    for (int c = 0; c < kLineFieldCount; ++c) {
      const int f = kLineColumns[c].field;
      const std::string text = form[line_field(line, c)].value_text;
      any_text = any_text || !text.empty();
      if (text == shown_text(before.lines[line], f)) continue;
      changed = true;
      set_schedule_field(&l, f, text.c_str());
    }
    // A line is made by typing into it and goes when all of it is
    // emptied; line 00 is the schedule itself and always stays.
    if (line == 0) l.exists = true;
    else if (before.lines[line].exists) l.exists = !(changed && !any_text);
    else l.exists = any_text;
  }
}

// The field reached from `current` by the key the editor handed back.
int next_field(int current, bool extended, uint16_t key) {
  const bool on_lines = current >= kFirstLineField;
  const int line = on_lines ? (current - kFirstLineField) / kLineFieldCount : -1;
  const int column = on_lines ? (current - kFirstLineField) % kLineFieldCount : 0;
  if (extended && (key == keys::up || key == keys::page_up)) {
    if (!on_lines || line == 0) return kDescriptionField;
    return key == keys::page_up ? line_field(0, column) : line_field(line - 1, column);
  }
  if (extended && (key == keys::down || key == keys::page_down)) {
    if (!on_lines) return line_field(0, 0);
    if (key == keys::page_down) return line_field(kScheduleFormLines - 1, column);
    return line < kScheduleFormLines - 1 ? line_field(line + 1, column) : current;
  }
  if (extended && key == keys::left) return std::max(kDescriptionField, current - 1);
  return std::min(kFormFields - 1, current + 1);
}

// Edits the schedule `code`, or a new one when `code` is null.  The code
// of the schedule stored, or empty.
std::string edit_schedule(const char* code) {
  FieldDef form[kFormFields];
  build_form(form);
  allocate_field_buffers(form, kFormFields);
  before_edit = Schedule{};
  if (code != nullptr) {
    read_schedule(code, &before_edit);
    set_field_text(&form[kCodeField], before_edit.code);
    fill_form(form, before_edit);
  }
  draw_form(form, before_edit);
  std::string stored;
  int current = code != nullptr ? kDescriptionField : kCodeField;
  for (int guard = 0; guard < 100000; ++guard) {
    FieldDef& field = form[current];
    uint16_t key = 0;
    const bool extended = edit_field(&field, &key) != 0;
    std::snprintf(field.initial_value, field.length, "%s", field.value_text);
    if (!extended && key == keys::esc) break;
    if (current == kCodeField) {
      if (field.value_text[0] == '\0') {
        error_beep();
        continue;
      }
      read_schedule(field.value_text, &before_edit);
      if (before_edit.lines[0].exists) {
        error_beep();
        char text[80];
        std::snprintf(text, sizeof text, "There is a schedule %s already: choose it in the list.",
                      field.value_text);
        show_notice(kFormTitle, text);
        before_edit = Schedule{};
        continue;
      }
      // Lines of this code that another program left without a line 00
      // are shown, so that nothing is written over unseen.
      fill_form(form, before_edit);
      draw_form(form, before_edit);
      current = kDescriptionField;
      continue;
    }
    const bool save = (extended && key == keys::ctrl_end) ||
                      (!extended && key == keys::enter && current == kFormFields - 1);
    if (save) {
      collect_form(form, before_edit, form[kCodeField].value_text, &after_edit);
      if (!schedule_changes_fit(before_edit, after_edit)) {
        // Nothing is written: a schedule goes in whole or not at all.
        show_notice(kFormTitle, "The schedule file is full: 32,767 lines, the most it can hold.");
        continue;
      }
      if (!store_schedule_changes(before_edit, after_edit))
        show_notice(kFormTitle, "The schedule could not be stored whole.");
      stored = after_edit.code;
      break;
    }
    current = next_field(current, extended, key);
  }
  free_field_buffers(form, kFormFields);
  return stored;
}

int index_of(const std::vector<ScheduleEntry>& entries, const std::string& code) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].code == code) return static_cast<int>(i);
  return 0;
}

void delete_selected(const ScheduleEntry& e) {
  char text[80];
  std::snprintf(text, sizeof text, "Schedule %s and its %d line%s will be deleted.",
                e.code.c_str(), e.lines, e.lines == 1 ? "" : "s");
  if (!ask_question(kCommissionScreenTitle, text, "Delete it?")) return;
  if (!delete_schedule(e.code.c_str()))
    show_notice(kCommissionScreenTitle, "The schedule could not be deleted whole.");
}

}  // namespace

void run_commission_screen() {
  set_help_file_name("VRNLIB.MSG");
  show_help(0);
  if (open_commission_list() != 0) {
    show_help(-1);
    return;
  }
  std::vector<ScheduleEntry> entries = list_schedules();
  int selected = 0, top = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    const int count = static_cast<int>(entries.size());
    selected = std::clamp(selected, 0, std::max(0, count - 1));
    top = std::clamp(top, std::max(0, selected - kListRows + 1), selected);
    draw_list(entries, top, selected);
    uint16_t code = 0;
    const bool extended = read_key(&code) != 0;
    bool add = false, change = false, remove = false;
    if (extended) {
      switch (code) {
        case keys::up: --selected; break;
        case keys::down: ++selected; break;
        case keys::page_up: selected -= kListRows; break;
        case keys::page_down: selected += kListRows; break;
        case keys::home: selected = 0; break;
        case keys::end: selected = count - 1; break;
        case keys::f1: show_help(kHelpScheduleList); break;
        case keys::ins: add = true; break;
        case keys::del: remove = true; break;
        default: short_beep(); break;
      }
    } else if (code == keys::esc) {
      break;
    } else if (code == keys::enter) {
      (count == 0 ? add : change) = true;
    } else if (code == keys::ctrl_backspace) {
      remove = true;
    } else {
      short_beep();
    }
    if (add || change) {
      const std::string done =
          edit_schedule(change ? entries[static_cast<size_t>(selected)].code.c_str() : nullptr);
      entries = list_schedules();
      if (!done.empty()) selected = index_of(entries, done);
    } else if (remove) {
      if (count == 0) {
        short_beep();
        continue;
      }
      delete_selected(entries[static_cast<size_t>(selected)]);
      entries = list_schedules();
    }
  }
  close_commission_list();
  show_help(-1);
}

}  // namespace vrn::shell
