// The master ticker list in a real terminal: a package made by `vrn init`
// (its list holds the index tickers), VRNMOD1 started from the shell's
// menu, a new ticker typed field by field and stored, then deleted again;
// the ticker data file is checked on disk after each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

struct Package {
  std::string root, path;
  Package() {
    char name[] = "/tmp/vrn_list_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + path + " >/dev/null").c_str()) != 0)
      path.clear();
  }
  ~Package() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  // The file of that name anywhere in the package (the ticker directory
  // is the parameter file's choice).
  std::string find(const std::string& file) const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
      if (e.path().filename() == file) return e.path().string();
    return "";
  }
};

TEST(TickerListEndToEnd, NewTickerIsStoredWithItsDataFileAndDeleted) {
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
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();

  s.send_text("NEWCO");
  s.send_key("Enter");
  s.send_text("New Company Inc");
  // type, storage, display keep their defaults; market NY; report code,
  // options flag and status keep theirs; the date fills its field.
  s.send_keys({"Enter", "Enter", "Enter", "Enter"});
  s.send_text("NY");
  s.send_keys({"Enter", "Enter", "Enter", "Enter"});
  s.send_text("060192");
  // Stored: the edit row is blank again and the list shows the ticker.
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    std::vector<std::string> rows(1);
    for (char c : t) {
      if (c == '\n') rows.emplace_back(); else rows.back().push_back(c);
    }
    if (rows.size() < 22) return false;
    bool listed = false;
    for (int r = 3; r <= 17; ++r) listed = listed || rows[r].find("NEWCO") != std::string::npos;
    return listed && rows[21].find("NEWCO") == std::string::npos;
  })) << s.screen_text();
  const std::string file = package.find("NEWCO.DTA");
  ASSERT_FALSE(file.empty());
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(std::string(bytes.data(), 5), "NEWCO");
  EXPECT_EQ(std::string(bytes.data() + 8, 15), "New Company Inc");
  EXPECT_EQ(std::string(bytes.data() + 67, 5), "ZQORZ");

  // Without data the ticker goes without a question.
  s.send_text("NEWCO");
  s.send_key("BSpace");  // not the delete key: the symbol is typed again
  s.send_text("O");
  s.send_key("C-h");
  ASSERT_TRUE(s.wait_for_text_gone("NEWCO")) << s.screen_text();
  EXPECT_TRUE(package.find("NEWCO.DTA").empty());
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
}

}  // namespace
}  // namespace e2e
