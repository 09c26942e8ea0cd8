// Checks of the tmux harness itself: the capture-pane -e parser, and a live
// session that shows text and colours, takes keys, resizes and ends.
#include "tests/e2e/tmux_session.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

TEST(ParseStyledCapture, ColoursAndAttributesPerCell) {
  auto rows = parse_styled_capture(
      "a\x1b[1;31;44mb\x1b[0m\xe2\x94\x80\n\x1b[38;5;208;48;5;17;5mc\x1b[39;49;25md\x1b[97;7mx\n");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[0][0].foreground, -1);
  EXPECT_EQ(rows[0][1].text, "b");
  EXPECT_TRUE(rows[0][1].bold);
  EXPECT_EQ(rows[0][1].foreground, 1);
  EXPECT_EQ(rows[0][1].background, 4);
  EXPECT_EQ(rows[0][2].text, "\xe2\x94\x80");
  EXPECT_FALSE(rows[0][2].bold);
  ASSERT_EQ(rows[1].size(), 3u);
  EXPECT_EQ(rows[1][0].foreground, 208);
  EXPECT_EQ(rows[1][0].background, 17);
  EXPECT_TRUE(rows[1][0].blink);
  EXPECT_EQ(rows[1][1].foreground, -1);
  EXPECT_FALSE(rows[1][1].blink);
  EXPECT_EQ(rows[1][2].foreground, 15);
  EXPECT_TRUE(rows[1][2].reverse);
}

TEST(TmuxSession, ShowsTextColoursAndEnds) {
  TmuxSession s("printf 'hello \\033[32;41mworld\\033[0m\\n'; read x; echo got:$x; exit 3");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("hello world"));
  EXPECT_EQ(s.screen_rows().size(), 25u);
  EXPECT_EQ(s.screen_row(0).substr(0, 11), "hello world");
  CellStyle w = s.cell(0, 6);
  EXPECT_EQ(w.text, "w");
  EXPECT_EQ(w.foreground, 2);
  EXPECT_EQ(w.background, 1);
  s.send_text("abc");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("got:abc"));
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 3);
  // The last screen stays readable as it was, first row included.
  EXPECT_EQ(s.screen_row(0).substr(0, 11), "hello world");
  EXPECT_EQ(s.screen_row(2).substr(0, 7), "got:abc");
  EXPECT_EQ(s.cell(0, 6).foreground, 2);
}

TEST(TmuxSession, ShellSessionHasUserTerminalAndResizes) {
  TmuxSession s("");
  ASSERT_TRUE(s.started());
  s.send_line("echo term=$TERM");
  ASSERT_TRUE(s.wait_for_text("term=xterm-256color"));
  s.send_line("stty size");
  ASSERT_TRUE(s.wait_for_text("25 80"));
  s.resize(70, 20);
  s.send_line("stty size");
  ASSERT_TRUE(s.wait_for_text("20 70"));
}

TEST(TmuxSession, StatusLineIsTheAnswerNotTheTypedLine) {
  TmuxSession s("");
  ASSERT_TRUE(s.started());
  // The typed line shows the marker at once; only the printed status counts.
  s.send_text("sleep 0.3; echo :x=$?");
  ASSERT_TRUE(s.wait_for_text(":x=$?"));
  EXPECT_FALSE(s.wait_for_status_line(":x=", std::chrono::milliseconds(200))) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_status_line(":x=")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("\n:x=0"), std::string::npos) << s.screen_text();
  // The cursor stands after the prompt of the new line.
  EXPECT_TRUE(s.wait_for_cursor(2, 2)) << s.screen_text();
}

}  // namespace
}  // namespace e2e
