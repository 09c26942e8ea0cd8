// The list window of the list maintenance: filling, scrolling, inserting
// and removing rows, each in step with the keyed file in slot 0.
//
// Every loop over records is bounded by the window's 15 rows, so a damaged
// index can make a row show the wrong record but never makes a loop run on.
#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/list_session.h"
#include "vrnmod1/ticker_list_rules.h"

namespace vrnmod1 {

using vrn::settings;

namespace {

// 3 + 15 - 1 = 17, the row just above the window's lower frame.
constexpr int16_t kLastListRow = kFirstListRow + kListCapacity - 1;

// List rows count from 1: row 1 is screen row 3 and row 15 is screen row 17.
int16_t screen_row_of(int16_t list_row) { return static_cast<int16_t>(kFirstListRow + list_row - 1); }

// Keys longer than a row slot are cut (a sound list has none).
void set_row_key(ListSession& s, int16_t list_row, const char* key) {
  char* slot = s.row_keys[list_row - 1];
  int i = 0;
  for (; i < kRowKeyBytes - 1 && key[i] != '\0'; ++i) slot[i] = key[i];
  // Bytes behind the terminator may be left from an older key, so slots must be compared as
  // strings, not as whole memory blocks.
  slot[i] = '\0';
}

// Scrolls screen rows top..bottom of the list window by one row (down or
// up) on both sides of the separator; the new row is blank.
void scroll_list_rows(const ListSession& s, int16_t top, int16_t bottom, bool down) {
  if (top > bottom) return;
  const vrn::ColourPair c = settings.screen_colours;
  const int16_t d = down ? 1 : 0;
  // A region of one row has nothing to move, so it is just blanked.
  if (top == bottom) {
    blank_list_row(s, top);
    return;
  }
  // With the separator in column 46 the parts are columns 1 to 45 and 47 to 78, so the line itself
  // never moves. Without one, columns 1 to 78 move as a whole.
  if (s.separator_column > 1) {
    vrn::scroll_window(1, c.foreground, c.background, top, 1, bottom,
                       static_cast<int16_t>(s.separator_column - 1), d);
    vrn::scroll_window(1, c.foreground, c.background, top,
                       static_cast<int16_t>(s.separator_column + 1), bottom, kListRightLimit, d);
  } else {
    vrn::scroll_window(1, c.foreground, c.background, top, 1, bottom, kListRightLimit, d);
  }
}

void clear_list(ListSession& s) {
  for (int16_t r = kFirstListRow; r <= kLastListRow; ++r) blank_list_row(s, r);
  s.rows_shown = 0;
  std::memset(s.row_keys, 0, sizeof s.row_keys);
}

// Shows the record just read (its key in `key`) on the next free row.
void append_row(ListSession& s, const char* key) {
  ++s.rows_shown;
  set_row_key(s, s.rows_shown, key);
  show_list_row(s, screen_row_of(s.rows_shown));
}

// Fills the window from the record `first` was read as, then "N".
void fill_from_read(ListSession& s, int16_t first, char* key) {
  for (int16_t r = first; r > 0 && s.rows_shown < kListCapacity;) {
    append_row(s, key);
    // Leaves before another N, so a full window does not read a 16th record. A first result of 0
    // or less shows no row at all.
    if (s.rows_shown == kListCapacity) break;
    r = access_list(s, 'N', key);
  }
}

// Back on the key being edited, as before the fill.
void return_to_key_text(ListSession& s) {
  // The lookup gets a copy because reads can write the key they found into the buffer they are
  // given, and the session's key text must stay as it is.
  char key[vrn::kKeyBufferSize];
  std::memcpy(key, s.key_text, sizeof key);
  access_list(s, 'G', key);
}

}  // namespace

// The callers take a result above 0 as a record read into the field buffers and anything else as
// no record.
int16_t access_list(ListSession& s, char command, char* key) {
  return vrn::keyed_access(kListSlot, 0, command, key, s.map);
}

void show_list_row(ListSession& s, int16_t screen_row) {
  if (s.kind == 1) {
    show_account_row(s, screen_row);
  } else {
    show_ticker_row(s, screen_row);
  }
}

void blank_list_row(const ListSession& s, int16_t screen_row) {
  const vrn::ColourPair c = settings.screen_colours;
  if (s.separator_column > 1) {
    vrn::scroll_window(0, c.foreground, c.background, screen_row, 1, screen_row,
                       static_cast<int16_t>(s.separator_column - 1), 0);
    vrn::scroll_window(0, c.foreground, c.background, screen_row,
                       static_cast<int16_t>(s.separator_column + 1), screen_row, kListRightLimit,
                       0);
  } else {
    vrn::scroll_window(0, c.foreground, c.background, screen_row, 1, screen_row, kListRightLimit,
                       0);
  }
}

int16_t list_row_of_key(const ListSession& s, const char* key) {
  for (int16_t i = 1; i <= s.rows_shown; ++i) {
    // Eight characters are compared, and the length test turns away longer keys: "ABCDEFGHI"
    // agrees with a row "ABCDEFGH" in all eight but still gives 0.
    if (std::strncmp(s.row_keys[i - 1], key, kRowKeyBytes - 1) == 0 &&
        std::strlen(key) < static_cast<size_t>(kRowKeyBytes))
      return i;
  }
  return 0;
}

void fill_list_from_first(ListSession& s) {
  clear_list(s);
  char key[vrn::kKeyBufferSize] = {};
  fill_from_read(s, access_list(s, 'F', key), key);
  // Must come after the fill, since the rows are drawn from the same field buffers that this loads
  // again.
  return_to_key_text(s);
}

void fill_list_from_key(ListSession& s) {
  clear_list(s);
  char key[vrn::kKeyBufferSize];
  std::memcpy(key, s.key_text, sizeof key);
  fill_from_read(s, access_list(s, 'G', key), key);
  return_to_key_text(s);
}

// Reads backwards from the last record and enters each one at the top. With 20 records the 20th
// starts on row 1 and ends on row 15, with the 6th on row 1. With 3 records they stand on rows 1
// to 3. The engine is not put back on the session's key.
void fill_list_to_last(ListSession& s) {
  clear_list(s);
  char key[vrn::kKeyBufferSize] = {};
  for (int16_t r = access_list(s, 'L', key); r > 0;) {
    // Each earlier record enters at the top and the rows move down.
    scroll_list_rows(s, kFirstListRow, kLastListRow, true);
    // Runs from the bottom up so that each key is copied before its slot is overwritten.
    for (int16_t i = s.rows_shown; i >= 1; --i) {
      if (i < kListCapacity) std::memcpy(s.row_keys[i], s.row_keys[i - 1], kRowKeyBytes);
    }
    if (s.rows_shown < kListCapacity) ++s.rows_shown;
    set_row_key(s, 1, key);
    show_list_row(s, kFirstListRow);
    if (s.rows_shown == kListCapacity) break;
    r = access_list(s, 'P', key);
  }
}

void scroll_list_up(ListSession& s) {
  if (s.rows_shown == 0) return;
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", s.row_keys[0]);
  // Both reads come before the screen and the keys are touched, so a failed lookup or the start of
  // the file leaves the window as it was.
  if (access_list(s, 'G', key) <= 0) return;
  if (access_list(s, 'P', key) <= 0) return;
  scroll_list_rows(s, kFirstListRow, kLastListRow, true);
  // Moves 14 slots down by one. The ranges overlap, hence memmove; in a full window the key of row
  // 15 drops out.
  std::memmove(s.row_keys[1], s.row_keys[0], sizeof s.row_keys - kRowKeyBytes);
  if (s.rows_shown < kListCapacity) ++s.rows_shown;
  set_row_key(s, 1, key);
  show_list_row(s, kFirstListRow);
}

void scroll_list_down(ListSession& s) {
  // Only a full window has a key on row 15 to read on from.
  if (s.rows_shown < kListCapacity) return;
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", s.row_keys[kListCapacity - 1]);
  if (access_list(s, 'G', key) <= 0) return;
  if (access_list(s, 'N', key) <= 0) return;
  // The top row leaves as the new one enters at the bottom, so rows_shown stays at 15.
  scroll_list_rows(s, kFirstListRow, kLastListRow, false);
  std::memmove(s.row_keys[0], s.row_keys[1], sizeof s.row_keys - kRowKeyBytes);
  set_row_key(s, kListCapacity, key);
  show_list_row(s, kLastListRow);
}

void insert_list_row(ListSession& s, int16_t row) {
  // Row rows_shown + 1 appends; anything further would leave a gap. With 5 rows shown, inserting
  // at row 3 moves rows 3 to 5 to 4 to 6. The field buffers must hold the record of the session's
  // key text, as the row is drawn from them.
  if (row < 1 || row > kListCapacity || row > s.rows_shown + 1) return;
  scroll_list_rows(s, screen_row_of(row), kLastListRow, true);
  for (int16_t i = kListCapacity - 1; i >= row; --i)
    std::memcpy(s.row_keys[i], s.row_keys[i - 1], kRowKeyBytes);
  if (s.rows_shown < kListCapacity) ++s.rows_shown;
  set_row_key(s, row, s.key_text);
  show_list_row(s, screen_row_of(row));
}

void update_list_after_store(ListSession& s) {
  const char* k = s.key_text;
  if (s.rows_shown == 0) {
    insert_list_row(s, 1);
    return;
  }
  const bool after_first = std::strncmp(k, s.row_keys[0], kRowKeyBytes) >= 0;
  const bool before_last =
      std::strncmp(k, s.row_keys[kListCapacity - 1], kRowKeyBytes) <= 0;
  // Slot 15 holds a key only when the window is full. In a shorter window, a key behind the last
  // row therefore still belongs in it and is appended at the end.
  const bool in_window = s.rows_shown < kListCapacity ? after_first : after_first && before_last;
  if (!in_window) {
    fill_list_from_key(s);
    return;
  }
  // The first row with a greater key marks the place: with rows A, C, E and key D, the loop stops
  // at row 3 and E moves down.
  for (int16_t i = 1; i <= s.rows_shown; ++i) {
    const int order = std::strncmp(s.row_keys[i - 1], k, kRowKeyBytes);
    if (order == 0) {
      // Blanked first so that nothing of a longer old text stays behind the new one.
      blank_list_row(s, screen_row_of(i));
      show_list_row(s, screen_row_of(i));
      return;
    }
    if (order > 0) {
      insert_list_row(s, i);
      return;
    }
  }
  if (s.rows_shown < kListCapacity) insert_list_row(s, static_cast<int16_t>(s.rows_shown + 1));
}

// The record should already be deleted from the file. When row 15 is removed, the refill reads on
// from row 14, and N would bring a record still in the file straight back.
void remove_list_row(ListSession& s, const char* key) {
  const int16_t row = list_row_of_key(s, key);
  if (row == 0) return;
  const bool was_full = s.rows_shown == kListCapacity;
  if (row == kListCapacity) {
    blank_list_row(s, kLastListRow);
  } else {
    scroll_list_rows(s, screen_row_of(row), kLastListRow, false);
  }
  // Runs upwards so that each slot is read before it is overwritten; the last slot is then
  // cleared, as nothing moves into it.
  for (int16_t i = row; i < kListCapacity; ++i)
    std::memcpy(s.row_keys[i - 1], s.row_keys[i], kRowKeyBytes);
  std::memset(s.row_keys[kListCapacity - 1], 0, kRowKeyBytes);
  --s.rows_shown;
  if (!was_full || s.rows_shown == 0) return;
  char next[vrn::kKeyBufferSize] = {};
  // After the count went down to 14, this is the last key still shown, and the record after it
  // belongs on row 15. If there is none, the window stays at 14 rows.
  std::snprintf(next, sizeof next, "%s", s.row_keys[s.rows_shown - 1]);
  if (access_list(s, 'G', next) <= 0 || access_list(s, 'N', next) <= 0) return;
  append_row(s, next);
}

}  // namespace vrnmod1
