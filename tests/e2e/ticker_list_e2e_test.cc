// The master ticker list in a real terminal: a package made by `vrn init`
// (its list holds the index tickers), VRNMOD1 started from the shell's
// menu, a new ticker typed field by field and stored, then deleted again;
// the ticker data file is checked on disk after each step.  A ticker whose
// days were typed in ticker data maintenance (VRNMOD2) is asked about
// before it is deleted.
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

// The package's ticker list passes the keyed file checker.
::testing::AssertionResult list_is_sound(const Package& package) {
  std::string base = package.find("TICLIST.IDX");
  if (base.empty()) return ::testing::AssertionFailure() << "no TICLIST.IDX";
  base.resize(base.size() - 4);
  const std::string command = program_path("vrn-keyed") + " check " + base + " >/dev/null";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "vrn-keyed check " << base << " found damage";
}

// A ticker whose only days were typed by hand in ticker data maintenance
// has data: its header's last date follows the day typed, and the list
// asks before deleting it.
TEST(TickerListEndToEnd, DaysTypedByHandCountAsData) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  // The package's current date: Tuesday 2026-12-22 (day 17158).
  const std::string parms_path = package.path + "/QORPARMS.IDX";
  std::vector<char> parms;
  {
    std::ifstream in(parms_path, std::ios::binary);
    parms.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GE(parms.size(), 512u);
  parms[0] = static_cast<char>(17158 & 0xFF);
  parms[1] = static_cast<char>(17158 >> 8);
  {
    std::ofstream out(parms_path, std::ios::binary | std::ios::trunc);
    out.write(parms.data(), static_cast<std::streamsize>(parms.size()));
  }
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  const auto menu = [&s] {
    return s.wait_for([&s](const std::string& t) {
      if (t.find("Move the current date forward") != std::string::npos) s.send_text("n");
      return t.find("Choose with the arrow keys") != std::string::npos;
    });
  };
  ASSERT_TRUE(menu()) << s.screen_text();

  // NEW1 with the first data date 12/01/26 (recent: the help page says so).
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  s.send_text("NEW1");
  s.send_key("Enter");
  s.send_text("New One");
  s.send_keys({"Enter", "Enter", "Enter", "Enter"});
  s.send_text("NY");
  s.send_keys({"Enter", "Enter", "Enter", "Enter"});
  s.send_text("120126");
  ASSERT_TRUE(s.wait_for_text("Press any key to exit help message.")) << s.screen_text();
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  const std::string file = package.find("NEW1.DTA");
  ASSERT_FALSE(file.empty());
  std::vector<char> created;
  {
    std::ifstream in(file, std::ios::binary);
    created.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(created.size(), 5 * 512u);
  s.send_key("Escape");
  ASSERT_TRUE(menu()) << s.screen_text();

  // 12/14/26 typed in ticker data maintenance: the open price goes to disk.
  s.send_key("4");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol")) << s.screen_text();
  s.send_text("NEW1");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter date of price change")) << s.screen_text();
  s.send_text("121426");
  ASSERT_TRUE(s.wait_for_text("Enter the day's Opening Price.")) << s.screen_text();
  s.send_text("10");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter the day's High Price.")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter date of price change")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(menu()) << s.screen_text();

  // The file as created, but for the last date (12/14/26, day 17150) and
  // the day's record: open 10.00 at weekday index 9 of block 3.
  std::vector<char> expected = created;
  expected[74] = static_cast<char>(17150 & 0xFF);
  expected[75] = static_cast<char>(17150 >> 8);
  expected[1024 + 9 * 16] = 10;
  {
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), expected);
  }

  // Ctrl-Backspace (sent as Alt-Backspace) on NEW1 now asks; No keeps it.
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  s.send_text("NEW1");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter security or index name.")) << s.screen_text();
  s.send_key("M-BSpace");
  ASSERT_TRUE(s.wait_for_text("DELETE TICKER DATA FILE")) << s.screen_text();
  s.send_text("n");
  ASSERT_TRUE(s.wait_for_text_gone("DELETE TICKER DATA FILE")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  EXPECT_FALSE(package.find("NEW1.DTA").empty());
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  EXPECT_TRUE(list_is_sound(package));
}

}  // namespace
}  // namespace e2e
