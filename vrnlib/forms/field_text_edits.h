// The editing operations of the field editor on its work buffer, masked
// (types P and D: a mask's punctuation places split the text into
// segments, and editing inside a segment leaves the other segments in
// their places) and unmasked.  The cursor moves that end an edit say so by
// returning true.
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_editor_core.h"

namespace vrn {

// Puts an accepted character at the cursor, in insert or overwrite mode;
// the cursor moves on.  With `replaces_at_start`, overwriting at the first
// place empties the buffer first.
void put_character(FieldEditor& e, char c, bool replaces_at_start);
// Deletes the character at p (Del; Backspace deletes at p - 1).
void delete_character(FieldEditor& e, int32_t p);
// Deletes from the cursor to the end (Ctrl-K).
void delete_to_end(FieldEditor& e);

// One place left (over a masked field's punctuation); ends the edit at
// the first place.
bool move_left(FieldEditor& e);
// One place left after Backspace; never ends the edit.
void move_back(FieldEditor& e);
// One place right; ends the edit at the end of the text or on the last cell.
bool move_right(FieldEditor& e);
// To the next word's start; ends the edit at the end of the text.
bool word_right(FieldEditor& e);
// To the previous word's start; ends the edit at the first place.
bool word_left(FieldEditor& e);
// The place End goes to: the end of the text, at most the last cell.
int32_t end_position(const FieldEditor& e);

}  // namespace vrn
