// The package lock on disk and in memory: taken with the holder's line,
// refused with the other holder's line and the file left as it was,
// released at close, shared against exclusive, a stale line replaced, a
// handed-over file number checked before it is trusted, and on disk a
// lock that dies with its process.
#include "vrnlib/frame/package_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/cached_file_system.h"
#include "host/change_file_system.h"
#include "host/memory_file_system.h"
#include "host/posix_file_system.h"
#include "tests/support/scratch_package.h"

namespace vrn {
namespace {

LockHolder holder(const char* program, int64_t process, uint8_t hours) {
  LockHolder h;
  h.program = program;
  h.process = process;
  h.user = "ann";
  h.host = "deskbox";
  h.since = host::DateTime{2026, 12, 22, 2, hours, 5, 9, 0};
  return h;
}

class PackageLockTest : public ::testing::TestWithParam<bool> {
 protected:
  bool in_memory() const { return GetParam(); }
  void SetUp() override {
    if (in_memory()) {
      fs_ = &memory_;
      dir_ = "pkg";
      ASSERT_TRUE(memory_.make_directory(dir_).ok());
    } else {
      fs_ = &host::posix_file_system();
      ASSERT_TRUE(scratch_.make("/tmp/vrn_lock_XXXXXX"));
      dir_ = scratch_.path();
    }
  }
  void TearDown() override {
    release_package_lock(&a_);
    release_package_lock(&b_);
  }
  // The lock file's bytes as text; "<missing>" when there is none.
  std::string lock_text() {
    const host::FileResult r = fs_->open(lock_file_path(dir_), host::OpenMode::read);
    if (!r.ok()) return "<missing>";
    char bytes[512];
    const host::FileResult n = fs_->read_at(static_cast<int32_t>(r.value), 0, bytes, sizeof bytes);
    fs_->close(static_cast<int32_t>(r.value));
    return std::string(bytes, static_cast<size_t>(n.value));
  }
  void write_lock_text(const std::string& text) {
    const host::FileResult r = fs_->create(lock_file_path(dir_), false);
    ASSERT_TRUE(r.ok());
    fs_->write_at(static_cast<int32_t>(r.value), 0, text.data(), static_cast<uint32_t>(text.size()));
    fs_->close(static_cast<int32_t>(r.value));
  }

  host::MemoryFileSystem memory_;
  test_support::ScratchDirectory scratch_;
  host::FileSystem* fs_ = nullptr;
  std::string dir_;
  PackageLock a_, b_;
};

TEST_P(PackageLockTest, TakenWithTheHoldersLineAndRefusedToASecondWithThatLine) {
  const LockHolder first = holder("vrn", 4242, 11);
  EXPECT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, first, &a_), LockState::held);
  EXPECT_EQ(holder_line(first), "vrn, process 4242, user ann on deskbox, since 2026-12-22 11:05:09");
  const std::string written = lock_text();
  EXPECT_EQ(written, holder_line(first) + "\n");

  EXPECT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, holder("VRNMOD2", 7, 12), &b_),
            LockState::in_use);
  EXPECT_EQ(b_.holder, holder_line(first));
  EXPECT_EQ(b_.file, -1);
  EXPECT_EQ(lock_text(), written);  // the refused one wrote nothing
  EXPECT_EQ(lock_refusal_text(b_),
            "The package is in use by vrn, process 4242, user ann on deskbox, since 2026-12-22 11:05:09. "
            "Close the other program, or wait for it to end.");

  // Letting go ends the lock and empties the line; the next holder writes
  // its own.
  release_package_lock(&a_);
  EXPECT_EQ(lock_text(), "");
  const LockHolder second = holder("VRNMOD2", 7, 12);
  EXPECT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, second, &b_), LockState::held);
  EXPECT_EQ(lock_text(), holder_line(second) + "\n");
}

TEST_P(PackageLockTest, SharedHoldersKeepAWriterOutButNotEachOther) {
  struct Case {
    host::LockKind first, second;
    LockState expected;
  };
  constexpr Case kCases[] = {
      {host::LockKind::shared, host::LockKind::shared, LockState::held},
      {host::LockKind::shared, host::LockKind::exclusive, LockState::in_use},
      {host::LockKind::exclusive, host::LockKind::shared, LockState::in_use},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
    ASSERT_EQ(take_package_lock(*fs_, dir_, c.first, holder("one", 1, 9), &a_), LockState::held);
    EXPECT_EQ(take_package_lock(*fs_, dir_, c.second, holder("two", 2, 9), &b_), c.expected);
    release_package_lock(&a_);
    release_package_lock(&b_);
  }
}

TEST_P(PackageLockTest, AStaleLineIsReplacedWholeAndStrangeBytesAreNotPassedOn) {
  // A holder that is gone left a longer line (and a second one).
  write_lock_text(std::string(200, 'x') + "\nsecond line\n");
  const LockHolder me = holder("vrn", 99, 10);
  ASSERT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, me, &a_), LockState::held);
  EXPECT_EQ(lock_text(), holder_line(me) + "\n");
  release_package_lock(&a_);

  // Whatever another program wrote reaches a box as printable text only.
  write_lock_text("bad\x1b[2Jline\x01\r\nnext");
  const host::FileResult held = fs_->open(lock_file_path(dir_), host::OpenMode::read_write);
  ASSERT_TRUE(fs_->lock(static_cast<int32_t>(held.value), host::LockKind::exclusive).ok());
  EXPECT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, me, &b_), LockState::in_use);
  EXPECT_EQ(b_.holder, "bad?[2Jline?");
  fs_->close(static_cast<int32_t>(held.value));
}

TEST_P(PackageLockTest, AHandedOverNumberIsTrustedOnlyWhenItHoldsThisPackagesLock) {
  const LockHolder shell = holder("vrn", 500, 8);
  ASSERT_EQ(take_package_lock(*fs_, dir_, host::LockKind::exclusive, shell, &a_), LockState::held);

  // Another file, and another open of the lock file that holds no lock,
  // are refused and left as they are.
  const host::FileResult other = fs_->create(dir_ + "/QORPARMS.IDX", false);
  ASSERT_TRUE(other.ok());
  const host::FileResult second_open = fs_->open(lock_file_path(dir_), host::OpenMode::read_write);
  ASSERT_TRUE(second_open.ok());
  for (const int32_t file : {static_cast<int32_t>(other.value), static_cast<int32_t>(second_open.value), -1, 999}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(adopt_package_lock(*fs_, dir_, file, holder("VRNMOD1", 500, 9), &b_));
    EXPECT_EQ(b_.state, LockState::none);
  }
  fs_->close(static_cast<int32_t>(other.value));
  fs_->close(static_cast<int32_t>(second_open.value));

  // The holder's own number: the line names the new program, the session's
  // start stays.
  ASSERT_TRUE(adopt_package_lock(*fs_, dir_, a_.file, holder("VRNMOD1", 500, 9), &b_));
  EXPECT_TRUE(b_.handed_over);
  EXPECT_EQ(lock_text(), "VRNMOD1, process 500, user ann on deskbox, since 2026-12-22 08:05:09\n");
  a_ = PackageLock{};  // the one open file is b_'s now
}

TEST_P(PackageLockTest, AMissingDirectoryIsAFailureThatSaysWhy) {
  EXPECT_EQ(take_package_lock(*fs_, dir_ + "/gone", host::LockKind::exclusive, holder("vrn", 1, 1), &a_),
            LockState::failed);
  EXPECT_EQ(a_.error, ENOENT);
  EXPECT_NE(lock_refusal_text(a_).find("VRN.LCK cannot be taken"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Both, PackageLockTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "memory" : "disk";
                         });

// On disk the lock belongs to the process: a holder killed with SIGKILL
// leaves its line behind, and the next program takes the lock anyway.
TEST(PackageLockOnDisk, DiesWithItsProcess) {
  test_support::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.make("/tmp/vrn_lock_XXXXXX"));
  host::FileSystem& fs = host::posix_file_system();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PackageLock held;
    const bool ok = take_package_lock(fs, scratch.path(), host::LockKind::exclusive,
                                      holder("vrn", 1234, 10), &held) == LockState::held;
    const char byte = ok ? 'y' : 'n';
    (void)::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  PackageLock lock;
  EXPECT_EQ(take_package_lock(fs, scratch.path(), host::LockKind::exclusive, holder("vrn", 2, 11), &lock),
            LockState::in_use);
  EXPECT_EQ(lock.holder, holder_line(holder("vrn", 1234, 10)));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(take_package_lock(fs, scratch.path(), host::LockKind::exclusive, holder("vrn", 2, 11), &lock),
            LockState::held);
  release_package_lock(&lock);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Only the exclusive holder is the package's only user, so only its lock,
// taken on the process's own file system, lets the file layer keep what it
// reads; letting go of the lock ends that.
TEST(PackageLockOnDisk, TheExclusiveHolderAloneCachesFiles) {
  test_support::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.make("/tmp/vrn_lock_XXXXXX"));
  host::FileSystem& own = host::default_change_file_system();
  const host::CachedFileSystem& cache = host::default_cached_file_system();
  PackageLock lock;
  ASSERT_EQ(take_package_lock(own, scratch.path(), host::LockKind::shared, holder("vrn-keyed", 3, 9), &lock),
            LockState::held);
  EXPECT_FALSE(cache.enabled());
  release_package_lock(&lock);
  ASSERT_EQ(take_package_lock(host::posix_file_system(), scratch.path(), host::LockKind::exclusive,
                              holder("vrn", 3, 9), &lock),
            LockState::held);
  EXPECT_FALSE(cache.enabled());  // not the process's own file system
  release_package_lock(&lock);
  ASSERT_EQ(take_package_lock(own, scratch.path(), host::LockKind::exclusive, holder("vrn", 3, 9), &lock),
            LockState::held);
  EXPECT_TRUE(cache.enabled());
  release_package_lock(&lock);
  EXPECT_FALSE(cache.enabled());
}

// The exclusive holder's changes may stay in the change layer after they
// landed; letting go of the lock puts them in the files for whoever takes
// it next.
TEST(PackageLockOnDisk, LettingGoPutsHeldChangesInTheFiles) {
  test_support::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.make("/tmp/vrn_lock_XXXXXX"));
  const std::string path = scratch.path() + "/A.DAT";
  host::FileSystem& disk = host::posix_file_system();
  auto on_disk = [&] {
    std::string bytes(1024, '\0');
    const host::FileResult f = disk.open(path, host::OpenMode::read);
    if (!f.ok()) return std::string();
    const host::FileResult r = disk.read_at(static_cast<int32_t>(f.value), 0, bytes.data(), 1024);
    disk.close(static_cast<int32_t>(f.value));
    bytes.resize(r.ok() ? static_cast<size_t>(r.value) : 0);
    return bytes;
  };
  const std::string before(1024, 'a'), after = std::string(600, 'b') + std::string(424, 'a');
  {
    const host::FileResult f = disk.create(path, true);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(disk.write_at(static_cast<int32_t>(f.value), 0, before.data(), 1024).ok());
    disk.close(static_cast<int32_t>(f.value));
  }
  host::ChangeFileSystem& own = host::default_change_file_system();
  PackageLock lock;
  ASSERT_EQ(take_package_lock(own, scratch.path(), host::LockKind::exclusive, holder("vrn", 3, 9), &lock),
            LockState::held);
  ASSERT_TRUE(own.begin_change(scratch.path() + "/A.JNL", host::Durability::process).ok());
  const host::FileResult f = own.open(path, host::OpenMode::read_write);
  ASSERT_TRUE(f.ok());
  const int32_t file = static_cast<int32_t>(f.value);
  ASSERT_TRUE(own.write_at(file, 0, after.data(), 600).ok());  // two blocks: through the journal
  ASSERT_TRUE(own.commit_change().ok());
  std::string seen(1024, '\0');
  ASSERT_EQ(own.read_at(file, 0, seen.data(), 1024).value, 1024);
  own.close(file);
  EXPECT_EQ(seen, after);
  EXPECT_EQ(on_disk(), before);  // held in the layer
  release_package_lock(&lock);
  EXPECT_EQ(on_disk(), after);
  ASSERT_TRUE(own.checkpoint_all().ok());
  host::FileInfo info;
  ASSERT_TRUE(disk.stat(scratch.path() + "/A.JNL", &info).ok());
  EXPECT_FALSE(info.exists);
}

}  // namespace
}  // namespace vrn
