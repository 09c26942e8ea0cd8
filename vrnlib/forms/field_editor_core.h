// The editing core under every field editor of the forms: the key loop
// over one field, its work buffer, its cursor and the steps of entering
// and leaving it.  What differs between kinds of field (which characters a
// field takes, which keys end it, how its text becomes a value) comes from
// a FieldRules the core consults; edit_field's type rules are one such
// set, the price field's checks another.
//
// Both editors run the same way: open_field_edit takes the work buffer,
// puts the prompt on the message line and blanks the field; the caller may
// then give it a mask; run_field_edit shows the text, discards the keys
// typed ahead, reads keys until one ends the edit, lets the rules finish
// the value, shows the result in the field colours and gives everything
// back.
//
// The work buffer holds `size` bytes: at most `size` - 1 characters and
// their terminator.  Every operation keeps the text contiguous (no NUL
// inside it, text_length its length) and the position within
// 0 .. `size` - 2, so no key sequence can write past the buffer or outside
// the field's cells.  A field longer than 32767 bytes is edited in its
// first 32767, the most the 16-bit text routines count.
#pragma once

#include <cstdint>
#include <span>

#include "vrnlib/forms/field_def.h"

namespace vrn {

// The state of one edit.
struct FieldEditor {
  FieldDef* field = nullptr;
  char* buffer = nullptr;  // `size` bytes, zero-filled
  uint16_t size = 1;
  int32_t capacity = 0;  // characters the field holds: size - 1
  int32_t text_length = 0;
  int32_t position = 0;
  bool insert_mode = false;
  bool masked = false;  // the mask's punctuation places are typed by the editor
  const char* mask = "";
  int32_t mask_length = 0;
  // An editing key has been used (typed character, Del, Ctrl-D, Backspace
  // after the first place, Ctrl-K before the end): until then the text is
  // the one the field was opened with.
  bool touched = false;

  int32_t last_cell() const { return capacity > 0 ? capacity - 1 : 0; }
  bool is_mask_punctuation(int32_t at) const;
  // End (exclusive) of the segment at p: up to the next punctuation place
  // of the mask, no further than the text and the field.
  int32_t segment_end(int32_t p) const;
  bool punctuation_ahead(int32_t p) const;
};

// What the rules make of a printable key offered at the cursor.
enum class KeyVerdict : uint8_t {
  ignored,              // nothing happens, no beep
  refused,              // a beep; the text stays
  refused_keeps_blank,  // a beep, and a blank takes the key's place
  accepted,
  accepted_corrected,  // accepted after the rules rewrote the text (shown first)
  accepted_ends_edit,  // accepted, and the edit ends with it
};

struct TypedKey {
  KeyVerdict verdict = KeyVerdict::refused;
  bool blank_cells = false;  // blank the field's cells before the text is written again
};

// How one kind of field is edited.  `context` is handed to every callback.
struct FieldRules {
  void* context = nullptr;
  // Overwriting at the first place empties the buffer first (typing at the
  // start replaces the old value).
  bool replaces_at_start = false;
  // Ctrl-Left and Ctrl-Right move by words (else to the start and the end).
  bool word_moves = false;
  // A mask character the editor has just typed itself, typed by the user
  // next, only steps over it.
  bool steps_over_typed_punctuation = false;
  // A field filled by pasted keys drops the rest of the pasted line.
  bool drops_pasted_rest = false;
  // The keys that are not extended and end the edit.
  std::span<const uint16_t> ending_characters;
  // Extended keys without a use in the editor that end the edit as well.
  std::span<const uint16_t> also_ending;

  // May this character go here?  `automatic` is a mask character the
  // editor types itself; *echo is what goes into the buffer (the rules may
  // change it, and *code with it).
  TypedKey (*offer_key)(void* context, FieldEditor& e, bool automatic, uint16_t* code,
                        uint16_t* echo) = nullptr;
  // After an accepted character went into the buffer (may be null).
  void (*after_put)(void* context, FieldEditor& e) = nullptr;
  // After every key: whether the edit ends.  `leave` is what the key asked
  // for; `beeped` says whether the key has already beeped.
  bool (*may_leave)(void* context, FieldEditor& e, bool extended, uint16_t code, bool leave,
                    bool beeped) = nullptr;
  // Turns the text into the field's value: sets `value_text` (and the
  // numeric value) and leaves in the buffer the text to show.
  void (*finish)(void* context, FieldEditor& e) = nullptr;
};

// The keys that end every field editor, not extended: Enter, Ctrl-Enter,
// Esc, "+" and Ctrl-Backspace.
extern const uint16_t kCommonEndingCharacters[5];

// Takes the work buffer with the field's starting text, shows the prompt
// on the message line in the input colours and blanks the field's cells.
// The edit starts in overwrite mode at the first place, without a mask.
void open_field_edit(FieldEditor& e, FieldDef* field);
// The field's picture for this edit (may be null).
void use_field_mask(FieldEditor& e, const char* mask);
// The key loop; stores the ending key in *key and returns its extended
// flag.  Gives the work buffer back and blanks the message line.
int16_t run_field_edit(FieldEditor& e, const FieldRules& rules, uint16_t* key);

// Shows the mask and the text over the field in the input colours.
void redraw_field(const FieldEditor& e);
// Empties the text; cursor at the first place.
void clear_field_text(FieldEditor& e);
// Replaces the text (cut to the field), cursor on its end.
void replace_field_text(FieldEditor& e, const char* text);

}  // namespace vrn
