// Include New Data Files (VRNMOD1 function 608) in a real terminal: a
// package made by `vrn init`, the shell started in it, the function chosen
// from the menu, and afterwards the master ticker list files and the
// ticker data directory compared with what the run must have left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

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

// Chooses Include New Data Files, waits for the shell's menu again, quits.
bool run_include(const Package& p) {
  SessionOptions o;
  o.directory = p.path;
  TmuxSession session("./VRN.EXE", o);
  if (!session.started() || !session.wait_for_text("Data Maintenance")) return false;
  session.send_key("2");
  if (!session.wait_for_text("Back from Include New Data Files.", std::chrono::milliseconds(10000))) {
    return false;
  }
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

  ASSERT_TRUE(run_include(p));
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

}  // namespace
}  // namespace e2e
