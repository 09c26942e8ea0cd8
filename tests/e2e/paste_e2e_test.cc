// Pasted text and keys typed during a program hand-over, in a real
// terminal: a package made by `vrn init`, VRNMOD1 started from the shell's
// menu.  A pasted name longer than its field keeps every character the
// field holds (the entry flush of type-ahead leaves pasted keys alone),
// and keys typed as the shell hands the terminal to the module reach the
// module's first field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

struct Package : ScratchPackage {
  Package() : ScratchPackage("vrn_paste_e2e") {}
};

::testing::AssertionResult list_is_sound(const Package& package) {
  std::string base = package.find("TICLIST.IDX");
  if (base.empty()) return ::testing::AssertionFailure() << "no TICLIST.IDX";
  base.resize(base.size() - 4);
  const std::string command = program_path("vrn-keyed") + " check " + base + " >/dev/null";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "vrn-keyed check " << base << " found damage";
}

// The 128-byte TICLIST record of the symbol, or empty.
std::string ticker_record(const Package& package, const std::string& symbol) {
  std::ifstream in(package.find("TICLIST.DAT"), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  for (size_t at = 0; at + 128 <= bytes.size(); at += 128) {
    if (bytes.compare(at, symbol.size(), symbol) == 0 && bytes[at + symbol.size()] == '\0')
      return bytes.substr(at, 128);
  }
  return "";
}

bool edit_row_blank_and_listed(const std::string& t, const std::string& symbol) {
  std::vector<std::string> rows(1);
  for (char c : t) {
    if (c == '\n') rows.emplace_back(); else rows.back().push_back(c);
  }
  if (rows.size() < 22) return false;
  bool listed = false;
  for (int r = 3; r <= 17; ++r) listed = listed || rows[r].find(symbol) != std::string::npos;
  return listed && rows[21].find(symbol) == std::string::npos;
}

void start_shell(TmuxSession& s) {
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
}

TEST(PasteEndToEnd, PastedNameLongerThanTheFieldKeepsWhatTheFieldHolds) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  start_shell(s);
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(21, 1)) << s.screen_text();
  s.send_text("PASTE");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter security or index name.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(21, 10)) << s.screen_text();
  const std::string pasted = "Pasted Name Holding Company of The-Americas Incorporated 123";
  ASSERT_EQ(pasted.size(), 60u);
  s.paste_text(pasted);
  ASSERT_TRUE(s.wait_for_text(pasted.substr(0, 35))) << s.screen_text();
  // The rest of the paste went with the name: the form goes on as typed,
  // each field's keys once the cursor stands in it (keys typed ahead of a
  // field are discarded).
  struct Step {
    int column;
    const char* text;
    const char* key;
  };
  for (const Step& step : {Step{48, "", "Enter"}, Step{50, "", "Enter"}, Step{52, "", "Enter"},
                           Step{54, "NY", ""}, Step{58, "", "Enter"}, Step{66, "", "Enter"},
                           Step{68, "", "Enter"}, Step{70, "", "Enter"}, Step{70, "060192", ""}}) {
    ASSERT_TRUE(s.wait_for_cursor(21, step.column)) << step.column << "\n" << s.screen_text();
    if (step.text[0] != '\0') s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return edit_row_blank_and_listed(t, "PASTE"); }))
      << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();

  const std::string record = ticker_record(package, "PASTE");
  ASSERT_EQ(record.size(), 128u);
  EXPECT_EQ(record.substr(8, 35), pasted.substr(0, 35));
  EXPECT_EQ(record.substr(46, 2), "NY");
  EXPECT_TRUE(list_is_sound(package));
}

TEST(PasteEndToEnd, KeysTypedAsTheShellHandsOverReachTheModule) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  start_shell(s);
  // The function and the symbol in one go, before the module has drawn.
  s.send_key("1");
  s.send_text("HANDO");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter security or index name.")) << s.screen_text();
  EXPECT_NE(s.screen_row(21).find("HANDO"), std::string::npos) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
}

}  // namespace
}  // namespace e2e
