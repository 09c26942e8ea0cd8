// The list maintenance shared by the master ticker list (kind 0, form row
// 0) and the account list (kind 1, form row 10): a window of up to 15
// records in key order above an edit row on which the user types a key and
// then edits the record's fields one after the other.  Completing the last
// field stores the record; Ctrl-Backspace deletes it with its files; Ctrl-P
// prints the list; F3 on the key field finds a ticker by name or an
// account by description (list_find.h); Esc on the key field ends the
// function.
//
// The list file must be open in slot 0 when maintain_list is called; it is
// closed before maintain_list returns.  What differs between the two lists
// (defaults, skipped fields, checks after an edit, the rebuild of a
// missing ticker from its data file, delete and store) is given by the
// kind's ListRules.
#pragma once

#include <cstdint>

#include "vrnmod1/list_session.h"

namespace vrnmod1 {

// What the rules made of an edited field.
enum class FieldCheck : uint8_t {
  take_value,  // the field buffer takes the edited value
  handled,     // the rules have set the buffer (or kept it on purpose)
  edit_again,  // the same field is edited again
};

struct ListRules {
  // Before field j is edited: may run a dialog and move to another field
  // (returned); fills defaults; sets *skip when the field is passed over.
  int16_t (*prepare_field)(ListSession& s, int16_t j, bool* skip);
  // After field j (not the key field) was left with a key other than Esc.
  FieldCheck (*check_field)(ListSession& s, int16_t j);
  // A key not in the list: fill the buffers from elsewhere; true when the
  // record counts as found (it is then shown on the edit row).
  bool (*rebuild_missing)(ListSession& s);
  // A key found (or rebuilt): note what the pass needs about the record.
  void (*note_found)(ListSession& s);
  int16_t (*next_field)(ListSession& s, int16_t j);
  int16_t (*previous_field)(ListSession& s, int16_t j);
  // Ctrl-Backspace on a record whose key is in the key text.
  void (*delete_entry)(ListSession& s);
  // The end of the form: 0 stored; 1 ends the function; kStoreFailed the
  // record could not be stored (shown), its values stay and the last field
  // is edited again; other values leave the record unstored.
  int16_t (*store_entry)(ListSession& s);
};

inline constexpr int16_t kStoreFailed = -1;

// Stores the field buffers under the symbol or code in the key text ("S").
// False when the store failed: a failed file operation has shown its file
// error box; any other failure (a damaged index, no record number left)
// shows help page 38.
bool store_list_record(ListSession& s);
// The box of a list that cannot take another record: as many as its
// 16-bit record numbers can name are in it.  Waits for a key.
void say_list_full(const ListSession& s);
// False, after the box, when the list holds no room for the key (a key
// already in the list always has its place).
bool list_has_room(const ListSession& s, const char* key);

// A field that its check sends back is edited again at once, without the
// steps before an edit (defaults, the option form of the options flag).
void maintain_list(int16_t kind, int16_t first_form_row);

// Copies text into field buffer f (cut at the field's width).
void set_field_buffer(ListSession& s, int f, const char* text);
// The record description of the kind for opening its file in slot 0.
vrn::RecordMap list_open_map(int16_t kind);

}  // namespace vrnmod1
