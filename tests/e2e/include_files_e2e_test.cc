// Include New Data Files (VRNMOD1 function 608) in a real terminal: a
// package made by `vrn init`, the shell started in it, the function chosen
// from the menu, and afterwards the master ticker list files and the
// ticker data directory compared with what the run must have left; and
// the kept-aside list that a run cut off leaves, settled at the start of
// Include New Data Files and of the master ticker list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/headless.h"
#include "tests/e2e/tmux_session.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"

namespace e2e {
namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Package {
  std::string root, path;
  Package() {
    char name[] = "/tmp/vrn_include_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    const std::string command = program_path("vrn") + " init " + path + " >/dev/null";
    if (std::system(command.c_str()) != 0) path.clear();
  }
  ~Package() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  std::string tickers(const std::string& name) const { return path + "/TICKERS/" + name; }
};

// The notice that ends every run: waits for it, notes its screen in
// *notice (when given), and answers it with a key.
bool leave_include_notice(TmuxSession& s, std::string* notice = nullptr) {
  if (!s.wait_for_text("Press any key to continue", std::chrono::milliseconds(10000))) return false;
  if (notice != nullptr) *notice = s.screen_text();
  s.send_key("Space");
  return s.wait_for_text("Back from Include New Data Files.", std::chrono::milliseconds(10000));
}

// Chooses Include New Data Files, leaves its notice (its screen in
// *notice), waits for the shell's menu again, quits.
bool run_include(const Package& p, std::string* notice = nullptr) {
  SessionOptions o;
  o.directory = p.path;
  TmuxSession session("./VRN.EXE", o);
  if (!session.started() || !session.wait_for_text("Data Maintenance")) return false;
  session.send_key("2");
  if (!leave_include_notice(session, notice)) return false;
  session.send_key("Escape");
  return session.wait_for_exit(std::chrono::milliseconds(5000));
}

TEST(IncludeNewDataFiles, RebuildsTheListFromTheDataFilesAndRenamesByHeader) {
  Package p;
  ASSERT_FALSE(p.path.empty());
  ASSERT_TRUE(std::filesystem::exists(p.tickers("TICLIST.DAT")));
  // A data file that arrived under another name keeps its symbol inside.
  std::filesystem::rename(p.tickers("SPX.DTA"), p.tickers("SPQ.DTA"));
  // The old list is lost: only the data files tell what the tickers are.
  std::filesystem::remove(p.tickers("TICLIST.DAT"));
  std::filesystem::remove(p.tickers("TICLIST.IDX"));

  std::string notice;
  ASSERT_TRUE(run_include(p, &notice));
  // The run says what it did before the shell comes back.
  EXPECT_NE(notice.find("3 ticker data files found."), std::string::npos) << notice;
  EXPECT_NE(notice.find("3 files read, 3 stored, 1 renamed, 0 skipped."), std::string::npos) << notice;
  EXPECT_NE(notice.find("The new Master Ticker List is in use."), std::string::npos) << notice;
  EXPECT_TRUE(std::filesystem::exists(p.tickers("SPX.DTA")));
  EXPECT_FALSE(std::filesystem::exists(p.tickers("SPQ.DTA")));
  EXPECT_FALSE(std::filesystem::exists(p.tickers("XXQORXX.DAT")));
  EXPECT_FALSE(std::filesystem::exists(p.tickers("XXQORXX.IDX")));
  const std::string list = read_text(p.tickers("TICLIST.DAT"));
  for (const char* symbol : {"INDU", "NYA", "SPX"}) {
    EXPECT_NE(list.find(symbol), std::string::npos) << symbol;
  }
  EXPECT_EQ(list.find("SPQ"), std::string::npos);
}

TEST(IncludeNewDataFiles, ListWithoutADataFileIsNotCarriedOver) {
  Package p;
  ASSERT_FALSE(p.path.empty());
  std::filesystem::remove(p.tickers("NYA.DTA"));
  ASSERT_TRUE(run_include(p));
  const std::string list = read_text(p.tickers("TICLIST.DAT"));
  EXPECT_NE(list.find("INDU"), std::string::npos);
  EXPECT_EQ(list.find("NYA"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(p.tickers("XXQORXX.DAT")));
}

// --- a kept-aside list left by a run that did not finish ---

const char* const kRestoreQuestion = "Do you want to restore your old Master Ticker List Y/N?";
const char* const kDeleteQuestion = "Do you want to delete the kept-aside list Y/N?";

// The package as an Include New Data Files run leaves it when it is cut
// off (a closed terminal): the old list kept aside as XXQORXX, a partial
// new list under TICLIST that holds one record, PART.
struct LeftoverPackage : Package {
  std::string old_data, old_index, partial_data, partial_index;
  bool ready = false;
  LeftoverPackage() {
    if (path.empty()) return;
    old_data = read_text(tickers("TICLIST.DAT"));
    old_index = read_text(tickers("TICLIST.IDX"));
    std::filesystem::rename(tickers("TICLIST.DAT"), tickers("XXQORXX.DAT"));
    std::filesystem::rename(tickers("TICLIST.IDX"), tickers("XXQORXX.IDX"));
    host::start_headless();
    vrn::fill_shared_field_numbers();
    char storage[17][40] = {};
    char* buffers[17];
    for (int f = 0; f < 17; ++f) buffers[f] = storage[f];
    std::snprintf(storage[1], sizeof storage[1], "PART");
    std::snprintf(storage[2], sizeof storage[2], "Stored before the run was cut off");
    static constexpr uint16_t kOffsets[] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                            56, 64, 67, 75, 80, 83, 91, 92, 127};
    const vrn::RecordMap map{buffers, kOffsets, vrn::shared_field_numbers, 16, 128};
    char key[vrn::kKeyBufferSize] = {};
    std::snprintf(key, sizeof key, "%s", tickers("TICLIST").c_str());
    if (vrn::keyed_access(0, 0, 'O', key, map) != 0) return;
    std::snprintf(key, sizeof key, "PART");
    const bool stored = vrn::keyed_access(0, 0, 'S', key, map) > 0;
    key[0] = '\0';
    vrn::keyed_access(0, 0, 'C', key, map);
    partial_data = read_text(tickers("TICLIST.DAT"));
    partial_index = read_text(tickers("TICLIST.IDX"));
    ready = stored && !old_data.empty() && partial_data != old_data;
  }
  bool kept_aside_gone() const {
    return !std::filesystem::exists(tickers("XXQORXX.DAT")) &&
           !std::filesystem::exists(tickers("XXQORXX.IDX"));
  }
  void expect_list_sound() const {
    vrn::KeyedCheck report;
    EXPECT_TRUE(vrn::check_keyed_pair(tickers("TICLIST").c_str(), 128, &report)) << report.message;
  }
};

// The index header's first 18 bytes stamp the date and time of the latest
// open; the rest of the file must be as it was.
std::string without_open_stamp(std::string index) {
  if (index.size() >= 18) index.replace(0, 18, 18, '\0');
  return index;
}

// Starts the shell in the package and waits for its menu.
bool reach_menu(TmuxSession& s) {
  if (!s.started()) return false;
  if (!s.wait_for([](const std::string& t) {
        return t.find("Data Maintenance") != std::string::npos ||
               t.find("Move the current date forward") != std::string::npos;
      })) {
    return false;
  }
  if (s.screen_text().find("Move the current date forward") != std::string::npos) {
    s.send_text("n");
    return s.wait_for_text("Data Maintenance");
  }
  return true;
}

// After the menu key of a function: the help page about the kept-aside
// list (left with a key), then the restore question.  Each answer is sent
// once its question is on the screen.
bool answer_leftover_questions(TmuxSession& s, const std::vector<std::pair<std::string, std::string>>& answers) {
  if (!s.wait_for_text("Kept-Aside Master Ticker List")) return false;
  if (s.screen_text().find("Press any key to exit help message.") != std::string::npos) {
    s.send_key("Space");
    if (!s.wait_for_text_gone("Press any key to exit help message.")) return false;
  }
  for (const auto& [question, key] : answers) {
    if (!s.wait_for_text(question)) return false;
    s.send_text(key);
  }
  return true;
}

TEST(IncludeNewDataFiles, LeftoverListRestoredAtTheStartIsTheOldListByteForByte) {
  LeftoverPackage p;
  ASSERT_TRUE(p.ready);
  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  s.send_key("2");
  ASSERT_TRUE(answer_leftover_questions(s, {{kRestoreQuestion, "y"}})) << s.screen_text();
  ASSERT_TRUE(leave_include_notice(s)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(read_text(p.tickers("TICLIST.DAT")), p.old_data);
  EXPECT_EQ(read_text(p.tickers("TICLIST.IDX")), p.old_index);
  EXPECT_TRUE(p.kept_aside_gone());
  p.expect_list_sound();
}

TEST(IncludeNewDataFiles, LeftoverListDeletedAtTheStartLetsTheRunBuildTheList) {
  LeftoverPackage p;
  ASSERT_TRUE(p.ready);
  std::vector<std::string> data_files;
  for (const char* symbol : {"INDU", "NYA", "SPX"})
    data_files.push_back(read_text(p.tickers(std::string(symbol) + ".DTA")));
  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  s.send_key("2");
  ASSERT_TRUE(answer_leftover_questions(s, {{kRestoreQuestion, "n"}, {kDeleteQuestion, "y"}}))
      << s.screen_text();
  ASSERT_TRUE(leave_include_notice(s)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_TRUE(p.kept_aside_gone());
  const std::string list = read_text(p.tickers("TICLIST.DAT"));
  for (const char* symbol : {"INDU", "NYA", "SPX"}) EXPECT_NE(list.find(symbol), std::string::npos) << symbol;
  EXPECT_EQ(list.find("PART"), std::string::npos);
  int i = 0;
  for (const char* symbol : {"INDU", "NYA", "SPX"})
    EXPECT_EQ(read_text(p.tickers(std::string(symbol) + ".DTA")), data_files[i++]) << symbol;
  p.expect_list_sound();
}

// At the start of the master ticker list the same question: a restore
// shows the old list (the list engine stamps the time of the open into
// the index header, nothing else changes); a delete keeps the list in use.
TEST(IncludeNewDataFiles, LeftoverListIsSettledAtTheStartOfTheMasterTickerList) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> answers;
    bool restored;
  } cases[] = {{{{kRestoreQuestion, "y"}}, true},
               {{{kRestoreQuestion, "n"}, {kDeleteQuestion, "y"}}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restored ? "restore" : "delete");
    LeftoverPackage p;
    ASSERT_TRUE(p.ready);
    SessionOptions o;
    o.directory = p.path;
    TmuxSession s("./VRN.EXE", o);
    ASSERT_TRUE(reach_menu(s)) << s.screen_text();
    s.send_key("1");
    ASSERT_TRUE(answer_leftover_questions(s, c.answers)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(c.restored ? "INDU" : "PART")) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("FILE RENAME ERROR"), std::string::npos);
    s.send_key("Escape");
    ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
    s.send_key("Escape");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(read_text(p.tickers("TICLIST.DAT")), c.restored ? p.old_data : p.partial_data);
    EXPECT_EQ(without_open_stamp(read_text(p.tickers("TICLIST.IDX"))),
              without_open_stamp(c.restored ? p.old_index : p.partial_index));
    EXPECT_TRUE(p.kept_aside_gone());
    p.expect_list_sound();
  }
}

}  // namespace
}  // namespace e2e
