// The price field editor of the ticker data form: edits one price field
// with the keyboard and the message line to itself, accepts only
// well-formed fractions and decimals as they are typed, reads the result
// with parse_price and reconciles it with the ticker's storage type,
// telling the user in the storage type box when the value had to be
// truncated (kind 0), limited to 65535 (1), moved to the nearest
// thirty-second (2) or rounded to hundredths (3).
//
// On leaving, the field's `value_text` holds the price as text in the
// display type and `numeric_value` the price.  A caller that has the price
// the starting text shows (the value read from the file, which the text
// only rounds) passes it: a field left without any editing key then keeps
// that price exactly and its starting text, with no reading and no
// storage type box, so an untouched price goes back to the file as it was.  Never writes beyond
// `length` bytes of a buffer, nor outside the field's `length` - 1 cells
// (apart from the message line and the boxes, which restore the screen).
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_def.h"

namespace vrn {

// Edits the field; stores the ending key's code in *key and returns its
// extended flag (1 or 0).  Ending keys: extended Up, PgUp, Down, PgDn,
// Ctrl-End, Ctrl-PgDn, Ctrl-Home, Ctrl-PgUp, Left at the first position,
// Right at the end of the text; not extended Enter, Ctrl-Enter, Esc, "+",
// Ctrl-Backspace, the character typed into the last cell, and the
// denominator digit that completes a fraction (2, 4 or 8).  `stored_price`
// (may be null) is the price the starting text shows.
int16_t edit_price_field(FieldDef* field, char storage_type, char display_type, uint16_t* key,
                         const double* stored_price = nullptr);

// The three lines of each kind of the storage type box.
extern const char* const kStorageTypeBoxLines[4][3];

// Shows the box " ERROR - Storage Type Inconsistancy " with the kind's
// three lines (kind 0 to 3; another kind shows the box without lines),
// waits for a key and restores the screen.
void storage_type_box(int16_t kind);

}  // namespace vrn
