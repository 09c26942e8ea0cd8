// The message file writer: puts a message into a message file in the
// format the viewer reads (message_format.h).  The modules never call it;
// the message compiler and the tests do.
//
// A message's items go into its existing chain of text pages; further
// pages come first from the free page list of page 1, then from the next
// new page number.  The stream ends with "~", the last page's link is 0,
// and pages of the old chain that are left over go on the free list.
// Index pages needed for a high message number are taken the same way.
#pragma once

#include <cstdint>

#include "vrnlib/help/message_format.h"

namespace vrn {

// The placement of a message: window rectangle and frame style.
struct MessageWindow {
  uint8_t top = 0;
  uint8_t bottom = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t frame_style = 0;
};

// One item: a line marker ("^", "\", "|") and the line's text.
struct MessageItem {
  uint8_t marker = kMarkerLine;
  const char* text = "";
};

// Result codes besides 0 and the run-time error number of a failed write.
enum : int16_t {
  kWriteBadNumber = -1,  // message number below 1
  kWriteBadItem = -2,    // unknown marker or a line longer than 84 characters
  kWriteDamaged = -3,    // page 1 unreadable, or no page number left
};

// Makes the open file an empty message file: page 1 an index page without
// messages, the next new page 2, no free pages.  0 or the error number.
int16_t start_message_file(int16_t handle);

// Writes message n with the given items and the line count of its entry.
int16_t write_message_items(int16_t handle, int16_t n, const MessageWindow& window,
                            uint8_t line_count, const MessageItem* items, int16_t count);

// Writes message n as one screen page of lines, so that the viewer shows
// every line: "|" for a single line, otherwise "^" for each line and "\"
// for the last.  The line count is the number of lines (at most 255).
int16_t write_message_lines(int16_t handle, int16_t n, const MessageWindow& window,
                            const char* const* lines, int16_t count);

}  // namespace vrn
