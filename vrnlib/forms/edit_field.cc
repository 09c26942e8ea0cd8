// The field editor: the key loop over one field, the editing operations on
// its work buffer (masked and unmasked), and the steps of leaving it.
//
// The work buffer holds `length` bytes: at most `length` - 1 characters
// and their terminator.  Every operation keeps the text contiguous (no NUL
// inside it) and the position within 0 .. `length` - 2, so no key
// sequence can write past the buffer or outside the field's cells.
#include "vrnlib/forms/edit_field.h"

#include <algorithm>
#include <cstring>

#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/date_keys.h"
#include "vrnlib/forms/number_forms.h"
#include "vrnlib/forms/text_edit.h"
#include "vrnlib/forms/type_rules.h"
#include "vrnlib/frame/settings.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

bool is_numeric_type(uint16_t type) {
  return type == 'I' || type == 'N' || type == 'M' || type == 'R';
}

// Types whose value is replaced, not edited, by a character typed first.
bool replaces_at_start(uint16_t type) {
  return type == 'A' || type == 'B' || type == 'I' || type == 'M' || type == 'N' ||
         type == 'R' || type == 'T' || type == 'U';
}

// Types whose cells are blanked when a character goes to position 0.
bool blanks_at_start(uint16_t type) {
  return type == 'I' || type == 'N' || type == 'M' || type == 'B' || type == 'T' ||
         type == 'A' || type == 'U' || type == 'R';
}

// The state of one edit.
struct FieldEdit {
  FieldDef* field = nullptr;
  uint16_t type = 0;
  char* buffer = nullptr;  // `size` bytes, zero-filled
  uint16_t size = 1;
  int32_t capacity = 0;  // characters the field holds: length - 1
  int32_t text_length = 0;
  int32_t position = 0;
  bool insert_mode = false;
  bool masked = false;  // types P and D
  const char* mask = "";
  int32_t mask_length = 0;

  int32_t last_cell() const { return capacity > 0 ? capacity - 1 : 0; }

  bool is_mask_punctuation(int32_t at) const {
    return at >= 0 && at < mask_length && is_punctuation_char(static_cast<unsigned char>(mask[at]));
  }

  // End (exclusive) of the segment at p: up to the next punctuation place
  // of the mask, no further than the text and the field.
  int32_t segment_end(int32_t p) const {
    int32_t limit = text_length < capacity ? text_length : capacity;
    int32_t q = p;
    while (q < limit && !is_mask_punctuation(q)) ++q;
    return q;
  }

  bool punctuation_ahead(int32_t p) const {
    for (int32_t q = p; q < mask_length && q < capacity; ++q) {
      if (is_mask_punctuation(q)) return true;
    }
    return false;
  }

  void terminate() { buffer[text_length] = '\0'; }
};

// --- editing operations ---

void put_character(FieldEdit& e, char c) {
  const int32_t p = e.position;
  if (p >= e.capacity) return;
  if (e.insert_mode && e.masked && e.segment_end(p) > p + 1) {
    // Insert within the segment only; its last character is lost.
    const int32_t end = e.segment_end(p);
    std::memmove(e.buffer + p + 1, e.buffer + p, static_cast<size_t>(end - 1 - p));
    e.buffer[p] = c;
    if (e.text_length < e.capacity) {
      e.buffer[e.text_length++] = ' ';
      e.terminate();
    }
  } else if (e.insert_mode && !e.masked && e.text_length < e.capacity) {
    std::memmove(e.buffer + p + 1, e.buffer + p, static_cast<size_t>(e.text_length - p + 1));
    e.buffer[p] = c;
    ++e.text_length;
  } else {
    if (p == 0 && replaces_at_start(e.type)) {
      std::memset(e.buffer, 0, e.size);
      e.text_length = 0;
    }
    e.insert_mode = false;
    while (e.text_length < p) e.buffer[e.text_length++] = ' ';
    e.buffer[p] = c;
    if (e.text_length < p + 1) e.text_length = p + 1;
    e.terminate();
  }
  e.position = p + 1;
}

void delete_character(FieldEdit& e, int32_t p) {
  if (p < 0) return;
  if (e.masked && e.punctuation_ahead(p)) {
    const int32_t end = e.segment_end(p);
    if (p < end) {
      std::memmove(e.buffer + p, e.buffer + p + 1, static_cast<size_t>(end - 1 - p));
      e.buffer[end - 1] = ' ';
    }
    return;
  }
  if (p >= e.text_length) return;
  std::memmove(e.buffer + p, e.buffer + p + 1, static_cast<size_t>(e.text_length - p));
  if (e.masked) {
    e.buffer[e.text_length - 1] = ' ';
  } else {
    --e.text_length;
  }
  e.terminate();
}

void delete_to_end(FieldEdit& e) {
  const int32_t p = e.position;
  if (e.masked && e.punctuation_ahead(p)) {
    const int32_t end = e.segment_end(p);
    for (int32_t i = p; i < end; ++i) e.buffer[i] = ' ';
  } else if (e.masked) {
    while (e.text_length < e.capacity) e.buffer[e.text_length++] = ' ';
    for (int32_t i = p; i < e.capacity; ++i) e.buffer[i] = ' ';
    e.terminate();
  } else if (p < e.text_length) {
    std::memset(e.buffer + p, 0, static_cast<size_t>(e.text_length - p));
    e.text_length = p;
  }
}

// Returns true when the move ends the edit.
bool move_left(FieldEdit& e) {
  if (e.position == 0) return true;
  --e.position;
  while (e.masked && e.position > 0 && e.is_mask_punctuation(e.position)) --e.position;
  return e.masked && e.position == 0 && e.is_mask_punctuation(0);
}

void move_back(FieldEdit& e) {
  if (e.position == 0) return;
  --e.position;
  while (e.masked && e.position > 0 && e.is_mask_punctuation(e.position)) --e.position;
}

bool move_right(FieldEdit& e) {
  if (e.position >= e.last_cell() || e.position >= e.text_length) return true;
  ++e.position;
  return e.position == e.last_cell();
}

bool word_right(FieldEdit& e) {
  if (e.position >= e.text_length) return true;
  while (e.position < e.text_length && e.buffer[e.position] != ' ') ++e.position;
  while (e.position < e.text_length && e.buffer[e.position] == ' ') ++e.position;
  // A full text ends one place beyond the last cell; the cursor stays on it.
  if (e.position > e.last_cell()) e.position = e.last_cell();
  return false;
}

bool word_left(FieldEdit& e) {
  if (e.position == 0) return true;
  --e.position;
  while (e.position > 0 && e.buffer[e.position] == ' ') --e.position;
  while (e.position > 0 && e.buffer[e.position] != ' ') --e.position;
  if (e.position != 0) ++e.position;
  return false;
}

int32_t end_position(const FieldEdit& e) {
  return e.text_length < e.last_cell() ? e.text_length : e.last_cell();
}

// --- drawing ---

void redraw(const FieldEdit& e) {
  const ColourPair in = settings.input_colours;
  show_field_value(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   e.mask, e.buffer);
}

// Writes the work buffer over the field without blanking it first.
void write_buffer_over_field(const FieldEdit& e) {
  const ColourPair in = settings.input_colours;
  write_field_text(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   e.buffer);
}

void blank_field(const FieldEdit& e) {
  const ColourPair in = settings.input_colours;
  show_field_value(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   "", "");
}

void show_cursor(const FieldEdit& e) {
  int32_t column = e.field->column + e.position;
  if (column > 79) column = 79;
  int16_t row = e.field->row;
  if (row >= 0 && row <= 24 && column >= 0) set_cursor(row, static_cast<int16_t>(column));
  if (e.insert_mode) {
    set_cursor_shape(0, 0, is_colour_display() ? 7 : 13);
  } else {
    set_cursor_shape(0, 12, 13);
  }
}

void hide_cursor() { set_cursor_shape(1, 0, 0); }

// --- leaving ---

void finish_edit(FieldEdit& e) {
  FieldDef& f = *e.field;
  if (e.type == 'P' && e.text_length == 1 &&
      is_punctuation_char(static_cast<unsigned char>(e.buffer[0]))) {
    std::memset(e.buffer, 0, e.size);
    e.text_length = 0;
  }
  if (is_numeric_type(e.type) && e.buffer[0] != '\0') {
    f.numeric_value = apply_bounds(f.maximum, f.minimum, e.buffer, e.size);
    e.text_length = static_cast<int32_t>(std::strlen(e.buffer));
  }
  while (e.text_length > 1 && e.buffer[e.text_length - 1] == ' ') --e.text_length;
  e.terminate();
  if (f.value_text != nullptr) {
    std::memcpy(f.value_text, e.buffer, static_cast<size_t>(e.text_length) + 1);
  }
  if ((e.type == 'N' || e.type == 'M') && e.buffer[0] != '\0') {
    group_thousands(e.buffer, e.size);
  } else if (e.type == 'R') {
    right_align(e.buffer, e.buffer, static_cast<int16_t>(e.capacity));
  }
  const ColourPair fc = settings.field_colours;
  show_field_value(f.row, f.column, fc.foreground, fc.background, f.length, "", e.buffer);
}

// A printable key offered to the field (or a mask character typed by the
// editor itself, which needs no check).  Returns true when the field is full.
bool type_character(FieldEdit& e, uint16_t code, bool automatic, uint16_t* key, bool* beeped) {
  const FieldDef& f = *e.field;
  const int32_t at = e.position;
  uint16_t type_here = e.type;
  if (e.type == 'P') {
    const char* types = text_or_empty(f.position_types);
    type_here = at < static_cast<int32_t>(std::strlen(types))
                    ? static_cast<uint16_t>(static_cast<unsigned char>(types[at]))
                    : static_cast<uint16_t>('A');
  }
  uint16_t echo = code;
  int16_t verdict = 0;
  if (at >= e.capacity) {
    verdict = 1;  // a field without cells takes nothing
  } else if (!automatic) {
    // A number typed over the old one at the first position replaces it
    // (put_character empties the buffer): its "-" and "." are checked
    // against the new text, not the old one's.
    const bool replaces_number =
        at == 0 && is_numeric_type(e.type) && !(e.insert_mode && e.text_length < e.capacity);
    char no_text[1] = {'\0'};
    verdict = accept_char(static_cast<int16_t>(at), &code, &echo, type_here,
                          text_or_empty(f.allowed_codes), replaces_number ? no_text : e.buffer);
  }
  if (verdict == 1) {
    error_beep();
    *beeped = true;
    // A digit a date cannot have keeps its cell, left blank, so that the
    // digits typed after it stay in their parts instead of sliding into
    // this one; the date is then not whole and cannot be left as it is.
    if (e.type != 'D' || e.insert_mode || !is_digit_char(code) || at >= e.capacity) return false;
    put_character(e, ' ');
    write_buffer_over_field(e);
    return e.position >= e.capacity;
  }
  if (verdict == 2) write_buffer_over_field(e);
  put_character(e, static_cast<char>(echo));
  if (at == 0 && blanks_at_start(type_here)) blank_field(e);
  write_buffer_over_field(e);
  *key = echo;
  return e.position >= e.capacity;
}

}  // namespace

int16_t edit_field(FieldDef* field, uint16_t* key) { return edit_field_ending_on(field, key, {}); }

int16_t edit_field_ending_on(FieldDef* field, uint16_t* key, std::span<const uint16_t> also_ending) {
  if (field == nullptr) return -1;
  uint16_t unused_key = 0;
  if (key == nullptr) key = &unused_key;

  FieldEdit e;
  e.field = field;
  e.type = static_cast<uint16_t>(field->type_letter & 0xFF);
  e.size = field->length > 0 ? field->length : 1;
  e.capacity = e.size - 1;
  e.masked = e.type == 'P' || e.type == 'D';
  e.buffer = static_cast<char*>(allocate_cleared(e.size, 1, 0));

  const char* initial = text_or_empty(field->initial_value);
  e.text_length = static_cast<int32_t>(strnlen(initial, static_cast<size_t>(e.capacity)));
  std::memcpy(e.buffer, initial, static_cast<size_t>(e.text_length));

  show_message_line(text_or_empty(field->prompt), settings.input_colours);
  blank_field(e);

  // An empty date mask shows the date picture for the length of this edit.
  const char* empty_mask = nullptr;
  char* picture = nullptr;
  if (e.type == 'D' && is_empty(field->mask_text)) {
    empty_mask = field->mask_text;
    picture = static_cast<char*>(allocate_cleared(9, 1, 0));
    build_date_picture(picture);
    field->mask_text = picture;
  }
  e.mask = text_or_empty(field->mask_text);
  e.mask_length = static_cast<int32_t>(std::strlen(e.mask));
  if (e.mask_length > 0 || e.text_length > 0) redraw(e);
  flush_keyboard();

  int16_t extended = 0;
  // The delimiter the editor has just typed into a date: the user's own
  // delimiter typed next only steps over it.
  uint16_t typed_delimiter = 0;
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
    const uint16_t delimiter_stepped_over = extended == 0 && !automatic ? typed_delimiter : 0;
    typed_delimiter = automatic && e.type == 'D' ? code : 0;

    bool leave = false;
    bool filled = false;  // left because the field is full
    bool beeped = false;
    if (extended) {
      switch (code) {
        case keys::f1:
          show_help(field->help_number);
          break;
        case keys::up:
        case keys::page_up:
        case keys::down:
        case keys::page_down:
        case keys::ctrl_end:
        case keys::ctrl_page_down:
        case keys::ctrl_home:
        case keys::ctrl_page_up:
          leave = true;
          break;
        case keys::left:
          leave = move_left(e);
          break;
        case keys::right:
          leave = move_right(e);
          break;
        case keys::home:
          e.position = 0;
          break;
        case keys::end:
          e.position = end_position(e);
          break;
        case keys::ins:
          e.insert_mode = !e.insert_mode;
          break;
        case keys::del:
          delete_character(e, e.position);
          redraw(e);
          break;
        case keys::ctrl_left:
          if (e.type == 'A' || e.type == 'U') {
            leave = word_left(e);
          } else {
            e.position = 0;
          }
          break;
        case keys::ctrl_right:
          if (e.type == 'A' || e.type == 'U') {
            leave = word_right(e);
          } else {
            e.position = end_position(e);
          }
          break;
        default:  // Ctrl-C, Ctrl-Break and keys without a meaning here
          leave = std::find(also_ending.begin(), also_ending.end(), code) != also_ending.end();
          break;
      }
    } else if (automatic) {
      leave = type_character(e, code, true, key, &beeped);
      filled = leave;
    } else if (delimiter_stepped_over != 0 && code == delimiter_stepped_over) {
      // Already in its place.
    } else {
      switch (code) {
        case keys::ctrl_backspace:
        case keys::enter:
        case keys::ctrl_enter:
        case keys::ctrl_p:
        case keys::esc:
        case keys::plus:
          leave = true;
          break;
        case keys::ctrl_d:
          std::memset(e.buffer, 0, e.size);
          e.text_length = 0;
          redraw(e);
          e.position = 0;
          break;
        case keys::backspace:
          if (e.position > 0) {
            delete_character(e, e.position - 1);
            move_back(e);
            redraw(e);
          }
          break;
        case keys::ctrl_k:
          delete_to_end(e);
          redraw(e);
          break;
        default:  // codes above 127 and other control codes are ignored
          if (is_printable_char(code)) {
            leave = type_character(e, code, false, key, &beeped);
            filled = leave;
          }
          break;
      }
    }

    // An empty required field is left only with Esc.
    const bool esc_or_help = (!extended && code == keys::esc) || (extended && code == keys::f1);
    if (field->required == 1 && e.buffer[0] == '\0' && !esc_or_help) {
      if (!beeped) error_beep();
      leave = false;
    }
    // A date is left only whole and real (Esc drops it, so it may leave);
    // the edit goes on at the digit to put right.  (A mask of a caller's
    // own with punctuation there could never be put right: it leaves.)
    if (leave && e.type == 'D' && e.buffer[0] != '\0' && !(!extended && code == keys::esc)) {
      const int16_t fault = date_text_fault(e.buffer);
      const int32_t at = fault < e.last_cell() ? fault : e.last_cell();
      if (fault >= 0 && !e.is_mask_punctuation(at)) {
        if (!beeped) error_beep();
        leave = false;
        e.position = at;
      }
    }
    if (leave) {
      // Pasted text longer than the field: the rest of its line is dropped
      // rather than spilled into the fields after this one.
      if (filled) drop_pasted_line_rest();
      break;
    }
  }

  finish_edit(e);
  release_memory(e.buffer, 0);
  if (picture != nullptr) {
    release_memory(picture, 0);
    field->mask_text = empty_mask;
  }
  clear_message_line(settings.screen_colours);
  hide_cursor();
  return extended;
}

}  // namespace vrn
