// The directory name maps handed across exec, on the host's own file
// system: a program looks up a name in a directory (its map is made from a
// listing), hands its maps over and execs this test again, whose child
// side looks names up through a file system that counts listings.  The
// hand-over answers case-insensitive look-ups without a listing while the
// directory is as it was; a directory changed since, or a hand-over made
// in another current directory, is listed again and answers as it stands.
#include "host/name_map_handover.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/dos_files.h"
#include "host/file_system.h"

namespace host {
namespace {

// Forwards to the process's file system and counts its listings.
class ListingCounter final : public FileSystem {
 public:
  explicit ListingCounter(FileSystem* inner) : inner_(inner) {}
  FileResult open(const std::string& p, OpenMode m) override { return inner_->open(p, m); }
  FileResult create(const std::string& p, bool e) override { return inner_->create(p, e); }
  FileResult close(int32_t f) override { return inner_->close(f); }
  FileResult read_at(int32_t f, int64_t o, void* b, uint32_t c) override { return inner_->read_at(f, o, b, c); }
  FileResult write_at(int32_t f, int64_t o, const void* b, uint32_t c) override {
    return inner_->write_at(f, o, b, c);
  }
  FileResult size(int32_t f) override { return inner_->size(f); }
  FileResult truncate(int32_t f, uint64_t s) override { return inner_->truncate(f, s); }
  FileResult sync(int32_t f) override { return inner_->sync(f); }
  FileResult lock(int32_t f, LockKind k) override { return inner_->lock(f, k); }
  FileResult stat(const std::string& p, FileInfo* i) override { return inner_->stat(p, i); }
  FileResult rename(const std::string& a, const std::string& b) override { return inner_->rename(a, b); }
  FileResult remove(const std::string& p) override { return inner_->remove(p); }
  FileResult make_directory(const std::string& p) override { return inner_->make_directory(p); }
  FileResult list_directory(const std::string& p, std::vector<std::string>* n) override {
    ++listings;
    return inner_->list_directory(p, n);
  }
  int listings = 0;

 private:
  FileSystem* inner_;
};

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// The child side, run only when the parent side execs it.
TEST(NameMapHandOver, ChildSide) {
  const char* mode = std::getenv("VRN_TEST_HANDOVER");
  if (mode == nullptr) GTEST_SKIP() << "started by the other tests";
  ListingCounter counter(&file_system());
  set_file_system(&counter);
  if (std::string(mode) == "same") {
    // As the previous program left it: answered without a listing.
    EXPECT_TRUE(dos_exists("D\\ABC.DTA"));
    EXPECT_FALSE(dos_exists("D\\XXQORXX.DAT"));
    EXPECT_EQ(host_path("D\\ABC.DTA"), "D/abc.dta");
    EXPECT_EQ(counter.listings, 0);
    // A name this program adds is found as it is spelt, still unlisted.
    const FileResult made = dos_create("D\\NEW.DTA");
    ASSERT_TRUE(made.ok());
    dos_close(static_cast<int16_t>(made.value));
    EXPECT_TRUE(dos_exists("D\\new.dta"));
    EXPECT_EQ(counter.listings, 0);
    // Another program's change moves the directory's stamp (here set apart
    // from the create's, which may share its clock tick): listed again.
    touch("D/later.dta");
    std::filesystem::last_write_time("D", std::filesystem::last_write_time("D") + std::chrono::seconds(5));
    EXPECT_TRUE(dos_exists("D\\LATER.DTA"));
    EXPECT_EQ(counter.listings, 1);
  } else if (std::string(mode) == "changed") {
    // Changed by another program between the two: listed, as it stands.
    touch("D/later.dta");
    std::filesystem::last_write_time("D", std::filesystem::last_write_time("D") + std::chrono::seconds(5));
    EXPECT_TRUE(dos_exists("D\\LATER.DTA"));
    EXPECT_EQ(counter.listings, 1);
  } else {
    // Handed over in another directory whose D holds other names.
    EXPECT_FALSE(dos_exists("D\\ABC.DTA"));
    EXPECT_TRUE(dos_exists("D\\OTHER.DTA"));
    EXPECT_GE(counter.listings, 1);
  }
  set_file_system(nullptr);
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrn_handover_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/one/D");
    std::filesystem::create_directories(root_ + "/two/D");
    touch(root_ + "/one/D/abc.dta");
    for (int i = 0; i < 50; ++i) touch(root_ + "/one/D/F" + std::to_string(i) + ".DTA");
    touch(root_ + "/two/D/other.dta");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Looks a name up in `one` (its map made), hands the maps over, moves to
  // `exec_in` and execs the child side in `mode`; its exit status.
  int run_child(const std::string& exec_in, const char* mode) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir((root_ + "/one").c_str()) != 0) _exit(3);
      if (!dos_exists("D\\ABC.DTA")) _exit(4);
      if (hand_over_name_bytes(name_maps_for_next_program()) < 0) _exit(5);
      if (chdir((root_ + "/" + exec_in).c_str()) != 0) _exit(6);
      setenv("VRN_TEST_HANDOVER", mode, 1);
      char self[] = "/proc/self/exe";
      char filter[] = "--gtest_filter=NameMapHandOver.ChildSide";
      char* argv[] = {self, filter, nullptr};
      execv(self, argv);
      _exit(7);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }
  std::string root_;
};

TEST_F(HandOver, LooksUpWithoutAListingWhileTheDirectoryIsAsItWas) { EXPECT_EQ(run_child("one", "same"), 0); }

TEST_F(HandOver, DirectoryChangedSinceIsListedAgain) { EXPECT_EQ(run_child("one", "changed"), 0); }

TEST_F(HandOver, InAnotherDirectoryNothingIsTaken) { EXPECT_EQ(run_child("two", "moved"), 0); }

}  // namespace
}  // namespace host
