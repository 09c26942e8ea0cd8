// The editing core: entering a field, the key dispatch, drawing the field
// while it is edited, and leaving it.  The rules of the kind of field are
// asked at four points only: a printable key, after it went in, after
// every key (may the edit end?) and at the end (the value).
#include "vrnlib/forms/field_editor_core.h"

#include <algorithm>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_text_edits.h"
#include "vrnlib/forms/text_edit.h"
#include "vrnlib/forms/type_rules.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

const uint16_t kCommonEndingCharacters[5] = {keys::enter, keys::ctrl_enter, keys::esc, keys::plus,
                                             keys::ctrl_backspace};

namespace {

// The text routines count in 16 bits; no field is near this wide.
constexpr uint16_t kLargestWorkBuffer = 32767;

const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

bool holds(std::span<const uint16_t> codes, uint16_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// --- drawing ---

// Writes the work buffer over the field without blanking it first.
void write_buffer_over_field(const FieldEditor& e) {
  const ColourPair in = settings.input_colours;
  write_field_text(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   e.buffer);
}

void blank_field(const FieldEditor& e) {
  const ColourPair in = settings.input_colours;
  show_field_value(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   "", "");
}

void show_cursor(const FieldEditor& e) {
  int32_t column = e.field->column + e.position;
  if (column > 79) column = 79;
  const int16_t row = e.field->row;
  if (row >= 0 && row <= 24 && column >= 0) set_cursor(row, static_cast<int16_t>(column));
  if (e.insert_mode) {
    set_cursor_shape(0, 0, is_colour_display() ? 7 : 13);
  } else {
    set_cursor_shape(0, 12, 13);
  }
}

void hide_cursor() { set_cursor_shape(1, 0, 0); }

// --- keys ---

// What one key did.
struct KeyOutcome {
  bool leave = false;
  bool filled = false;  // left because the field is full
  bool beeped = false;
};

// A printable key, or a mask character the editor types itself.
void type_key(FieldEditor& e, const FieldRules& rules, uint16_t code, bool automatic,
              uint16_t* key, KeyOutcome& out) {
  uint16_t echo = code;
  const TypedKey typed = rules.offer_key(rules.context, e, automatic, &code, &echo);
  switch (typed.verdict) {
    case KeyVerdict::ignored:
      return;
    case KeyVerdict::refused:
      error_beep();
      out.beeped = true;
      return;
    case KeyVerdict::refused_keeps_blank:
      error_beep();
      out.beeped = true;
      put_character(e, ' ', rules.replaces_at_start);
      write_buffer_over_field(e);
      out.leave = out.filled = e.position >= e.capacity;
      return;
    case KeyVerdict::accepted_corrected:
      write_buffer_over_field(e);
      break;
    case KeyVerdict::accepted:
    case KeyVerdict::accepted_ends_edit:
      break;
  }
  if (!automatic) e.touched = true;
  put_character(e, static_cast<char>(echo), rules.replaces_at_start);
  if (rules.after_put != nullptr) rules.after_put(rules.context, e);
  if (typed.blank_cells) blank_field(e);
  write_buffer_over_field(e);
  *key = echo;
  out.leave = out.filled = e.position >= e.capacity;
  if (typed.verdict == KeyVerdict::accepted_ends_edit) out.leave = true;
}

// Returns true when the key ends the edit.
bool apply_extended_key(FieldEditor& e, const FieldRules& rules, uint16_t code) {
  switch (code) {
    case keys::f1:
      show_help(e.field->help_number);
      return false;
    case keys::up:
    case keys::page_up:
    case keys::down:
    case keys::page_down:
    case keys::ctrl_end:
    case keys::ctrl_page_down:
    case keys::ctrl_home:
    case keys::ctrl_page_up:
      return true;
    case keys::left:
      return move_left(e);
    case keys::right:
      return move_right(e);
    case keys::home:
      e.position = 0;
      return false;
    case keys::end:
      e.position = end_position(e);
      return false;
    case keys::ins:
      e.insert_mode = !e.insert_mode;
      return false;
    case keys::del:
      e.touched = true;
      delete_character(e, e.position);
      redraw_field(e);
      return false;
    case keys::ctrl_left:
      if (rules.word_moves) return word_left(e);
      e.position = 0;
      return false;
    case keys::ctrl_right:
      if (rules.word_moves) return word_right(e);
      e.position = end_position(e);
      return false;
    default:  // Ctrl-C, Ctrl-Break and keys without a meaning here
      return holds(rules.also_ending, code);
  }
}

void apply_character_key(FieldEditor& e, const FieldRules& rules, uint16_t code, uint16_t* key,
                         KeyOutcome& out) {
  if (holds(rules.ending_characters, code)) {
    out.leave = true;
    return;
  }
  switch (code) {
    case keys::ctrl_d:
      e.touched = true;
      clear_field_text(e);
      redraw_field(e);
      break;
    case keys::backspace:
      if (e.position > 0) {
        e.touched = true;
        delete_character(e, e.position - 1);
        move_back(e);
        redraw_field(e);
      }
      break;
    case keys::ctrl_k:
      if (e.position < e.text_length) e.touched = true;
      delete_to_end(e);
      redraw_field(e);
      break;
    default:  // codes above 127 and other control codes are ignored
      if (is_printable_char(code)) type_key(e, rules, code, false, key, out);
      break;
  }
}

}  // namespace

bool FieldEditor::is_mask_punctuation(int32_t at) const {
  return at >= 0 && at < mask_length && is_punctuation_char(static_cast<unsigned char>(mask[at]));
}

int32_t FieldEditor::segment_end(int32_t p) const {
  const int32_t limit = text_length < capacity ? text_length : capacity;
  int32_t q = p;
  while (q < limit && !is_mask_punctuation(q)) ++q;
  return q;
}

bool FieldEditor::punctuation_ahead(int32_t p) const {
  for (int32_t q = p; q < mask_length && q < capacity; ++q) {
    if (is_mask_punctuation(q)) return true;
  }
  return false;
}

void redraw_field(const FieldEditor& e) {
  const ColourPair in = settings.input_colours;
  show_field_value(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   e.mask, e.buffer);
}

void clear_field_text(FieldEditor& e) {
  std::memset(e.buffer, 0, e.size);
  e.text_length = 0;
  e.position = 0;
}

void replace_field_text(FieldEditor& e, const char* text) {
  std::memset(e.buffer, 0, e.size);
  e.text_length = copy_prefix(text, e.buffer, static_cast<int16_t>(e.capacity),
                              static_cast<int16_t>(e.size));
  e.position = end_position(e);
}

void open_field_edit(FieldEditor& e, FieldDef* field) {
  e = FieldEditor{};
  e.field = field;
  e.size = std::clamp<uint16_t>(field->length, 1, kLargestWorkBuffer);
  e.capacity = e.size - 1;
  e.buffer = static_cast<char*>(allocate_cleared(e.size, 1, 0));
  const char* initial = text_or_empty(field->initial_value);
  e.text_length = copy_prefix(initial, e.buffer, static_cast<int16_t>(e.capacity),
                              static_cast<int16_t>(e.size));
  show_message_line(text_or_empty(field->prompt), settings.input_colours);
  blank_field(e);
}

void use_field_mask(FieldEditor& e, const char* mask) {
  e.mask = text_or_empty(mask);
  e.mask_length = static_cast<int32_t>(std::strlen(e.mask));
}

int16_t run_field_edit(FieldEditor& e, const FieldRules& rules, uint16_t* key) {
  if (e.mask_length > 0 || e.text_length > 0) redraw_field(e);
  flush_keyboard();

  int16_t extended = 0;
  // The punctuation the editor has just typed into the mask.
  uint16_t typed_punctuation = 0;
  for (;;) {
    show_cursor(e);
    uint16_t code = 0;
    // The mask's punctuation is typed by the editor itself.
    const bool automatic = e.masked && e.position < e.capacity && e.is_mask_punctuation(e.position);
    if (automatic) {
      code = static_cast<unsigned char>(e.mask[e.position]);
      extended = 0;
    } else {
      extended = read_key(&code);
    }
    *key = code;
    hide_cursor();
    const uint16_t stepped_over = extended == 0 && !automatic ? typed_punctuation : 0;
    typed_punctuation = automatic && rules.steps_over_typed_punctuation ? code : 0;

    KeyOutcome out;
    if (extended) {
      out.leave = apply_extended_key(e, rules, code);
    } else if (automatic) {
      type_key(e, rules, code, true, key, out);
    } else if (stepped_over != 0 && code == stepped_over) {
      // Already in its place.
    } else {
      apply_character_key(e, rules, code, key, out);
    }
    if (rules.may_leave(rules.context, e, extended != 0, code, out.leave, out.beeped)) {
      // Pasted text longer than the field: the rest of its line is dropped
      // rather than spilled into the fields after this one.
      if (out.filled && rules.drops_pasted_rest) drop_pasted_line_rest();
      break;
    }
  }

  rules.finish(rules.context, e);
  const FieldDef& f = *e.field;
  const ColourPair fc = settings.field_colours;
  show_field_value(f.row, f.column, fc.foreground, fc.background, f.length, "", e.buffer);
  release_memory(e.buffer, 0);
  e.buffer = nullptr;
  clear_message_line(settings.screen_colours);
  hide_cursor();
  return extended;
}

}  // namespace vrn
