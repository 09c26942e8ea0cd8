// Find by name in the list maintenance: F3 on the key field asks for a
// text and moves the list window to the next ticker whose name (accounts:
// whose description) contains it, letters compared without case.  The
// search runs in key order from the record after the one last found when
// the window still starts there, else from the window's first row, to the
// end of the list and then once around from its start; each record is
// looked at once.  F3 again (the last text is offered) or Shift-F3 (no
// question) finds the next.  A text found nowhere is answered with a beep
// and a line in the question box.
#pragma once

#include <cstdint>

#include "vrnlib/keyed/keyed_access.h"
#include "vrnmod1/list_session.h"

namespace vrnmod1 {

// Help pages of the find question.
inline constexpr int16_t kHelpFindName = 70;
inline constexpr int16_t kHelpFindDescription = 71;

// True when `text` occurs in `within`, ASCII letters compared without
// case.  An empty text occurs in every text.
bool contains_ignoring_case(const char* within, const char* text);

// Searches the list open in slot 0 (record description `map`) for the
// first record in key order, from start_key on (the record after it when
// after_start is set) to the end, then from the first record up to where
// the search began, whose field buffer `field` contains `text`.  An empty
// or missing start key searches the whole list from its first record.
// True when found: its key is in found_key (kKeyBufferSize bytes) and the
// field buffers hold it.  Otherwise the buffers hold whatever was read
// last.  At most kFindMostRecords records are looked at, so a damaged
// index cannot make it run on.
inline constexpr int32_t kFindMostRecords = 1000000;
bool find_record_containing(const vrn::RecordMap& map, int field, const char* text,
                            const char* start_key, bool after_start, char* found_key);

// F3 (ask set) or Shift-F3 on the key field of the list maintenance.  On
// a find the window is filled from the found record (list row 1), the
// session's key text and field buffers hold it, and its key is offered
// on the key field of the next pass (s.offered_key).  Otherwise the
// window, the engine's position on the key text and the field buffers
// are as they were.  True when a record was found.
bool find_in_list(ListSession& s, bool ask);

}  // namespace vrnmod1
