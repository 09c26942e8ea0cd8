// vrn-keyed repair run as a user runs it, on the master ticker list of a
// package made by vrn init: a damaged index is repaired (exit 0) with the
// damaged pair kept aside, a second repair keeps the first aside pair, a
// repair without a data file changes nothing (exit 1), and wrong usage
// exits 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

struct ToolRun {
  int status = -1;
  std::string output;  // standard output
};

ToolRun run_tool(const std::string& directory, const std::string& arguments) {
  ToolRun r;
  const std::string command =
      "cd '" + directory + "' && '" + program_path("vrn-keyed") + "' " + arguments + " 2>/dev/null";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) r.output += buffer;
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> directory_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = file_text(e.path().string());
  return files;
}

TEST(KeyedRepairTool, RepairsTheTickerListAndKeepsTheDamagedPairAside) {
  ScratchPackage package("vrn_keyed_repair_e2e");
  ASSERT_FALSE(package.path.empty());
  const std::string index = package.find("TICLIST.IDX");
  ASSERT_FALSE(index.empty());
  const std::string dir = fs::path(index).parent_path().string();
  const std::string listed = run_tool(dir, "list TICLIST").output;
  ASSERT_NE(listed.find("INDU\t"), std::string::npos) << listed;

  // The root leaf's kind byte spoilt.
  std::string damaged = file_text(index);
  ASSERT_GE(damaged.size(), 1024u);
  damaged[512] = 7;
  std::ofstream(index, std::ios::binary | std::ios::trunc) << damaged;
  EXPECT_EQ(run_tool(dir, "check TICLIST 128").status, 1);

  ToolRun r = run_tool(dir, "repair TICLIST 128");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("damaged: page 2"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("keys rebuilt: 3, from bytes 0 to 7"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kept as TICLIST.IX1 and TICLIST.DT1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the repaired pair is sound"), std::string::npos) << r.output;
  EXPECT_EQ(file_text(dir + "/TICLIST.IX1"), damaged);
  EXPECT_EQ(run_tool(dir, "check TICLIST 128").status, 0);
  EXPECT_EQ(run_tool(dir, "list TICLIST").output, listed);

  // A second repair takes the next free names.
  r = run_tool(dir, "repair TICLIST 128");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("sound before the repair"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kept as TICLIST.IX2 and TICLIST.DT2"), std::string::npos) << r.output;
  EXPECT_EQ(file_text(dir + "/TICLIST.IX1"), damaged);
}

TEST(KeyedRepairTool, ExitsOneWhenItCannotRepairAndTwoOnWrongUsage) {
  ScratchPackage package("vrn_keyed_repair_usage_e2e");
  ASSERT_FALSE(package.path.empty());
  const std::string dir = fs::path(package.find("TICLIST.IDX")).parent_path().string();
  fs::remove(dir + "/TICLIST.DAT");
  const auto files = directory_files(dir);
  struct Case {
    const char* arguments;
    int status;
  };
  const Case cases[] = {
      {"repair TICLIST 128", 1},                               // no data file
      {"repair TICLIST", 2},                                   // no record length
      {"repair TICLIST 0", 2},                                 // record length out of range
      {"repair TICLIST 600", 2},
      {"repair TICLIST 64", 2},                                // not the ticker list's record length
      {"repair PFTA1 128", 2},                                 // key place not known
      {"repair PFTA1 128 --key-offset 0", 2},
      {"repair PFTA1 128 --key-offset 0 --key-width", 2},
      {"repair PFTA1 128 --key-offset 0 --key-width 60", 2},
      {"repair TICLIST 128 --key-size 8", 2},
      {"repair --help", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(run_tool(dir, c.arguments).status, c.status) << c.arguments;
  EXPECT_EQ(directory_files(dir), files);
}

}  // namespace
}  // namespace e2e
