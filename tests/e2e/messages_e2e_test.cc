// What the programs say about themselves and about what stops them, run as
// a user runs them: --help and --version of every program, tool and
// subcommand; ./VRN.EXE --help in a package directory is answered, not
// taken as a module's reply; an unknown TERM is named as the cause, with
// the terminal left as it was; a tool shows a package path with "/".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "vrnlib/frame/launch_line.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string output;
};

// Runs a shell command line, capturing what it writes to standard output.
ProgramRun run(const std::string& command) {
  ProgramRun r;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) r.output += buffer;
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// Every regular file below root with its bytes.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vrn_messages_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    pkg_ = root_ + "/pkg";
    ASSERT_EQ(run(shell_quoted(program_path("vrn")) + " init " + shell_quoted(pkg_) + " >/dev/null").status, 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root_, pkg_;
};

struct InfoCase {
  const char* program;
  const char* arguments;
  const char* expected;  // the start of the output; "" for the version line
};

// Every program and tool, and the subcommands that take words of their own.
constexpr InfoCase kInfoCases[] = {
    {"vrn", "--help", "usage: vrn "},
    {"vrn", "--version", ""},
    {"vrn", "init --help", "usage: vrn init DIR"},
    {"VRNMOD1", "--help", "usage: VRNMOD1 "},
    {"VRNMOD1", "--version", ""},
    {"VRNMOD2", "--help", "usage: VRNMOD2 "},
    {"VRNMOD2", "--version", ""},
    {"VRNMOD9D", "--help", "usage: VRNMOD9D "},
    {"VRNMOD9D", "--version", ""},
    {"vrn-keys", "--help", "usage: vrn-keys"},
    {"vrn-keys", "--version", ""},
    {"vrn-form-demo", "--help", "usage: vrn-form-demo"},
    {"vrn-form-demo", "--version", ""},
    {"vrn-msgc", "--help", "usage: vrn-msgc SOURCE"},
    {"vrn-msgc", "--version", ""},
    {"vrn-keyed", "--help", "usage: vrn-keyed check"},
    {"vrn-keyed", "--version", ""},
    {"vrn-keyed", "check --help", "usage: vrn-keyed check BASE"},
    {"vrn-keyed", "list --help", "usage: vrn-keyed list BASE"},
    {"vrn-keyed", "dump --help", "usage: vrn-keyed dump BASE"},
    {"vrn-prices", "--help", "usage: vrn-prices dump"},
    {"vrn-prices", "--version", ""},
    {"vrn-prices", "dump --help", "usage: vrn-prices dump SYMBOL"},
    {"vrn-prices", "header --help", "usage: vrn-prices header SYMBOL"},
};

TEST(Messages, EveryProgramAnswersHelpAndVersionOnStandardOutput) {
  for (const InfoCase& c : kInfoCases) {
    // Outside any package and any terminal: the answer needs neither.
    const ProgramRun r = run("cd /tmp && " + shell_quoted(program_path(c.program)) + " " + c.arguments +
                      " 2>/dev/null </dev/null");
    const std::string what = std::string(c.program) + " " + c.arguments;
    EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
    if (c.expected[0] == '\0') {
      EXPECT_EQ(r.output, std::string(c.program) + " " + VRN_VERSION_TEXT + "\n") << what;
    } else {
      EXPECT_EQ(r.output.rfind(c.expected, 0), 0u) << what << "\n" << r.output;
      EXPECT_GT(r.output.size(), 80u) << what << ": says what it is as well";
    }
  }
}

TEST(Messages, HelpIsRecognisedOnlyAsTheSoleArgument) {
  // A module's other arguments go the old way: the start message.
  const ProgramRun module = run("cd /tmp && " + shell_quoted(program_path("VRNMOD1")) + " --help x 2>/dev/null");
  EXPECT_EQ(module.status, 0);
  EXPECT_EQ(module.output, "Please type CVRN <CR> to Start QOR Marquell\n");
  // A tool's wrong usage: usage on standard error, exit status 2.
  const ProgramRun tool = run(shell_quoted(program_path("vrn-keyed")) + " --help extra 2>&1 >/dev/null");
  EXPECT_EQ(tool.status, 2);
  EXPECT_EQ(tool.output.rfind("usage: vrn-keyed", 0), 0u) << tool.output;
  EXPECT_EQ(run(shell_quoted(program_path("vrn-msgc")) + " one 2>/dev/null").status, 2);
}

TEST_F(Package, ShellHelpInAPackageIsNotAReplyLine) {
  const auto before = snapshot(pkg_);
  TmuxSession s("");
  ASSERT_TRUE(s.started());
  s.send_line("cd " + shell_quoted(pkg_) + " && ./VRN.EXE --help; echo :rc=$?");
  ASSERT_TRUE(s.wait_for_status_line(":rc=")) << s.screen_text();
  const std::string screen = s.screen_text();
  EXPECT_NE(screen.find(":rc=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("usage: vrn "), std::string::npos) << screen;
  EXPECT_NE(screen.find("vrn init DIR"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Current date"), std::string::npos) << "the menu came up\n" << screen;
  EXPECT_EQ(snapshot(pkg_), before) << "a file of the package changed";
}

// The terminal modes a shell sees after the program ended, as one line.
std::string terminal_modes(TmuxSession& s) {
  s.send_line("clear; stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e icanon -e -echo -e echo "
              "-e -icrnl -e icrnl | tr '\\n' ' '; echo :done$?");
  EXPECT_TRUE(s.wait_for_status_line(":done")) << s.screen_text();
  const std::string screen = s.screen_text();
  std::string modes = screen.substr(0, screen.find(":done"));
  return " " + modes.substr(modes.rfind('\n') + 1);
}

TEST_F(Package, UnknownTerminalTypeIsNamedAndTheTerminalLeftAlone) {
  const auto before = snapshot(pkg_);
  TmuxSession s("");
  ASSERT_TRUE(s.started());
  s.send_line("cd " + shell_quoted(pkg_) + " && TERM=nosuchterm ./VRN.EXE; echo :shell=$?");
  ASSERT_TRUE(s.wait_for_status_line(":shell=")) << s.screen_text();
  std::string screen = s.screen_text();
  EXPECT_NE(screen.find("vrn: the terminal type 'nosuchterm' (TERM) is unknown here; set TERM"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("TERM=xterm-256color"), std::string::npos) << screen;
  EXPECT_NE(screen.find(":shell=1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("80x25"), std::string::npos) << screen;

  // A module started for a function says the same, under its own name.
  char line[128];
  vrn::encode_launch_line("T ", "528 101500", "40217", line, sizeof line);
  s.send_line(std::string("clear; TERM=nosuchterm ./VRNMOD1 ") + line + "; echo :module=$?");
  ASSERT_TRUE(s.wait_for_status_line(":module=")) << s.screen_text();
  screen = s.screen_text();
  EXPECT_NE(screen.find("VRNMOD1: the terminal type 'nosuchterm' (TERM) is unknown here"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(":module=1"), std::string::npos) << screen;

  const std::string modes = terminal_modes(s);
  for (const char* mode : {"icanon", "echo", "icrnl"}) {
    EXPECT_NE(modes.find(std::string(" ") + mode + " "), std::string::npos) << mode << modes;
    EXPECT_EQ(modes.find(std::string(" -") + mode + " "), std::string::npos) << mode << modes;
  }
  EXPECT_EQ(snapshot(pkg_), before);
}

TEST_F(Package, PricesToolShowsPackagePathsWithSlashes) {
  const std::string tool = shell_quoted(program_path("vrn-prices"));
  const ProgramRun header = run("cd " + shell_quoted(pkg_) + " && " + tool + " header INDU 2>&1");
  EXPECT_EQ(header.status, 0) << header.output;
  EXPECT_NE(header.output.find("TICKERS/INDU.DTA"), std::string::npos) << header.output;
  const ProgramRun missing = run("cd " + shell_quoted(pkg_) + " && " + tool + " header NOSUCH 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("TICKERS/NOSUCH.DTA"), std::string::npos) << missing.output;
  EXPECT_EQ(missing.output.find('\\'), std::string::npos) << missing.output;
  EXPECT_EQ(header.output.find('\\'), std::string::npos) << header.output;
}

}  // namespace
}  // namespace e2e
