// The state of one run of the list maintenance (master ticker list or
// account list) and the list window operations that keep the 15 list rows
// in step with the keyed file in slot 0.
//
// List rows 1 to 15 stand on screen rows 3 to 17.  Each row remembers the
// key it shows (up to 8 characters); rows_shown rows from the top are in
// use.  The operations read records into the field buffers (the row is
// drawn from them) through a key buffer of their own;
// fill_list_from_first and fill_list_from_key end with "G" on the session's
// key text, so that the engine and the field buffers are back on the
// record being edited.  After the others the engine stays where their last
// read left it.
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_def.h"
#include "vrnlib/keyed/keyed_access.h"

namespace vrnmod1 {

inline constexpr int16_t kListCapacity = 15;
inline constexpr int16_t kFirstListRow = 3;
inline constexpr int16_t kEditRow = 21;
inline constexpr int16_t kListRightLimit = 78;
inline constexpr int kRowKeyBytes = 9;
inline constexpr int kMaxListFields = 16;
inline constexpr uint16_t kListSlot = 0;

struct ListSession {
  int16_t kind = 0;              // 0 tickers, 1 accounts
  int16_t separator_column = 0;  // 46 for tickers, 0 (none) for accounts
  int16_t field_count = 0;       // fields in the form
  int16_t buffer_count = 0;      // field buffers allocated and transferred
  char row_keys[kListCapacity][kRowKeyBytes] = {};  // key shown on list row i + 1
  int16_t rows_shown = 0;
  vrn::FieldDef form[kMaxListFields] = {};  // the working copy of the form
  char* buffers[kMaxListFields + 1] = {};   // field buffers 1..buffer_count
  const uint16_t* field_offsets = nullptr;
  vrn::RecordMap map;
  char key_text[vrn::kKeyBufferSize] = {};  // the key being edited
  bool has_data = false;                    // the ticker's data file holds data
  char previous_base[4] = {};               // option base when the pass began
  bool keep_going = true;
  // Find by name: the last text looked for, the key of the record it last
  // found, and a found key offered on the key field of the next pass.
  char find_text[40] = {};
  char found_key[kRowKeyBytes] = {};
  char offered_key[kRowKeyBytes] = {};
};

// Runs keyed_access on slot 0 with the session's record description.
int16_t access_list(ListSession& s, char command, char* key);

// Draws list row i (1-based) from the field buffers with the routine of
// the list kind.
void show_list_row(ListSession& s, int16_t screen_row);

// Blanks a screen row of the list window (both sides of the separator).
void blank_list_row(const ListSession& s, int16_t screen_row);

void fill_list_from_first(ListSession& s);
void fill_list_from_key(ListSession& s);
void fill_list_to_last(ListSession& s);
void scroll_list_up(ListSession& s);
void scroll_list_down(ListSession& s);
// Makes room at list row i (1-based) and shows the current record there
// under the session's key text.
void insert_list_row(ListSession& s, int16_t row);
// Puts the just stored record under the session's key text into the
// window: redrawn in place, inserted in order, or the window moves to it.
void update_list_after_store(ListSession& s);
// Takes the row showing `key` out of the window and fills the freed last
// row with the next record when the window was full.
void remove_list_row(ListSession& s, const char* key);
// The list row (1-based) that shows the key, or 0.
int16_t list_row_of_key(const ListSession& s, const char* key);

// The whole list screen of the kind: windows, headings and the separator.
void draw_list_screen(int16_t kind);

}  // namespace vrnmod1
