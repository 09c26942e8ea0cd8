// One package, one writer, in a real terminal: a second shell on a package
// that a shell runs is refused with a box that names the first and leaves
// every file as it was, and so are the writing tools; after kill -9 of the
// first the next one starts.  The lock passes from the shell to the module
// it starts and back, so a shell started meanwhile is refused throughout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kWayOut[] = "Close the other program, or wait for it to end.";

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and directory under the package with its bytes; the links to
// the built programs are listed by name only.
std::map<std::string, std::string> package_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().string().substr(dir.size());
    files[name] = e.is_symlink() ? "<link>" : e.is_regular_file() ? file_text(e.path().string()) : "<dir>";
  }
  return files;
}

SessionOptions in_package(const ScratchPackage& package) {
  SessionOptions options;
  options.directory = package.path;
  return options;
}

// A shell started by hand that gets to its menu.
bool reaches_menu(TmuxSession& s) {
  if (!s.wait_for([](const std::string& text) {
        return text.find("Move the current date forward") != std::string::npos ||
               text.find("Choose with the arrow keys") != std::string::npos;
      }))
    return false;
  if (s.screen_text().find("Move the current date forward") != std::string::npos) s.send_text("n");
  return s.wait_for_text("Choose with the arrow keys");
}

// A shell started by hand that is refused: the box names the holder (its
// line in two, the time on a line of its own) and the way out; a key ends
// the shell with exit status 1.
testing::AssertionResult refused_naming(TmuxSession& s, std::string line) {
  if (!s.wait_for_text("PACKAGE IN USE") || !s.wait_for_text(kWayOut))
    return testing::AssertionFailure() << "no box:\n" << s.screen_text();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  const size_t since = line.rfind(", since ");
  const std::string who = line.substr(0, since + 1), when = line.substr(since + 2);
  const std::string screen = s.screen_text();
  if (since == std::string::npos || screen.find(who) == std::string::npos ||
      screen.find(when) == std::string::npos)
    return testing::AssertionFailure() << "the box does not name " << line << ":\n" << screen;
  s.send_key("Space");
  if (!s.wait_for_exit() || s.exit_status() != 1)
    return testing::AssertionFailure() << "not ended with 1: " << s.exit_status();
  return testing::AssertionSuccess();
}

int tool_status(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackageLockEndToEnd, SecondShellIsRefusedAndChangesNothingUntilTheFirstIsKilled) {
  ScratchPackage package("vrn_lock_e2e");
  ASSERT_FALSE(package.path.empty());
  TmuxSession first("./VRN.EXE", in_package(package));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(reaches_menu(first)) << first.screen_text();
  const std::string lock_file = package.path + "/VRN.LCK";
  const std::string first_line = file_text(lock_file);
  ASSERT_EQ(first_line.rfind("vrn, process ", 0), 0u) << first_line;
  const auto before = package_files(package.path);

  TmuxSession second("./VRN.EXE", in_package(package));
  ASSERT_TRUE(second.started());
  EXPECT_TRUE(refused_naming(second, first_line));
  EXPECT_NE(second.screen_text().find("vrn: The package is in use by vrn, process "), std::string::npos)
      << second.screen_text();

  // The writing tools are refused too, with exit status 1.
  const std::string base = package.find("TICLIST.DAT");
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(tool_status(program_path("vrn-keyed") + " repair " + base.substr(0, base.size() - 4) + " 128"), 1);
  EXPECT_EQ(tool_status(program_path("vrn") + " init " + package.path + " --force"), 1);
  EXPECT_EQ(package_files(package.path), before);

  // kill -9 leaves the old line behind; the next shell takes the lock anyway.
  ASSERT_TRUE(first.signal_program(SIGKILL));
  ASSERT_TRUE(first.wait_for_exit());
  EXPECT_EQ(file_text(lock_file), first_line);
  TmuxSession third("./VRN.EXE", in_package(package));
  ASSERT_TRUE(third.started());
  ASSERT_TRUE(reaches_menu(third)) << third.screen_text();
  const std::string third_line = file_text(lock_file);
  EXPECT_EQ(third_line.rfind("vrn, process ", 0), 0u) << third_line;
  EXPECT_NE(third_line, first_line);
  third.send_key("Escape");
  EXPECT_TRUE(third.wait_for_exit());
}

TEST(PackageLockEndToEnd, TheModuleTheShellStartsKeepsTheLock) {
  ScratchPackage package("vrn_lock_e2e");
  ASSERT_FALSE(package.path.empty());
  TmuxSession shell("./VRN.EXE", in_package(package));
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(reaches_menu(shell)) << shell.screen_text();
  const std::string lock_file = package.path + "/VRN.LCK";
  const std::string shell_line = file_text(lock_file);
  const std::string session = shell_line.substr(shell_line.find(", process "));

  // Master Ticker List: VRNMOD1 replaces the shell and holds the same lock,
  // in the same process, since the same moment.
  shell.send_key("1");
  ASSERT_TRUE(shell.wait_for_text("INDU")) << shell.screen_text();
  EXPECT_EQ(file_text(lock_file), "VRNMOD1" + session);
  TmuxSession during("./VRN.EXE", in_package(package));
  ASSERT_TRUE(during.started());
  EXPECT_TRUE(refused_naming(during, "VRNMOD1" + session));

  // Back in the shell: still the one lock.
  shell.send_key("Escape");
  ASSERT_TRUE(shell.wait_for_text("Back from Master Ticker List.")) << shell.screen_text();
  EXPECT_EQ(file_text(lock_file), shell_line);
  TmuxSession after("./VRN.EXE", in_package(package));
  ASSERT_TRUE(after.started());
  EXPECT_TRUE(refused_naming(after, shell_line));
  shell.send_key("Escape");
  EXPECT_TRUE(shell.wait_for_exit());
}

}  // namespace
}  // namespace e2e
