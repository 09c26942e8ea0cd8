// The package in a real terminal: a package made by `vrn init`, the shell
// started in it, a function chosen, the module started with a line it
// accepts and its reply bringing the menu back on that function, and Quit
// leaving the terminal as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

struct Package {
  std::string path;
  Package() {
    char name[] = "/tmp/vrn_shell_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    path = std::string(name) + "/pkg";
    const std::string command = program_path("vrn") + " init " + path + " >/dev/null";
    if (std::system(command.c_str()) != 0) path.clear();
  }
  ~Package() {
    if (!path.empty()) std::system(("rm -rf " + path.substr(0, path.rfind('/'))).c_str());
  }
};

// The menu row of entry n (1-based) drawn as the selected one: the
// terminal shows its input colours (black on light grey).
bool selected(TmuxSession& s, int entry) {
  const CellStyle c = s.cell(3 + entry, 25);
  return c.background == 7 || c.reverse;
}

// After a function was chosen: waits until the shell is back from it, with
// its entry selected.  A function that shows a screen of its own is left
// with Esc, sent only while a screen of the function is up (no menu, not
// blank) and at most once per screen: the next Esc waits until the screen
// has answered this one, so that none reaches the shell as it starts again
// (keys typed while it starts are its keys).
bool back_in_menu_on(TmuxSession& s, int entry, const std::string& title) {
  const std::string back = "Back from " + title + ".";
  for (int round = 0; round < 6; ++round) {
    if (s.wait_for([&](const std::string& text) {
          return text.find(back) != std::string::npos && selected(s, entry);
        }, std::chrono::milliseconds(1500)))
      return true;
    const std::string shown = s.screen_text();
    if (shown.find("Current date:") != std::string::npos ||
        shown.find_first_not_of(" \n") == std::string::npos)
      continue;
    s.send_key("Escape");
    s.wait_for([&](const std::string& text) { return text != shown; });
  }
  return false;
}

TEST(ShellEndToEnd, FunctionRoundTripAndQuit) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("", options);
  ASSERT_TRUE(s.started());
  s.send_line("stty -a > before.txt; ./VRN.EXE; echo shell-ended-$?; stty -a > after.txt");
  ASSERT_TRUE(s.wait_for_text("Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Current date:"));
  EXPECT_TRUE(selected(s, 1));

  // Ticker Data: VRNMOD2 starts with code 577 and, when the function ends,
  // starts VRN.EXE again with its reply.
  s.send_key("4");
  ASSERT_TRUE(back_in_menu_on(s, 4, "Ticker Data")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("not recognised"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("FUNCTION ERROR"), std::string::npos);

  // Arrow keys to Market Chart Indicators (VRNMOD9D, its reply without "0").
  s.send_keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(back_in_menu_on(s, 7, "Market Chart Indicators")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("not recognised"), std::string::npos);

  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("shell-ended-0")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("Data Maintenance"), std::string::npos);
  ASSERT_TRUE(s.wait_for([&](const std::string&) {
    return std::system(("test -s " + package.path + "/after.txt").c_str()) == 0;
  }));
  const std::string diff =
      "cmp -s " + package.path + "/before.txt " + package.path + "/after.txt";
  EXPECT_EQ(std::system(diff.c_str()), 0) << "terminal modes differ after Quit";
}

// F1 on the menu explains every entry; the hint says what a number does,
// and a number starts its function without Enter.
TEST(ShellEndToEnd, MenuHelpAndHint) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Current date:")) << s.screen_text();
  EXPECT_NE(s.screen_row(24).find("Choose with the arrow keys and Enter; a number starts at once."),
            std::string::npos) << s.screen_row(24);

  s.send_key("F1");
  ASSERT_TRUE(s.wait_for_text("Press any key to exit help message.")) << s.screen_text();
  const std::string page = s.screen_text();
  for (const char* title : {"Master Ticker List", "Include New Data Files", "Account List",
                            "Commission Schedules", "Ticker Data", "Market Data",
                            "Ticker Chart Indicators", "Market Chart Indicators", "Settings",
                            "Printed Output", "Quit"})
    EXPECT_NE(page.find(title), std::string::npos) << title << "\n" << page;
  EXPECT_NE(page.find("The Data Maintenance Menu"), std::string::npos) << page;
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text_gone("Press any key to exit help message.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Current date:"));
  EXPECT_TRUE(selected(s, 1));

  // 8 opens Settings at once: no Enter is sent.
  s.send_key("8");
  ASSERT_TRUE(s.wait_for_text("Market data path")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Current date:")) << s.screen_text();
}

// A terminal without colours: the selected entry is the one reversed
// entry and carries the pointer; the other entries are plain.
TEST(ShellEndToEnd, MonochromeTerminalMarksTheSelectedEntry) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  options.term = "vt100";
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Current date:")) << s.screen_text();
  const auto marked = [&s](int entry) {
    const CellStyle title = s.cell(3 + entry, 25);
    return s.cell(3 + entry, 22).text == "\u25BA" && title.reverse;
  };
  ASSERT_TRUE(s.wait_for([&](const std::string&) { return marked(1); })) << s.screen_text();
  for (int entry = 2; entry <= 9; ++entry) {
    EXPECT_FALSE(s.cell(3 + entry, 25).reverse) << entry;
    EXPECT_EQ(s.cell(3 + entry, 22).text, " ") << entry;
  }
  s.send_key("Down");
  ASSERT_TRUE(s.wait_for([&](const std::string&) { return marked(2) && !marked(1); }))
      << s.screen_text();
  EXPECT_FALSE(s.cell(4, 25).reverse);
}

TEST(ShellEndToEnd, ModuleWithoutRequestPrintsStartMessage) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  // A line first: the first line a fresh pane receives can be lost to its set-up.
  TmuxSession s("echo start; ./VRNMOD1; echo module-ended-$?", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("module-ended-0")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("Please type CVRN <CR> to Start QOR Marquell"), std::string::npos)
      << s.screen_text();
}

}  // namespace
}  // namespace e2e
