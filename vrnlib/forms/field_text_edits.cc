// The field editor's editing operations, built on the text-editing
// routines.  The work buffer's text is a C string of exactly text_length
// characters, and every size the routines are given fits the buffer, so
// none of their refusals can happen here; the lengths are kept in step
// with what the routines did.
#include "vrnlib/forms/field_text_edits.h"

#include "vrnlib/forms/text_edit.h"

namespace vrn {

namespace {

int16_t narrow(int32_t n) { return static_cast<int16_t>(n); }

}  // namespace

void put_character(FieldEditor& e, char c, bool replaces_at_start) {
  const int32_t p = e.position;
  if (p >= e.capacity) return;
  const int16_t size = narrow(e.size);
  if (e.insert_mode && e.masked && e.segment_end(p) > p + 1) {
    // Insert within the segment only: its last character makes room, so
    // the places after the segment keep their characters.
    delete_at(narrow(e.segment_end(p) - 1), 1, e.buffer);
    insert_repeated(narrow(p), 1, c, e.buffer, size);
    if (e.text_length < e.capacity) e.text_length += append_repeated(1, ' ', e.buffer, size);
  } else if (e.insert_mode && !e.masked && e.text_length < e.capacity) {
    e.text_length += insert_repeated(narrow(p), 1, c, e.buffer, size);
  } else {
    if (p == 0 && replaces_at_start) clear_field_text(e);
    e.insert_mode = false;
    if (e.text_length < p) {
      e.text_length += append_repeated(narrow(p - e.text_length), ' ', e.buffer, size);
    }
    fill_at(c, e.buffer, narrow(p), 1, size);
    if (e.text_length < p + 1) e.text_length = p + 1;
  }
  e.position = p + 1;
}

void delete_character(FieldEditor& e, int32_t p) {
  if (p < 0) return;
  const int16_t size = narrow(e.size);
  if (e.masked && e.punctuation_ahead(p)) {
    // Only p's segment closes up; a blank fills its end.
    const int32_t end = e.segment_end(p);
    if (p < end) {
      delete_at(narrow(p), 1, e.buffer);
      insert_repeated(narrow(end - 1), 1, ' ', e.buffer, size);
    }
    return;
  }
  if (p >= e.text_length) return;
  delete_at(narrow(p), 1, e.buffer);
  if (e.masked) {
    append_repeated(1, ' ', e.buffer, size);
  } else {
    --e.text_length;
  }
}

void delete_to_end(FieldEditor& e) {
  const int32_t p = e.position;
  const int16_t size = narrow(e.size);
  if (e.masked && e.punctuation_ahead(p)) {
    const int32_t end = e.segment_end(p);
    if (p < end) fill_at(' ', e.buffer, narrow(p), narrow(end - p), size);
  } else if (e.masked) {
    // A masked text keeps its places: blanks from p to the last cell.
    if (e.text_length < e.capacity) {
      e.text_length += append_repeated(narrow(e.capacity - e.text_length), ' ', e.buffer, size);
    }
    blank_end(narrow(e.capacity - p), e.buffer);
  } else if (p < e.text_length) {
    cut_end(narrow(e.text_length - p), e.buffer);
    e.text_length = p;
  }
}

bool move_left(FieldEditor& e) {
  if (e.position == 0) return true;
  --e.position;
  while (e.masked && e.position > 0 && e.is_mask_punctuation(e.position)) --e.position;
  return e.masked && e.position == 0 && e.is_mask_punctuation(0);
}

void move_back(FieldEditor& e) {
  if (e.position == 0) return;
  --e.position;
  while (e.masked && e.position > 0 && e.is_mask_punctuation(e.position)) --e.position;
}

bool move_right(FieldEditor& e) {
  if (e.position >= e.last_cell() || e.position >= e.text_length) return true;
  ++e.position;
  return e.position == e.last_cell();
}

bool word_right(FieldEditor& e) {
  if (e.position >= e.text_length) return true;
  while (e.position < e.text_length && e.buffer[e.position] != ' ') ++e.position;
  while (e.position < e.text_length && e.buffer[e.position] == ' ') ++e.position;
  // A full text ends one place beyond the last cell; the cursor stays on it.
  if (e.position > e.last_cell()) e.position = e.last_cell();
  return false;
}

bool word_left(FieldEditor& e) {
  if (e.position == 0) return true;
  --e.position;
  while (e.position > 0 && e.buffer[e.position] == ' ') --e.position;
  while (e.position > 0 && e.buffer[e.position] != ' ') --e.position;
  if (e.position != 0) ++e.position;
  return false;
}

int32_t end_position(const FieldEditor& e) {
  return e.text_length < e.last_cell() ? e.text_length : e.last_cell();
}

}  // namespace vrn
