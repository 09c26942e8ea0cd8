// Commission schedules in a real terminal: in a package made by `vrn init`
// without demo data, a schedule is added from the shell menu's Commission
// Schedules, changed, used by an account stored in the Account List
// (VRNMOD1 started from the same menu), and deleted; the commission list
// passes the keyed checker and holds the expected bytes after each step.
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
  Package() : ScratchPackage("vrn_commis_e2e") {}
};

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The 128-byte record of a keyed data file whose first bytes are `key`
// and a NUL; empty when there is none.
std::string record_of(const std::string& data_file, const std::string& key) {
  const std::vector<char> bytes = file_bytes(data_file);
  for (size_t at = 0; at + 128 <= bytes.size(); at += 128) {
    const std::string record(bytes.data() + at, 128);
    if (record.compare(0, key.size(), key) == 0 && record[key.size()] == '\0') return record;
  }
  return "";
}

std::string field(const std::string& record, size_t from, size_t width) {
  return record.substr(from, width);
}

::testing::AssertionResult sound(const std::string& base) {
  const std::string command = program_path("vrn-keyed") + " check " + base + " >/dev/null";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "vrn-keyed check " << base << " found damage";
}

// True when a list row (rows 3 to last_row) holds the text.
bool listed(const std::string& screen, const std::string& text, size_t last_row = 21) {
  std::vector<std::string> rows(1);
  for (char c : screen) {
    if (c == '\n') rows.emplace_back(); else rows.back().push_back(c);
  }
  for (size_t r = 3; r < rows.size() && r <= last_row; ++r)
    if (rows[r].find(text) != std::string::npos) return true;
  return false;
}

// One field's keys: the text, then the key, sent once the cursor stands in
// the field at (row, column).  The field editor discards keys typed before
// the field is entered, so no key may go ahead of its field.
struct Step {
  int row, column;
  const char* text;  // sent literally (may be empty)
  const char* key;   // then this key, by name (may be empty)
};

::testing::AssertionResult type_steps(TmuxSession& s, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    if (!s.wait_for_cursor(step.row, step.column))
      return ::testing::AssertionFailure() << "cursor not at " << step.row << "," << step.column
                                           << " for \"" << step.text << "\" " << step.key << "\n"
                                           << s.screen_text();
    if (step.text[0] != '\0') s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  return ::testing::AssertionSuccess();
}

TEST(CommissionEndToEnd, ScheduleMadeInTheShellIsTakenByTheAccountList) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  const std::string commis = package.path + "/PROFIT/COMMIS";
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("0  Commission Schedules")) << s.screen_text();
  s.send_key("0");
  ASSERT_TRUE(s.wait_for_text("Ins adds")) << s.screen_text();
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return listed(t, "Standard schedule"); }))
      << s.screen_text();

  // Added: code, description, and line 00 (the minimum fills its two
  // cells and moves on by itself).
  s.send_key("IC");
  ASSERT_TRUE(s.wait_for_text("Ctrl-End stores")) << s.screen_text();
  ASSERT_TRUE(type_steps(s, {{2, 17, "zed", "Enter"},
                             {3, 17, "Zed Discount", "Enter"},
                             {7, 8, "5000", "Enter"},
                             {7, 17, "25", "Enter"},
                             {7, 26, "1.5", "Enter"},
                             {7, 35, "3", "Enter"},
                             {7, 48, "30", ""},
                             {8, 8, "", "C-End"}}));
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("Ins adds") != std::string::npos && listed(t, "Zed Discount");
  })) << s.screen_text();
  std::string line00 = record_of(commis + ".DAT", "ZED00");
  ASSERT_EQ(line00.size(), 128u);
  EXPECT_EQ(field(line00, 9, 13), std::string("Zed Discount\0", 13));
  EXPECT_EQ(field(line00, 51, 2), std::string("3\0", 2));
  EXPECT_EQ(field(line00, 53, 4), std::string("25\0\0", 4));
  EXPECT_EQ(field(line00, 57, 2), "30");
  EXPECT_EQ(field(line00, 59, 4), std::string("1.5\0", 4));
  EXPECT_EQ(field(line00, 64, 6), std::string("5000\0\0", 6));
  EXPECT_TRUE(record_of(commis + ".DAT", "ZED01").empty());
  EXPECT_TRUE(sound(commis));

  // Changed: the fixed charge typed over, and a line 01 added.
  s.send_keys({"Down", "Enter"});
  ASSERT_TRUE(s.wait_for_text("Ctrl-End stores")) << s.screen_text();
  ASSERT_TRUE(type_steps(s, {{3, 17, "", "Down"},    // line 00's "up to",
                             {7, 8, "", "Enter"},    // then its fixed charge
                             {7, 17, "20", "Enter"},
                             {7, 26, "", "Left"},
                             {7, 17, "", "Left"},
                             {7, 8, "", "Down"},     // line 01's "up to"
                             {8, 8, "9000", "C-End"}}));
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("Ins adds") != std::string::npos && listed(t, "Zed Discount");
  })) << s.screen_text();
  line00 = record_of(commis + ".DAT", "ZED00");
  ASSERT_EQ(line00.size(), 128u);
  EXPECT_EQ(field(line00, 53, 4), std::string("20\0\0", 4));
  EXPECT_EQ(field(line00, 64, 6), std::string("5000\0\0", 6));
  const std::string line01 = record_of(commis + ".DAT", "ZED01");
  ASSERT_EQ(line01.size(), 128u);
  EXPECT_EQ(field(line01, 64, 6), std::string("9000\0\0", 6));
  EXPECT_EQ(field(line01, 9, 40), std::string(40, '\0'));
  EXPECT_TRUE(sound(commis));

  // The account list takes the code.
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("3");
  ASSERT_TRUE(s.wait_for_text("Account List")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("account code")) << s.screen_text();
  ASSERT_TRUE(type_steps(s, {{21, 1, "A1", "Enter"},
                             {21, 7, "Test account", "Enter"},
                             {21, 28, "Broker", "Enter"},
                             {21, 49, "", "Enter"},
                             {21, 53, "", "Enter"},
                             {21, 57, "", "Enter"},
                             {21, 60, "ZED", "Enter"},
                             {21, 66, "", "Enter"},
                             {21, 69, "", "Enter"},
                             {21, 77, "", "Enter"}}));
  // Stored once it is in the list above the entry row and the entry row
  // waits for the next code.
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return listed(t, "Test account", 17); }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(21, 1)) << s.screen_text();
  const std::string account = record_of(package.path + "/PROFIT/ACCLIST.DAT", "A1");
  ASSERT_EQ(account.size(), 128u);
  EXPECT_EQ(field(account, 64, 5), std::string("ZED\0\0", 5));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Account List.")) << s.screen_text();

  // Deleted after its question: every line goes.
  s.send_key("0");
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return listed(t, "Zed Discount"); }))
      << s.screen_text();
  s.send_keys({"Down", "DC"});
  ASSERT_TRUE(s.wait_for_text("Delete it?")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(12, 44)) << s.screen_text();
  s.send_text("y");
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("Ins adds") != std::string::npos && !listed(t, "Zed Discount") &&
           listed(t, "Standard schedule");
  })) << s.screen_text();
  EXPECT_TRUE(record_of(commis + ".DAT", "ZED00").empty());
  EXPECT_TRUE(record_of(commis + ".DAT", "ZED01").empty());
  EXPECT_FALSE(record_of(commis + ".DAT", "STD00").empty());
  EXPECT_TRUE(sound(commis));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("Escape");
  EXPECT_TRUE(s.wait_for_exit());
}

}  // namespace
}  // namespace e2e
