// The field editor of the forms: the editing core with the field types'
// rules (type_rules.h) as its rules, the date picture of an empty date
// mask, and the steps of leaving that turn the text into the field's
// value and display form.
#include "vrnlib/forms/edit_field.h"

#include <cstring>

#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/date_keys.h"
#include "vrnlib/forms/field_editor_core.h"
#include "vrnlib/forms/number_forms.h"
#include "vrnlib/forms/text_edit.h"
#include "vrnlib/forms/type_rules.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

// Enter, Ctrl-Enter, Esc, "+", Ctrl-Backspace, and Ctrl-P, which the
// forms use for their print reports.
constexpr uint16_t kEndingCharacters[] = {keys::enter, keys::ctrl_enter, keys::esc,
                                          keys::plus,  keys::ctrl_backspace, keys::ctrl_p};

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

// The rules' context: the field's type letter.
struct FieldType {
  uint16_t type = 0;
};

// The type letter that rules position `at`: for type P the position's own.
uint16_t type_at(const FieldEditor& e, uint16_t type, int32_t at) {
  if (type != 'P') return type;
  const char* types = text_or_empty(e.field->position_types);
  return at < static_cast<int32_t>(std::strlen(types))
             ? static_cast<uint16_t>(static_cast<unsigned char>(types[at]))
             : static_cast<uint16_t>('A');
}

TypedKey offer_typed_key(void* context, FieldEditor& e, bool automatic, uint16_t* code,
                         uint16_t* echo) {
  const uint16_t type = static_cast<const FieldType*>(context)->type;
  const int32_t at = e.position;
  const uint16_t type_here = type_at(e, type, at);
  int16_t verdict = 0;
  if (at >= e.capacity) {
    verdict = 1;  // a field without cells takes nothing
  } else if (!automatic) {
    // A number typed over the old one at the first position replaces it
    // (the buffer is emptied first): its "-" and "." are checked against
    // the new text, not the old one's.
    const bool replaces_number =
        at == 0 && is_numeric_type(type) && !(e.insert_mode && e.text_length < e.capacity);
    char no_text[1] = {'\0'};
    verdict = accept_char(static_cast<int16_t>(at), code, echo, type_here,
                          text_or_empty(e.field->allowed_codes),
                          replaces_number ? no_text : e.buffer);
  }
  if (verdict == 1) {
    // A digit a date cannot have keeps its cell, left blank, so that the
    // digits typed after it stay in their parts instead of sliding into
    // this one; the date is then not whole and cannot be left as it is.
    const bool keeps_blank =
        type == 'D' && !e.insert_mode && is_digit_char(*code) && at < e.capacity;
    return {keeps_blank ? KeyVerdict::refused_keeps_blank : KeyVerdict::refused, false};
  }
  return {verdict == 2 ? KeyVerdict::accepted_corrected : KeyVerdict::accepted,
          at == 0 && blanks_at_start(type_here)};
}

bool may_leave_typed(void* context, FieldEditor& e, bool extended, uint16_t code, bool leave,
                     bool beeped) {
  const uint16_t type = static_cast<const FieldType*>(context)->type;
  const FieldDef& f = *e.field;
  // An empty required field is left only with Esc.
  const bool esc_or_help = (!extended && code == keys::esc) || (extended && code == keys::f1);
  if (f.required == 1 && e.buffer[0] == '\0' && !esc_or_help) {
    if (!beeped) error_beep();
    return false;
  }
  // A date is left only whole and real (Esc drops it, so it may leave);
  // the edit goes on at the digit to put right.  (A mask of a caller's
  // own with punctuation there could never be put right: it leaves.)
  if (leave && type == 'D' && e.buffer[0] != '\0' && !(!extended && code == keys::esc)) {
    const int16_t fault = date_text_fault(e.buffer);
    const int32_t at = fault < e.last_cell() ? fault : e.last_cell();
    if (fault >= 0 && !e.is_mask_punctuation(at)) {
      if (!beeped) error_beep();
      e.position = at;
      return false;
    }
  }
  return leave;
}

void finish_typed(void* context, FieldEditor& e) {
  const uint16_t type = static_cast<const FieldType*>(context)->type;
  FieldDef& f = *e.field;
  if (type == 'P' && e.text_length == 1 &&
      is_punctuation_char(static_cast<unsigned char>(e.buffer[0]))) {
    clear_field_text(e);
  }
  if (is_numeric_type(type) && e.buffer[0] != '\0') {
    f.numeric_value = apply_bounds(f.maximum, f.minimum, e.buffer, e.size);
    e.text_length = static_cast<int32_t>(std::strlen(e.buffer));
  }
  // Trailing blanks go; a blank at the first place stays.
  int32_t blanks = 0;
  while (e.text_length - blanks > 1 && e.buffer[e.text_length - blanks - 1] == ' ') ++blanks;
  e.text_length -= cut_end(static_cast<int16_t>(blanks), e.buffer);
  if (f.value_text != nullptr) {
    std::memcpy(f.value_text, e.buffer, static_cast<size_t>(e.text_length) + 1);
  }
  if ((type == 'N' || type == 'M') && e.buffer[0] != '\0') {
    group_thousands(e.buffer, e.size);
  } else if (type == 'R') {
    right_align(e.buffer, e.buffer, static_cast<int16_t>(e.capacity));
  }
}

}  // namespace

int16_t edit_field(FieldDef* field, uint16_t* key) { return edit_field_ending_on(field, key, {}); }

int16_t edit_field_ending_on(FieldDef* field, uint16_t* key, std::span<const uint16_t> also_ending) {
  if (field == nullptr) return -1;
  uint16_t unused_key = 0;
  if (key == nullptr) key = &unused_key;

  FieldType field_type{static_cast<uint16_t>(field->type_letter & 0xFF)};
  const uint16_t type = field_type.type;
  FieldRules rules;
  rules.context = &field_type;
  rules.replaces_at_start = replaces_at_start(type);
  rules.word_moves = type == 'A' || type == 'U';
  rules.steps_over_typed_punctuation = type == 'D';
  rules.drops_pasted_rest = true;
  rules.ending_characters = kEndingCharacters;
  rules.also_ending = also_ending;
  rules.offer_key = offer_typed_key;
  rules.may_leave = may_leave_typed;
  rules.finish = finish_typed;

  FieldEditor e;
  open_field_edit(e, field);
  e.masked = type == 'P' || type == 'D';
  // An empty date mask shows the date picture for the length of this edit.
  const char* empty_mask = nullptr;
  char* picture = nullptr;
  if (type == 'D' && is_empty(field->mask_text)) {
    empty_mask = field->mask_text;
    picture = static_cast<char*>(allocate_cleared(9, 1, 0));
    build_date_picture(picture);
    field->mask_text = picture;
  }
  use_field_mask(e, field->mask_text);
  const int16_t extended = run_field_edit(e, rules, key);
  if (picture != nullptr) {
    release_memory(picture, 0);
    field->mask_text = empty_mask;
  }
  return extended;
}

}  // namespace vrn
