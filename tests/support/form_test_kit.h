// Brief form tests on the headless back end: a field definition, a key
// script, and what the edit left behind (returned key, value text, numeric
// value, beeps, the field's cells and their colours).
//
//   FieldRun r = run_field({.type = 'C', .length = 2, .allowed = "YNyn"}, "y");
//   EXPECT_EQ(r.key, 'Y');
//
// Key scripts are typed text with named keys in angle brackets: <Enter>,
// <Esc>, <BS>, <Left>, <F1>, <Ins>, <CtrlLeft> ... (see kNamedKeys); "<lt>"
// types a "<".  The keys of a run reach the program only once it waits,
// as a user's would, so the editor's keyboard flush does not take them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"

namespace vrn::form_test {

// Colours of the roles in form tests, as attribute bytes.
inline constexpr uint8_t kScreenAttr = 0x07;  // light grey on black
inline constexpr uint8_t kFieldAttr = 0x1F;   // white on blue
inline constexpr uint8_t kInputAttr = 0x70;   // black on light grey

// Starts the headless machine and sets the colour roles and "MDY/".
inline void start_form_test(const char* date_order = "MDY/") {
  host::start_headless();
  settings = Settings{};
  settings.screen_colours = {7, 0};
  settings.field_colours = {15, 1};
  settings.input_colours = {0, 7};
  std::snprintf(settings.date_order, sizeof settings.date_order, "%s", date_order);
}

struct NamedKey {
  const char* name;
  uint16_t code;
  bool extended;
};
inline constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13, false},     {"CtrlEnter", 10, false}, {"Esc", 27, false},
    {"BS", 8, false},         {"CtrlBS", 127, false},   {"CtrlD", 4, false},
    {"CtrlK", 11, false},     {"CtrlP", 16, false},     {"lt", '<', false},
    {"CtrlC", 3, true},       {"F1", 59, true},         {"F3", 61, true},
    {"ShiftF3", 86, true},    {"Home", 71, true},       {"Up", 72, true},
    {"PgUp", 73, true},       {"Left", 75, true},       {"Right", 77, true},
    {"End", 79, true},        {"Down", 80, true},       {"PgDn", 81, true},
    {"Ins", 82, true},        {"Del", 83, true},        {"CtrlLeft", 115, true},
    {"CtrlRight", 116, true}, {"CtrlEnd", 117, true},   {"CtrlPgDn", 118, true},
    {"CtrlHome", 119, true},  {"CtrlPgUp", 132, true},
};

// Queues the script's keys behind a pause.  An unknown name is typed as text.
inline void push_keys(std::string_view script) {
  host::push_pause();
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] == '<') {
      size_t close = script.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view name = script.substr(i + 1, close - i - 1);
        const NamedKey* found = nullptr;
        for (const NamedKey& k : kNamedKeys) {
          if (name == k.name) found = &k;
        }
        if (found != nullptr) {
          if (found->extended) {
            host::push_extended(static_cast<uint8_t>(found->code));
          } else {
            host::push_char(static_cast<uint8_t>(found->code));
          }
          i = close + 1;
          continue;
        }
      }
    }
    host::push_char(static_cast<uint8_t>(script[i]));
    ++i;
  }
}

// The field a test edits, given in brief: a type A field of length 10
// at row 5, column 10 unless told otherwise; everything else not
// given is empty or zero.  field_def_of turns it into the FieldDef.
struct TestField {
  char type = 'A';
  uint16_t length = 10;
  int16_t required = 0;
  const char* initial = "";
  const char* mask = "";
  const char* allowed = "";
  const char* maximum = "";
  const char* minimum = "";
  const char* position_types = "";
  int16_t row = 5;
  int16_t column = 10;
  int16_t help = 0;
  const char* prompt = "";
};

inline FieldDef field_def_of(const TestField& s) {
  FieldDef f;
  f.row = s.row;
  f.column = s.column;
  f.required = s.required;
  f.length = s.length;
  f.type_letter = static_cast<uint8_t>(s.type);
  f.help_number = s.help;
  f.mask_text = s.mask;
  f.position_types = s.position_types;
  f.allowed_codes = s.allowed;
  f.maximum = s.maximum;
  f.minimum = s.minimum;
  f.prompt = s.prompt;
  return f;
}

// The field as the user saw it while the editor waited for a key.
struct Wait {
  std::string cells;     // the field's cells
  uint8_t cells_attr;    // attribute of its first cell
  int cursor_column;     // offset of the cursor from the field's first cell
  uint8_t cursor_start;  // cursor start line register (0x20: hidden)
  uint8_t cursor_end;
  std::string message;   // row 24
};

// What one edit left behind.
struct FieldRun {
  std::vector<Wait> waits;  // one per key wait, in order
  uint16_t key = 0;
  int16_t extended = 0;
  std::string value;
  double numeric = 0.0;
  int beeps = 0;
  std::string cells;      // the field's cells after the edit
  uint8_t cells_attr = 0;  // attribute of its first cell
};

// The `length` - 1 cells of a field on the screen.
inline std::string field_cells(int16_t row, int16_t column, uint16_t length) {
  std::string s;
  for (int c = column; c < column + length - 1 && c < 80; ++c) {
    uint8_t ch = host::cell_char(row, c);
    s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return s;
}

// Edits the field over the script (with buffers from allocate_field_buffers)
// and reports the result; beeps are counted from the start of the run.
// A run that ends the script without an ending key ends on the Esc that
// the headless keyboard gives when it has no more keys.
inline FieldRun run_field(const TestField& wanted, std::string_view script,
                          double numeric_before = -999.0) {
  FieldDef f = field_def_of(wanted);
  allocate_field_buffers(&f, 1);
  std::strncpy(f.initial_value, wanted.initial, wanted.length > 0 ? wanted.length - 1 : 0);
  f.numeric_value = numeric_before;
  push_keys(script);
  const int beeps_before = host::beep_count(500);
  FieldRun r;
  host::set_key_wait_hook([&] {
    const host::VirtualPc& pc = host::pc();
    r.waits.push_back(Wait{field_cells(f.row, f.column, f.length), host::cell_attr(f.row, f.column),
                           pc.cursor[pc.active_page].column - f.column, pc.cursor_start,
                           pc.cursor_end, host::screen_row(24)});
  });
  r.extended = edit_field(&f, &r.key);
  r.value = f.value_text;
  r.numeric = f.numeric_value;
  r.beeps = host::beep_count(500) - beeps_before;
  r.cells = field_cells(f.row, f.column, f.length);
  r.cells_attr = host::cell_attr(f.row, f.column);
  host::set_key_wait_hook(nullptr);
  free_field_buffers(&f, 1);
  return r;
}

}  // namespace vrn::form_test
