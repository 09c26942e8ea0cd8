// Reading one message of an open message file: the index look-up and the
// line list that the viewer pages through.
//
// Guarantees for any file content: every walk is bounded (index steps by
// the message number, text pages by kMaxTextPages, lines by kMaxLines), a
// short page reads as if its missing bytes were zero, and no line holds
// more than kMaxLineLength characters or a NUL.
#pragma once

#include <cstdint>

#include "vrnlib/help/message_format.h"

namespace vrn {

// Bounds of one message: far above what any message needs (255 lines of 84
// characters take 44 pages), low enough that a damaged chain ends quickly.
inline constexpr int kMaxTextPages = 128;
inline constexpr int kMaxLines = 512;

// One line of the circular, doubly linked line list.
struct HelpLine {
  HelpLine* next = nullptr;
  HelpLine* prev = nullptr;
  char mark = kMarkPageFirst;
  char text[kMaxLineLength + 1] = {};
};

struct HelpMessage {
  MessageEntry entry;
  HelpLine* first = nullptr;  // the list's first line; nullptr until read
  int16_t line_total = 0;     // lines in the list
  char title[kTitleLength + 1] = {};
};

// Looks up message n (n >= 1) in the index: 0 and the entry when it
// exists, 1 when there is no message n (beyond the index chain, a zero
// first page, or page 1 unreadable).
int16_t find_message_entry(int16_t handle, int16_t n, MessageEntry* entry);

// Finds message n and builds its line list and title by the viewer's rule:
// "\" gives ">" and ends the page, "|" gives ">", "^" gives "=" inside a
// page and "<" otherwise; a "<" item or a "|" item replaces the current
// line, any other inserts a new line after it.  0 when built; 1 when there
// is no message n or its first text page cannot be read.  Line memory
// comes from the heap wrappers; release it with release_message.
int16_t read_message(int16_t handle, int16_t n, HelpMessage* message);
void release_message(HelpMessage* message);

}  // namespace vrn
