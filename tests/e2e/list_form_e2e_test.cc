// The forms of the master ticker list in a real terminal: a package made
// by `vrn init`, VRNMOD1 started from the shell's menu; a new optionable
// ticker whose option form is left again with Left, and a new ticker that
// the list cannot take.  Every key goes once the cursor stands in the
// field it is meant for (the field editor drops keys typed ahead when it
// enters a field).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"
#include "vrnlib/keyed/keyed_check.h"

namespace e2e {
namespace {

struct Package : ScratchPackage {
  Package() : ScratchPackage("vrn_option_e2e") {}
};

std::vector<char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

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

// One key stroke of a script: wait for the cursor, then send.
struct Step {
  int row, column;
  const char* text;  // sent literally (may be empty)
  const char* key;   // then this key, by name (may be empty)
};

// Starts the master ticker list from the shell's menu.
bool start_ticker_list(TmuxSession& s) {
  if (!s.started()) return false;
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  if (!s.wait_for_text("Choose with the arrow keys")) return false;
  s.send_key("1");
  return s.wait_for_text("Master Ticker List");
}

// The rows of a screen text.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows(1);
  for (char c : text) {
    if (c == '\n') rows.emplace_back(); else rows.back().push_back(c);
  }
  return rows;
}

TEST(ListFormEndToEnd, LeftOutOfTheOptionFormEditsTheOptionsFlagAgain) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(start_ticker_list(s)) << s.screen_text();
  const std::string list = package.find("TICLIST.DAT");
  ASSERT_FALSE(list.empty());
  const std::vector<char> list_before = bytes_of(list);

  // A new ticker NEW: symbol, name, type, storage, display, market (NY
  // fills it), report code, then Y in the options flag opens the form.
  const Step steps[] = {
      {21, 1, "NEW", "Enter"}, {21, 10, "New Co", "Enter"}, {21, 48, "", "Enter"},
      {21, 50, "", "Enter"},   {21, 52, "", "Enter"},       {21, 54, "NY", ""},
      {21, 58, "", "Enter"},   {21, 66, "Y", ""},
      // The option form: base (NEW by default), dividend date (empty, so
      // the amount is passed over), volatility, first option data date;
      // then Left from the type back to the base and out of the form.
      {13, 12, "", "Enter"}, {13, 20, "", "Enter"}, {13, 41, "", "Enter"},
      {13, 54, "", "Enter"}, {13, 64, "", "Left"},  {13, 54, "", "Left"},
      {13, 41, "", "Left"},  {13, 20, "", "Left"},  {13, 12, "", "Left"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(wait_for_cursor(s, step.row, step.column))
        << step.row << "," << step.column << "\n" << s.screen_text();
    if (step.text[0] != '\0') s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  // The options flag is edited again, with the form closed.
  ASSERT_TRUE(wait_for_cursor(s, 21, 66)) << s.screen_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(wait_for_cursor(s, 21, 66)) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("Option Information"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_row(21).find("NEW"), std::string::npos) << s.screen_text();

  // Esc drops the ticker; Esc again leaves the list.
  s.send_key("Escape");
  ASSERT_TRUE(wait_for_cursor(s, 21, 1)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  EXPECT_EQ(bytes_of(list), list_before);
  EXPECT_TRUE(package.files_starting("DO_").empty());
  EXPECT_TRUE(package.find("NEW.DTA").empty());
  vrn::KeyedCheck check;
  const std::string base = list.substr(0, list.size() - 4);
  EXPECT_TRUE(vrn::check_keyed_pair(base.c_str(), 128, &check)) << check.message;
}

// A list whose index has given out every record number: the store of a
// new ticker is refused with the box that says the list is full, and the
// form goes on in the last field with the ticker as typed; nothing reaches
// the list and the ticker gets no data file.
TEST(ListFormEndToEnd, StoreTheListCannotTakeKeepsTheForm) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  const std::string list = package.find("TICLIST.DAT");
  ASSERT_FALSE(list.empty());
  const std::string base = list.substr(0, list.size() - 4);
  std::vector<char> index = bytes_of(base + ".IDX");
  ASSERT_GE(index.size(), 512u);
  index[22] = 0x00;  // next record number 32768
  index[23] = static_cast<char>(0x80);
  std::ofstream(base + ".IDX", std::ios::binary | std::ios::trunc)
      .write(index.data(), static_cast<std::streamsize>(index.size()));
  const std::vector<char> list_before = bytes_of(list);

  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(start_ticker_list(s)) << s.screen_text();
  // symbol, name, type, storage, display, market (NY fills it), report
  // code, options flag, status; the first data date fills its field.
  const Step steps[] = {
      {21, 1, "NEWCO", "Enter"}, {21, 10, "New Company", "Enter"}, {21, 48, "", "Enter"},
      {21, 50, "", "Enter"},     {21, 52, "", "Enter"},            {21, 54, "NY", ""},
      {21, 58, "", "Enter"},     {21, 66, "", "Enter"},            {21, 68, "", "Enter"},
      {21, 70, "060192", ""},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(wait_for_cursor(s, step.row, step.column))
        << step.row << "," << step.column << "\n" << s.screen_text();
    if (step.text[0] != '\0') s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  ASSERT_TRUE(s.wait_for_text("The list is full: it holds 32,767 tickers")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(wait_for_cursor(s, 21, 70)) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text_gone("The list is full")) << s.screen_text();
  EXPECT_TRUE(package.find("NEWCO.DTA").empty());
  const std::vector<std::string> rows = rows_of(s.screen_text());
  ASSERT_GE(rows.size(), 22u);
  EXPECT_NE(rows[21].find("NEWCO"), std::string::npos) << s.screen_text();
  EXPECT_NE(rows[21].find("New Company"), std::string::npos) << s.screen_text();
  for (int r = 3; r <= 17; ++r) EXPECT_EQ(rows[r].find("NEWCO"), std::string::npos) << s.screen_text();

  s.send_key("Escape");
  ASSERT_TRUE(wait_for_cursor(s, 21, 1)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  EXPECT_EQ(bytes_of(list), list_before);
  // The index as it was but for the time stamp of the open (bytes 0-17).
  const std::vector<char> index_after = bytes_of(base + ".IDX");
  ASSERT_EQ(index_after.size(), index.size());
  EXPECT_TRUE(std::equal(index_after.begin() + 18, index_after.end(), index.begin() + 18));
  vrn::KeyedCheck check;
  EXPECT_TRUE(vrn::check_keyed_pair(base.c_str(), 128, &check)) << check.message;
}

}  // namespace
}  // namespace e2e
