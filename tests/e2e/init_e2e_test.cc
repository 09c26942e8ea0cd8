// `vrn init` as a user runs it, on a directory that holds an old package's
// data (grown files, names in lower case as DOS disks give them, no
// parameter file): the real program keeps every file byte for byte, makes
// only what is missing and says which is which; --force then writes a new
// parameter file, keeping the old one aside, and still no data file moves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "vrnlib/keyed/keyed_check.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;
using Files = std::map<std::string, Bytes>;

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below root (links left out), by its relative path.
Files snapshot(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_symlink() && entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = read_bytes(entry.path());
  return files;
}

struct InitRun {
  int status = -1;
  std::string output;
};
InitRun run_init(const std::string& arguments) {
  InitRun r;
  const std::string command = "'" + e2e::program_path("vrn") + "' init " + arguments + " 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) r.output += buffer;
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

void grow(const std::string& path, size_t total) {
  Bytes bytes = read_bytes(path);
  for (size_t i = bytes.size(); i < total; ++i) bytes.push_back(static_cast<char>(i * 13 + 5));
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool sound_pair(const std::string& base) {
  vrn::KeyedCheck report;
  const bool sound = vrn::check_keyed_pair(base.c_str(), 128, &report);
  EXPECT_TRUE(sound) << base << ": " << report.message;
  return sound;
}

class InitE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vrn_init_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    pkg_ = root_ + "/pkg";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root_, pkg_;
};

TEST_F(InitE2e, AdoptsOldDataThenForceKeepsItToo) {
  // The old package: its years of data, a ticker of its own, lower-case
  // names, no parameter file, no links.
  ASSERT_EQ(run_init("'" + pkg_ + "'").status, 0);
  grow(pkg_ + "/TICKERS/INDU.DTA", 22016);
  grow(pkg_ + "/MARKET/MKTDATA.DAT", 4608);
  grow(pkg_ + "/TICKERS/ACME.DTA", 2048);
  for (const char* gone : {"QORPARMS.IDX", "VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D",
                           "TICKERS/NYA.DTA"})
    ASSERT_TRUE(fs::remove(pkg_ + "/" + gone)) << gone;
  for (const char* name : {"INDU.DTA", "TICLIST.DAT", "TICLIST.IDX", "ACME.DTA"})
    fs::rename(pkg_ + "/TICKERS/" + name, pkg_ + "/TICKERS/" + lower(name));
  fs::rename(pkg_ + "/TICKERS", pkg_ + "/tickers");
  fs::rename(pkg_ + "/MARKET/MKTDATA.DAT", pkg_ + "/MARKET/mktdata.dat");
  const Files old = snapshot(pkg_);
  ASSERT_EQ(old.at("tickers/indu.dta").size(), 22016u);
  ASSERT_EQ(old.at("MARKET/mktdata.dat").size(), 4608u);

  const InitRun adopt = run_init("'" + pkg_ + "'");
  ASSERT_EQ(adopt.status, 0) << adopt.output;
  Files now = snapshot(pkg_);
  for (const auto& [name, bytes] : old)
    EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << " not kept";
  for (const auto& [name, bytes] : now) {
    if (!old.count(name)) {
      EXPECT_TRUE(name == "QORPARMS.IDX" || name == "tickers/NYA.DTA") << name << " made";
    }
  }
  EXPECT_TRUE(now.count("QORPARMS.IDX"));
  EXPECT_TRUE(now.count("tickers/NYA.DTA"));
  EXPECT_NE(adopt.output.find("kept as it was: MARKET/ tickers/"), std::string::npos) << adopt.output;
  EXPECT_NE(adopt.output.find(" tickers/ticlist.dat tickers/ticlist.idx tickers/indu.dta "),
            std::string::npos) << adopt.output;
  EXPECT_NE(adopt.output.find("made: QORPARMS.IDX tickers/NYA.DTA VRN.EXE"), std::string::npos)
      << adopt.output;
  EXPECT_NE(adopt.output.find("package ready in"), std::string::npos) << adopt.output;
  EXPECT_TRUE(fs::is_symlink(pkg_ + "/VRN.EXE"));
  sound_pair(pkg_ + "/tickers/ticlist");

  // Again without --force: refused, nothing touched.
  std::ofstream(pkg_ + "/QORPARMS.IDX", std::ios::binary | std::ios::app) << "user settings";
  const Files adopted = snapshot(pkg_);
  const InitRun again = run_init("'" + pkg_ + "'");
  EXPECT_EQ(again.status, 1) << again.output;
  EXPECT_NE(again.output.find("--force"), std::string::npos) << again.output;
  EXPECT_TRUE(snapshot(pkg_) == adopted);

  // --force: a new parameter file, the old one aside, the data as it was.
  const InitRun forced = run_init("'" + pkg_ + "' --force");
  ASSERT_EQ(forced.status, 0) << forced.output;
  EXPECT_NE(forced.output.find("the old parameter file is kept as QORPARMS.OLD"),
            std::string::npos) << forced.output;
  now = snapshot(pkg_);
  EXPECT_TRUE(now.at("QORPARMS.OLD") == adopted.at("QORPARMS.IDX"));
  EXPECT_EQ(now.at("QORPARMS.IDX").size(), 512u);
  for (const auto& [name, bytes] : adopted) {
    if (name != "QORPARMS.IDX" && name.find(".MSG") == std::string::npos) {
      EXPECT_TRUE(now.at(name) == bytes) << name << " changed under --force";
    }
  }
  sound_pair(pkg_ + "/tickers/ticlist");
}

TEST_F(InitE2e, HelpTellsWhatIsKept) {
  const InitRun help = run_init("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("kept byte for"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("QORPARMS.OLD"), std::string::npos) << help.output;
}

}  // namespace
