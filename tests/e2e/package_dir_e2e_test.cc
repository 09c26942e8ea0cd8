// Where the modules put their files, in a real terminal: a module started
// in a directory without a parameter record refuses with a box and leaves
// the directory as it was; a package whose ticker data path item is all
// zero bytes keeps its master ticker list in the package directory itself,
// never at the root of the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "vrnlib/frame/launch_line.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kTickerPathOffset = 35;  // the second 30-byte path item of the record
constexpr int kPathWidth = 30;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name under the directory, with its size.
std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::error_code ignored;
    const auto size = e.is_regular_file() ? e.file_size(ignored) : 0;
    names.insert(e.path().string() + " " + std::to_string(size));
  }
  return names;
}

// A directory of its own under /tmp, removed with all in it.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/vrn_pkgdir_e2e_XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// The command that starts VRNMOD1 in `dir` with the function code, as the
// shell would.
std::string vrnmod1_command(const std::string& dir, const std::string& program, int code) {
  char line[128];
  const std::string text = std::to_string(code) + " 101500";
  vrn::encode_launch_line("T ", text.c_str(), "40217", line, sizeof line);
  return "cd '" + dir + "' && '" + program + "' " + line;
}

SessionOptions in_directory(const std::string& dir) {
  SessionOptions options;
  options.directory = dir;
  return options;
}

TEST(PackageDirectoryEndToEnd, ModuleRefusesADirectoryWithoutAParameterRecord) {
  const struct {
    const char* what;
    bool make_file;
    const char* reason;
  } cases[] = {
      {"missing", false, "This directory is not a package: QORPARMS.IDX is missing."},
      {"empty", true, "This directory is not a package: QORPARMS.IDX is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    if (c.make_file) std::ofstream(dir.path + "/QORPARMS.IDX", std::ios::binary);
    const std::set<std::string> before = listing(dir.path);

    TmuxSession s(vrnmod1_command(dir.path, program_path("VRNMOD1"), 528), in_directory(dir.path));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(c.reason)) << s.screen_text();
    EXPECT_NE(s.screen_row(8).find("NOT A PACKAGE"), std::string::npos) << s.screen_text();
    EXPECT_NE(s.screen_row(11).find("Make one with: vrn init DIR"), std::string::npos);
    EXPECT_NE(s.screen_row(13).find("Press any key to continue"), std::string::npos);
    s.send_key("Enter");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
    EXPECT_EQ(s.exit_status(), 1);
    EXPECT_EQ(listing(dir.path), before);
  }
}

// The shell says the same before it takes the terminal.
TEST(PackageDirectoryEndToEnd, ShellRefusesADirectoryWithoutAParameterRecord) {
  for (const bool make_file : {false, true}) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    if (make_file) std::ofstream(dir.path + "/QORPARMS.IDX", std::ios::binary);
    const std::set<std::string> before = listing(dir.path);
    std::string output;
    const std::string command =
        "cd '" + dir.path + "' && '" + program_path("vrn") + "' </dev/null 2>&1; echo \"exit $?\"";
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p) != nullptr) output += buffer;
      ::pclose(p);
    }
    const std::string reason = make_file ? "QORPARMS.IDX is empty" : "QORPARMS.IDX is missing";
    EXPECT_NE(output.find("no package here (" + reason + "); make one with: vrn init DIR"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
    EXPECT_EQ(listing(dir.path), before);
  }
}

TEST(PackageDirectoryEndToEnd, AllZeroTickerPathKeepsTheListInThePackageDirectory) {
  TempDir root;
  ASSERT_FALSE(root.path.empty());
  const std::string pkg = root.path + "/pkg";
  ASSERT_EQ(std::system(("'" + program_path("vrn") + "' init '" + pkg + "' >/dev/null").c_str()), 0);
  if (!fs::exists(pkg + "/VRNMOD1.MSG"))
    fs::copy_file(bin_dir() + "/../msg/VRNMOD1.MSG", pkg + "/VRNMOD1.MSG");
  // The shell that the module starts when it ends only ends in turn.
  fs::remove(pkg + "/VRN.EXE");
  std::ofstream(pkg + "/VRN.EXE") << "#!/bin/sh\nexit 0\n";
  chmod((pkg + "/VRN.EXE").c_str(), 0755);

  std::string record = file_text(pkg + "/QORPARMS.IDX");
  ASSERT_EQ(record.size(), 512u);
  record.replace(kTickerPathOffset, kPathWidth, std::string(kPathWidth, '\0'));
  std::ofstream(pkg + "/QORPARMS.IDX", std::ios::binary | std::ios::trunc) << record;
  const std::string list_before = file_text(pkg + "/TICKERS/TICLIST.IDX");
  ASSERT_FALSE(list_before.empty());
  const bool root_list_before = fs::exists("/TICLIST.IDX") || fs::exists("/TICLIST.DAT");

  {
    TmuxSession s(vrnmod1_command(pkg, "./VRNMOD1", 528), in_directory(pkg));
    ASSERT_TRUE(s.started());
    // A new list: its explanation first, then the empty list.
    ASSERT_TRUE(s.wait_for_text("New Master Ticker List")) << s.screen_text();
    s.send_key("Enter");
    ASSERT_TRUE(s.wait_for_text_gone("New Master Ticker List")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Master Ticker List")) << s.screen_text();
    s.send_key("Escape");
    EXPECT_TRUE(s.wait_for_exit()) << s.screen_text();
  }
  const bool root_list_after = fs::exists("/TICLIST.IDX") || fs::exists("/TICLIST.DAT");
  if (!root_list_before && root_list_after) {
    // Made by this run: take it away again before failing.
    fs::remove("/TICLIST.IDX");
    fs::remove("/TICLIST.DAT");
  }
  EXPECT_FALSE(!root_list_before && root_list_after) << "the list was made at the file system root";
  EXPECT_TRUE(fs::exists(pkg + "/TICLIST.IDX"));
  EXPECT_TRUE(fs::exists(pkg + "/TICLIST.DAT"));
  EXPECT_EQ(file_text(pkg + "/TICKERS/TICLIST.IDX"), list_before);
}

}  // namespace
}  // namespace e2e
