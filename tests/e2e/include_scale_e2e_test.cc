// Include New Data Files over 10,000 ticker data files in a real terminal:
// a package made by vrn-gen (the three index files and 9,997 more, a
// quarter of those under lower-case names as files copied from old media
// arrive, a list of the index tickers only).  A whole run lists every
// file; a run stopped with Esc answers at once and leaves a sound list of
// what it stored.  Each test makes its package in about a second and runs
// for some seconds more (most of it the run itself).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/command_output.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kExtraFiles = 9997;

struct GeneratedPackage {
  std::string root, path;
  GeneratedPackage() {
    char name[] = "/tmp/vrn_include_scale_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    const std::string command = program_path("vrn-gen") + " " + path +
                                " --securities 0 --years 0 --lower-case-share 25 --data-files " +
                                std::to_string(kExtraFiles) + " >/dev/null";
    if (std::system(command.c_str()) != 0) path.clear();
  }
  ~GeneratedPackage() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  std::string list() const { return path + "/TICKERS/TICLIST"; }
};

::testing::AssertionResult list_sound(const GeneratedPackage& p) {
  const std::string command = program_path("vrn-keyed") + " check " + p.list() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "vrn-keyed check found damage in " << p.list();
}

// The symbols of the list's key index.
std::set<std::string> listed_symbols(const GeneratedPackage& p) {
  std::set<std::string> out;
  const std::string text = command_output(program_path("vrn-keyed") + " list " + p.list());
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) out.insert(line.substr(0, tab));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The symbols of the package's ticker data files (upper case); the number
// of files named in lower case in *lower_case.
std::set<std::string> file_symbols(const GeneratedPackage& p, int* lower_case) {
  std::set<std::string> out;
  *lower_case = 0;
  for (const auto& e : std::filesystem::directory_iterator(p.path + "/TICKERS")) {
    const std::string name = e.path().filename().string();
    const size_t dot = name.find('.');
    if (dot == std::string::npos || upper_case(name.substr(dot)) != ".DTA") continue;
    if (name != upper_case(name)) ++*lower_case;
    out.insert(upper_case(name.substr(0, dot)));
  }
  return out;
}

bool is_include_screen(const std::string& t) { return t.find(" Include New Data Files ") != std::string::npos; }
bool is_notice(const std::string& t) { return t.find("Press any key to continue") != std::string::npos; }

// Starts the shell and chooses Include New Data Files; the first screen of
// the function as the test saw it in *first.
bool start_include(TmuxSession& s, std::string* first) {
  if (!s.started() || !s.wait_for_text("Data Maintenance")) return false;
  if (s.screen_text().find("Move the current date forward") != std::string::npos) {
    s.send_text("n");
    if (!s.wait_for_text("Choose with the arrow keys")) return false;
  }
  s.send_key("2");
  if (!s.wait_for(is_include_screen, milliseconds(10000))) return false;
  *first = s.screen_text();
  return true;
}

TEST(IncludeAtScale, TenThousandFilesAreAllListed) {
  GeneratedPackage p;
  ASSERT_FALSE(p.path.empty());
  int lower_case = 0;
  const std::set<std::string> files = file_symbols(p, &lower_case);
  ASSERT_EQ(files.size(), 10000u);
  ASSERT_GT(lower_case, 2000);

  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  std::string first;
  ASSERT_TRUE(start_include(s, &first)) << s.screen_text();
  // The screen is up while the run has the files still before it.
  EXPECT_FALSE(is_notice(first)) << first;
  const auto start = Clock::now();
  ASSERT_TRUE(s.wait_for(is_notice, milliseconds(240000))) << s.screen_text();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string notice = s.screen_text();
  EXPECT_NE(notice.find("10000 ticker data files found."), std::string::npos) << notice;
  EXPECT_NE(notice.find("10000 files read, 10000 stored, 0 renamed, 0 skipped."), std::string::npos)
      << notice;
  EXPECT_NE(notice.find("The new Master Ticker List is in use."), std::string::npos) << notice;
  std::printf("10,000 files included in %.1f s\n", seconds);
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text("Back from Include New Data Files.", milliseconds(10000))) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_exit(milliseconds(10000)));

  EXPECT_TRUE(list_sound(p));
  EXPECT_EQ(listed_symbols(p), files);
  EXPECT_FALSE(std::filesystem::exists(p.path + "/TICKERS/XXQORXX.DAT"));
}

TEST(IncludeAtScale, EscEarlyIsAnsweredAtOnceAndLeavesASoundList) {
  GeneratedPackage p;
  ASSERT_FALSE(p.path.empty());
  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  std::string first;
  ASSERT_TRUE(start_include(s, &first)) << s.screen_text();
  // Esc as soon as the screen is up: the question comes within a second.
  auto sent = Clock::now();
  s.send_key("Escape");
  const char* restore_question = "Do you want to restore your Master Ticker List Files Y/N?";
  const char* stop_question = "Do you want to stop processing Y/N?";
  ASSERT_TRUE(s.wait_for([&](const std::string& t) {
    return t.find(restore_question) != std::string::npos || t.find(stop_question) != std::string::npos;
  }, milliseconds(5000))) << s.screen_text();
  EXPECT_LT(Clock::now() - sent, milliseconds(1000));
  // Keep the new list (the old one held the index tickers only), then stop.
  if (s.screen_text().find(restore_question) != std::string::npos) {
    s.send_text("n");
    ASSERT_TRUE(s.wait_for_text(stop_question)) << s.screen_text();
  }
  sent = Clock::now();
  s.send_text("y");
  ASSERT_TRUE(s.wait_for(is_notice, milliseconds(5000))) << s.screen_text();
  EXPECT_LT(Clock::now() - sent, milliseconds(1000));
  const std::string notice = s.screen_text();
  EXPECT_NE(notice.find("You stopped the run"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("10000 stored"), std::string::npos) << notice;
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text("Back from Include New Data Files.", milliseconds(10000))) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_exit(milliseconds(10000)));

  // The list is sound and holds exactly what the notice says was stored.
  EXPECT_TRUE(list_sound(p));
  size_t stored = 0;
  const size_t at = notice.find(" stored,");
  ASSERT_NE(at, std::string::npos) << notice;
  size_t digits = at;
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(notice[digits - 1]))) --digits;
  stored = std::stoul(notice.substr(digits, at - digits));
  EXPECT_LT(stored, 10000u);
  EXPECT_EQ(listed_symbols(p).size(), stored);
}

}  // namespace
}  // namespace e2e
