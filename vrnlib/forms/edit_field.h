// The field editor: edits one field of a form with the keyboard and the
// message line to itself, and hands back the key that ended the edit.
//
// On entry the field shows `initial_value` (over its mask) in the input
// colours and the prompt stands on the message line.  Keys are checked by
// the field's type; F1 shows the field's help page and the edit goes on.
// On leaving, `value_text` holds the edited text without trailing blanks,
// `numeric_value` holds the value of a non-empty I, N, M or R field (after
// its bounds), the field is redrawn in its display form in the field
// colours and the message line is blanked in the screen colours.
//
// Never writes beyond `length` bytes of a buffer, nor outside the field's
// `length` - 1 cells on the screen (apart from the message line and the
// help window, which is restored).  Not re-entrant.
#pragma once

#include <cstdint>
#include <span>

#include "vrnlib/forms/field_def.h"

namespace vrn {

// Edits the field; stores the ending key's code in *key and returns its
// extended flag (1 or 0).  Ending keys: extended Up, PgUp, Down, PgDn,
// Ctrl-End, Ctrl-PgDn, Ctrl-Home, Ctrl-PgUp, Left at the first position,
// Right at the end, Ctrl-Left / Ctrl-Right at the ends (types A and U);
// not extended Enter, Ctrl-Enter, Esc, Ctrl-P, +, Ctrl-Backspace, and the
// character typed into the last cell.  An empty field definition is
// refused with -1.
int16_t edit_field(FieldDef* field, uint16_t* key);

// Edits the field as edit_field does; the extended keys in `also_ending`
// (keys the editor has no use for, such as F3) end the edit as well.
int16_t edit_field_ending_on(FieldDef* field, uint16_t* key, std::span<const uint16_t> also_ending);

// Gives `initial_value` and then `value_text` of each of `count` rows from
// `first_row` a zero-filled buffer of `length` bytes from the heap wrappers.
void allocate_field_buffers(FieldDef* first_row, int16_t count);
// Gives both buffers of each row back and leaves the pointers empty.
void free_field_buffers(FieldDef* first_row, int16_t count);

// Cursor to (row, column), `length` - 1 blanks in the pair, then the first
// text (if not empty) and the second text from (row, column) in the pair.
// Both texts are cut at the field's cells and at the end of the row.
void show_field_value(int16_t row, int16_t column, int16_t foreground, int16_t background,
                      uint16_t length, const char* first_text, const char* second_text);
// Writes the text over the field's cells in the pair, without blanking
// them first; cut like show_field_value.
void write_field_text(int16_t row, int16_t column, int16_t foreground, int16_t background,
                      uint16_t length, const char* text);

}  // namespace vrn
