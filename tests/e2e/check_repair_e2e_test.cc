// A damaged master ticker list in a real terminal: its index cut short, the
// Master Ticker List shows the damaged file box and returns with both files
// as they were; Check and Repair in the shell's menu names the damage,
// rebuilds the index when asked, and every ticker is found again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// vrn-keyed's output and exit status in the directory.
std::string run_keyed(const std::string& directory, const std::string& arguments, int* status) {
  std::string output;
  const std::string command =
      "cd '" + directory + "' && '" + program_path("vrn-keyed") + "' " + arguments + " 2>/dev/null";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) output += buffer;
    const int s = ::pclose(p);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  return output;
}

struct DemoPackage {
  std::string root, path;
  DemoPackage() {
    std::string name = "/tmp/vrn_check_repair_e2e_XXXXXX";
    if (mkdtemp(name.data()) == nullptr) return;
    root = name;
    path = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + path + " --demo >/dev/null").c_str()) != 0) path.clear();
  }
  ~DemoPackage() {
    if (!root.empty()) fs::remove_all(root);
  }
};

TEST(CheckRepairEndToEnd, DamagedTickerListIsRefusedThenRebuiltFromTheMenu) {
  DemoPackage package;
  ASSERT_FALSE(package.path.empty());
  const std::string tickers = package.path + "/TICKERS";
  int status = -1;
  const std::string listed = run_keyed(tickers, "list TICLIST", &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(listed.find("SPX\t"), std::string::npos) << listed;

  const std::string index = tickers + "/TICLIST.IDX";
  const std::string data = file_text(tickers + "/TICLIST.DAT");
  const std::string cut = file_text(index).substr(0, 600);
  std::ofstream(index, std::ios::binary | std::ios::trunc) << cut;

  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();

  // The function says the list is damaged and changes nothing.
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("DAMAGED FILE - TICKERS\\TICLIST.IDX")) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text("Choose Check and Repair in the main menu")) << s.screen_text();
  EXPECT_EQ(file_text(index), cut);
  EXPECT_EQ(file_text(tickers + "/TICLIST.DAT"), data);
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List")) << s.screen_text();
  EXPECT_EQ(file_text(index), cut);
  EXPECT_EQ(file_text(tickers + "/TICLIST.DAT"), data);

  // Check and Repair names the damage and rebuilds when asked.
  s.send_key("r");
  ASSERT_TRUE(s.wait_for_text("Rebuild its index from its records?")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("TICLIST: damaged"), std::string::npos) << s.screen_text();
  s.send_text("y");
  ASSERT_TRUE(s.wait_for_text("Esc returns to the menu.")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("Found: TICLIST: damaged"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("TICLIST rebuilt: 9 of 9 records indexed"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("TICLIST.IX1 and TICLIST.DT1"), std::string::npos) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();

  // Every ticker is back, and the list opens again.
  run_keyed(tickers, "check TICLIST 128", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run_keyed(tickers, "list TICLIST", &status), listed);
  EXPECT_EQ(file_text(tickers + "/TICLIST.IX1"), cut);
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("SPX")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("DAMAGED FILE"), std::string::npos) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List")) << s.screen_text();
  s.send_text("q");
  EXPECT_TRUE(s.wait_for_exit());
}

}  // namespace
}  // namespace e2e
