// The field editor in a real terminal: vrn-form-demo's form of every field
// type typed into as a user would, with F1 showing the field's help page
// and the edit going on at the same place afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

constexpr int kNameRow = 4;
constexpr int kFieldColumn = 30;

// The demo's working directory (it writes its help file there).
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/vrn_forms_e2e_XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
};

// Waits (bounded) until the terminal's cursor stands at (row, column).
bool wait_for_cursor(TmuxSession& s, int row, int column) {
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  for (int i = 0; i < 250; ++i) {
    std::string at = s.tmux({"display-message", "-p", "-t", "vrn", "#{cursor_y},#{cursor_x}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    if (at == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until the status line says how the last field was left and the
// next field waits for keys.  The editor discards keys typed ahead when a
// field is entered, as a user's typing ahead is discarded, so a test must
// type only once the cursor stands in the field.
bool wait_for_stored(TmuxSession& s, const std::string& text, int next_row) {
  return s.wait_for_text("stored \"" + text + "\"") && wait_for_cursor(s, next_row, kFieldColumn);
}

// The text of `cells` cells of a row from the fields' column.
std::string field_text(TmuxSession& s, int row, int cells) {
  std::vector<std::vector<CellStyle>> screen = s.screen_cells();
  std::string text;
  for (int c = kFieldColumn; c < kFieldColumn + cells; ++c) {
    if (row < static_cast<int>(screen.size()) && c < static_cast<int>(screen[row].size())) {
      text += screen[row][c].text;
    }
  }
  return text;
}

// Types text literally, also text that begins with a minus sign.
void type_text(TmuxSession& s, const std::string& text) {
  s.tmux({"send-keys", "-t", "vrn", "-l", "--", text});
}

TEST(FormsEndToEnd, TypingAFormWithHelp) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  SessionOptions options;
  options.directory = dir.path;
  TmuxSession s(program_path("vrn-form-demo"), options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Form Demo")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Ctrl-Left and Ctrl-Right move by words")) << "prompt on row 24";
  ASSERT_TRUE(wait_for_cursor(s, kNameRow, kFieldColumn));

  // Name: F1 in the middle of typing shows the help page; the edit then
  // goes on where it was.
  s.send_text("Jan");
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return t.find("Jan ") != std::string::npos; }));
  const CellStyle editing = s.cell(kNameRow, kFieldColumn);
  s.send_key("F1");
  ASSERT_TRUE(s.wait_for_text("Free text: any printable character.")) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text("Press any key to exit help message."));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text_gone("Free text: any printable")) << s.screen_text();
  EXPECT_EQ(field_text(s, kNameRow, 4), "Jan ");
  s.send_text("e");
  s.send_key("Home");
  s.send_key("IC");
  s.send_text("Mary ");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "Mary Jane", 5)) << s.screen_text();
  // At rest the field has other colours than while it was edited.
  const CellStyle resting = s.cell(kNameRow, kFieldColumn);
  EXPECT_NE(resting.background, editing.background);

  // Code: letters and digits in upper case; the minus sign is refused.
  s.send_text("ab-1");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "AB1", 6)) << s.screen_text();
  // Ticker symbol.
  s.send_text("brk-b");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "BRK-B", 7)) << s.screen_text();
  // Date: the delimiters come by themselves; February 29 of 1997 becomes
  // the 28th as the year is typed, and the full field moves on by itself.
  s.send_text("022997");
  ASSERT_TRUE(wait_for_stored(s, "02/28/97", 8)) << s.screen_text();
  // Shares: shown with thousands separators, stored plain.
  s.send_text("1234567");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "1234567", 9)) << s.screen_text();
  EXPECT_EQ(field_text(s, 8, 11), "  1,234,567");
  // Price.
  type_text(s, "-1234.5");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "-1234.5", 10)) << s.screen_text();
  EXPECT_EQ(field_text(s, 9, 11), "   -1,234.5");
  // Count: 150 fills the field and is brought down to the maximum.
  s.send_text("150");
  ASSERT_TRUE(wait_for_stored(s, "99", 11)) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text("numeric value 99.00"));
  // Rank: right-aligned.
  s.send_text("42");
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_stored(s, "42", 12)) << s.screen_text();
  EXPECT_EQ(field_text(s, 11, 5), "   42");
  // Active: x is refused, y is taken as Y and fills the field.
  s.send_text("xy");
  ASSERT_TRUE(wait_for_stored(s, "Y", 4)) << s.screen_text();
  EXPECT_EQ(field_text(s, 12, 1), "Y");

  // Back on the first field; Esc leaves the demo, which removes its help file.
  ASSERT_TRUE(s.wait_for_text("Ctrl-Left and Ctrl-Right move by words"));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 0);
  EXPECT_NE(access((dir.path + "/FORMDEMO.MSG").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace e2e
