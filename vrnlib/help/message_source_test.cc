// The readable message source: what it yields and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "vrnlib/help/message_source.h"

namespace vrn {
namespace {

// Message 4 takes the placement set at the top of the source, while message 9 sets its own between
// @message and its text.
TEST(MessageSourceTest, ReadsMessagesWithDefaultsAndOwnPlacement) {
  const char* text =
      "# defaults for the file\n"
      "@window 2 12 10 69\n"
      "@frame 3\n"
      "\n"
      "@message 4\n"
      "@title Security Type\n"
      "  S  stock   \n"
      "\n"
      "  I  index\n"
      "\n"
      "\n"
      "@message 9\n"
      "@window 14 23 0 79\n"
      "@frame 1\n"
      "@title Options\n"
      "Y or N.\n";
  MessageSource source;
  std::string error;
  ASSERT_EQ(parse_message_source(text, &source, &error), 0) << error;
  ASSERT_EQ(source.messages.size(), 2u);
  const SourceMessage& a = source.messages[0];
  EXPECT_EQ(a.number, 4);
  EXPECT_EQ(a.window.top, 2);
  EXPECT_EQ(a.window.right, 69);
  EXPECT_EQ(a.window.frame_style, 3);
  // Leading blanks and the blank line between the texts stay; the blanks after "stock" and the two
  // blank lines before @message 9 go.
  EXPECT_EQ(a.text, (std::vector<std::string>{"  S  stock", "", "  I  index"}));
  EXPECT_EQ(stored_lines_of(a).front(), std::string(16, ' ') + " Security Type ");
  const SourceMessage& b = source.messages[1];
  EXPECT_EQ(b.window.top, 14);
  EXPECT_EQ(b.window.frame_style, 1);
  EXPECT_EQ(b.text.size(), 1u);
}

TEST(MessageSourceTest, RefusesWhatTheViewerCouldNotShowWhole) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"text first\n", 1},
      {"@message 0\n", 1},
      {"@message 1\n@message 1\n", 2},
      {"@window 3 30 5 74\n", 1},
      {"@frame 6\n", 1},
      {"@message 1\n@window 5 6 0 79\nx\n", 1},  // no text row
      {"@message 1\n@window 9 5 0 79\nx\n", 1},  // upside down
      {"@message 1\nx\n@frame 2\ny\n", 4},  // the frame ended the message
      {"@message 1\n@title " "0123456789012345678901234567890123456\n", 2},
      {"@message 1\n@window 2 8 0 20\n@title Far Too Long A Title\n", 1},
      {"@message 1\n@window 2 8 0 40\n@title T\n0123456789012345678901234567890123456789\n", 1},
      {"@message 1\ntab\there\n", 2},
      {"@bogus\n", 1},
  };
  // Source and error are new for each case, so the reason found must come from that parse. For
  // columns 0 to 40 the width is 39 - 2 + 1 = 38, which the 40-character line exceeds.
  for (const Case& c : cases) {
    MessageSource source;
    std::string error;
    EXPECT_EQ(parse_message_source(c.text, &source, &error), c.line) << c.text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(MessageSourceTest, TextWidthFollowsTheViewersColumnRule) {
  struct Case {
    uint8_t left, right;
    // The pairs ending at 13 and 14 lie on both sides of the point where the text moves one column
    // in, so both give 2.
    int width;
  } cases[] = {{10, 12, 1}, {10, 13, 2}, {10, 14, 2}, {0, 79, 77}};
  for (const Case& c : cases)
    EXPECT_EQ(text_width_of({0, 5, c.left, c.right, 1}), c.width) << int(c.left) << " " << int(c.right);
}

}  // namespace
}  // namespace vrn
