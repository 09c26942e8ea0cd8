// The readable source of a message file, as the message compiler reads it.
//
//   # a comment line (only at the start of a line)
//   @window TOP BOTTOM LEFT RIGHT   window rectangle (rows 0-24, columns 0-79)
//   @frame STYLE                    frame style 0-5
//   @message N                      starts message N (1-32767)
//   @title TEXT                     the window title (at most 36 characters)
//   any other line                  a text line of the current message
//
// @window and @frame between @message and its first text line set that
// message's own placement; anywhere else they set the placement of the
// messages that follow (and end the message before them).
// Text lines are taken as written, trailing blanks removed; blank lines at
// the end of a message are dropped.  Text is printable ASCII.
//
// A message is stored as its heading line (16 blanks, then the title in
// blanks, so that characters 16 to 53 are the window title) followed by
// its text lines, all as one screen page.  The parser refuses what the
// viewer could not show whole: a window off the screen or without a text
// row, a line wider than the window's inside, more than 255 lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vrnlib/help/message_writer.h"

namespace vrn {

struct SourceMessage {
  int16_t number = 0;
  MessageWindow window;
  std::string title;
  std::vector<std::string> text;  // the text lines, without the heading line
  int source_line = 0;            // line of its @message
};

struct MessageSource {
  std::vector<SourceMessage> messages;
};

// 0 when the whole text is a valid source; otherwise the number of the
// first offending source line (1-based), with the reason in *error.
int parse_message_source(std::string_view text, MessageSource* source, std::string* error);

// The lines of a message as the file holds them: heading line, then text.
std::vector<std::string> stored_lines_of(const SourceMessage& message);

// Columns available to a line in a window: from the text column to the
// inside's right edge (the viewer's rule for the text column).
int text_width_of(const MessageWindow& window);

}  // namespace vrn
