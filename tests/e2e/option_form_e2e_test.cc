// The option information form of the master ticker list in a real
// terminal: a package made by `vrn init`, VRNMOD1 started from the shell's
// menu, a new optionable ticker whose option form is left again with Left.
// Every key goes once the cursor stands in the field it is meant for (the
// field editor drops keys typed ahead when it enters a field).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "vrnlib/keyed/keyed_check.h"

namespace e2e {
namespace {

struct Package {
  std::string root, path;
  Package() {
    char name[] = "/tmp/vrn_option_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + path + " >/dev/null").c_str()) != 0)
      path.clear();
  }
  ~Package() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  // The file of that name anywhere in the package.
  std::string find(const std::string& file) const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
      if (e.path().filename() == file) return e.path().string();
    return "";
  }
  // Every file of the package whose name starts with the prefix.
  std::vector<std::string> files_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
  }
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

TEST(OptionFormEndToEnd, LeftOutOfTheOptionFormEditsTheOptionsFlagAgain) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("Master Ticker List")) << s.screen_text();
  const std::string list = package.find("TICLIST.DAT");
  ASSERT_FALSE(list.empty());
  const std::vector<char> list_before = bytes_of(list);

  // A new ticker NEW: symbol, name, type, storage, display, market (NY
  // fills it), report code, then Y in the options flag opens the form.
  struct Step {
    int row, column;
    const char* text;  // sent literally (may be empty)
    const char* key;   // then this key, by name (may be empty)
  } steps[] = {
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

}  // namespace
}  // namespace e2e
