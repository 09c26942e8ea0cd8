// The DOS file services on the host's file system and on the one in
// memory, each also behind the block and open-file cache (the same rules
// on all four), and the fault file system: aimed faults, short writes,
// locks and the write log replayed to a cut.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "host/cached_file_system.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/file_system.h"
#include "host/headless.h"
#include "host/memory_file_system.h"
#include "host/print_spool.h"
#include "host/posix_file_system.h"
#include "host/virtual_pc.h"
#include "tests/support/scratch_package.h"

namespace host {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct Stack {
  bool in_memory;
  bool cached;
};

// Each case runs on disk (in a scratch directory made current) and in
// memory, with and without the cache.
class DosOnEachFileSystem : public ::testing::TestWithParam<Stack> {
 protected:
  bool in_memory() const { return GetParam().in_memory; }
  void SetUp() override {
    start_headless();
    if (in_memory()) {
      cached_.set_enabled(GetParam().cached);
      set_file_system(&cached_);
    } else {
      ASSERT_TRUE(scratch_.enter("/tmp/vrn_fs_XXXXXX"));
      set_file_cache_enabled(GetParam().cached);
    }
  }
  void TearDown() override {
    dos_close_all();
    set_file_cache_enabled(false);
    cached_.set_enabled(false);
    if (in_memory()) {
      EXPECT_EQ(memory_.open_file_count(), 0);
    }
    set_file_system(nullptr);
  }
  void make_file(const std::string& name, std::string_view text) {
    const int16_t h = dos_create(name).handle();
    ASSERT_GE(h, 5);
    ASSERT_EQ(dos_write(h, text.data(), static_cast<uint32_t>(text.size())).count(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(dos_close(h).ok());
  }
  void make_read_only(const std::string& name) {
    if (in_memory())
      ASSERT_TRUE(memory_.set_read_only(name, true));
    else
      ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  }
  std::string contents(const std::string& name) {
    const int16_t h = dos_open(name, OpenMode::read).handle();
    if (h < 0) return "<missing>";
    char buffer[256];
    const int32_t n = dos_read(h, buffer, sizeof buffer).count();
    dos_close(h);
    return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
  }

  MemoryFileSystem memory_;
  FaultFileSystem faulty_{&memory_};
  CachedFileSystem cached_{&faulty_};
  vrn::test_support::ScratchDirectory scratch_;
};

TEST_P(DosOnEachFileSystem, NamesResolveWithoutCaseAndReadOnlyIsRefused) {
  ASSERT_TRUE(dos_mkdir("DATA").ok());
  make_file("DATA\\Prices.DTA", "0123456789");
  EXPECT_EQ(contents("c:data\\PRICES.dta"), "0123456789");
  EXPECT_EQ(host_path("c:data\\prices.dta"), "DATA/Prices.DTA");

  // Positioned transfers leave the file pointer alone; a gap reads as zeros.
  int16_t h = dos_open("data\\prices.dta", OpenMode::read_write).handle();
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write_at(h, 12, "XY", 2).count(), 2);
  char two[2];
  EXPECT_EQ(dos_read(h, two, 2).count(), 2);
  EXPECT_EQ(std::string(two, 2), "01");
  EXPECT_EQ(dos_seek(h, -1, SeekFrom::end).value, 13);
  EXPECT_EQ(dos_seek(h, -20, SeekFrom::current).error, kDosErrorInvalid);
  EXPECT_TRUE(dos_close(h).ok());
  EXPECT_EQ(contents("DATA\\PRICES.DTA"), std::string("0123456789\0\0XY", 14));

  make_read_only("DATA/Prices.DTA");
  struct Refusal {
    const char* what;
    FileResult result;
  };
  const Refusal refusals[] = {
      {"open for writing", dos_open("DATA\\PRICES.DTA", OpenMode::write)},
      {"create over it", dos_create("data\\prices.dta")},
      {"delete", dos_delete("DATA\\PRICES.DTA")},
      {"open the directory", dos_open("DATA", OpenMode::read)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.result.error, kDosErrorAccess);
  }
  EXPECT_EQ(contents("DATA\\PRICES.DTA").size(), 14u);
  EXPECT_EQ(dos_open_handle_count(), 0);
}

TEST_P(DosOnEachFileSystem, RenameNeverReplacesAndSearchMatchesWithoutCase) {
  make_file("OLD.IDX", "old");
  make_file("keep.idx", "keep");
  EXPECT_EQ(dos_rename("OLD.IDX", "KEEP.IDX").error, kDosErrorExists);
  EXPECT_EQ(dos_rename("GONE.IDX", "NEW.IDX").error, kDosErrorNotFound);
  EXPECT_TRUE(dos_rename("old.idx", "NEW.IDX").ok());
  EXPECT_EQ(contents("NEW.IDX"), "old");
  EXPECT_FALSE(dos_exists("OLD.IDX"));

  make_file("A.DTA", "1");
  ASSERT_TRUE(dos_mkdir("SUB.DTA").ok());
  FindData found;
  std::vector<std::string> names;
  for (int r = dos_find_first("*.idx", 0, &found); r == 0; r = dos_find_next(&found)) names.push_back(found.name);
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.IDX", "keep.idx"}));
  EXPECT_EQ(dos_find_first("*.DTA", kAttrDirectory, &found), 0);
  EXPECT_EQ(found.name, "A.DTA");
  EXPECT_EQ(found.size, 1u);
  EXPECT_EQ(dos_find_next(&found), 0);
  EXPECT_EQ(found.name, "SUB.DTA");
  EXPECT_EQ(found.attribute, kAttrDirectory);
  EXPECT_EQ(dos_find_first("*.XYZ", 0, &found), kDosErrorNotFound);
}

TEST_P(DosOnEachFileSystem, ExclusiveLockKeepsOthersOutUntilClosed) {
  make_file("PACKAGE.LCK", "");
  FileSystem& fs = file_system();
  const std::string path = host_path("PACKAGE.LCK");
  const FileResult first = fs.open(path, OpenMode::read_write);
  const FileResult second = fs.open(path, OpenMode::read);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(fs.lock(static_cast<int32_t>(first.value), LockKind::exclusive).ok());
  EXPECT_EQ(fs.lock(static_cast<int32_t>(second.value), LockKind::shared).error, EWOULDBLOCK);
  EXPECT_TRUE(fs.close(static_cast<int32_t>(first.value)).ok());
  EXPECT_TRUE(fs.lock(static_cast<int32_t>(second.value), LockKind::shared).ok());
  EXPECT_TRUE(fs.close(static_cast<int32_t>(second.value)).ok());
}

TEST_P(DosOnEachFileSystem, AnOpenFileSaysWhichFileItIsAndCanBeKeptAcrossExec) {
  make_file("PACKAGE.LCK", "x");
  make_file("OTHER.DAT", "y");
  FileSystem& fs = file_system();
  const FileResult opened = fs.open(host_path("PACKAGE.LCK"), OpenMode::read_write);
  const FileResult later = fs.open(host_path("OTHER.DAT"), OpenMode::read);
  ASSERT_TRUE(opened.ok() && later.ok());
  const int32_t file = static_cast<int32_t>(opened.value);
  FileInfo open_info, same, other;
  ASSERT_TRUE(fs.stat_open(file, &open_info).ok());
  ASSERT_TRUE(fs.stat(host_path("PACKAGE.LCK"), &same).ok());
  ASSERT_TRUE(fs.stat(host_path("OTHER.DAT"), &other).ok());
  const auto id = [](const FileInfo& i) { return std::make_pair(i.device, i.inode); };
  EXPECT_TRUE(open_info.is_regular);
  EXPECT_NE(id(open_info), std::make_pair(uint64_t{0}, uint64_t{0}));
  EXPECT_EQ(id(open_info), id(same));
  EXPECT_NE(id(open_info), id(other));

  EXPECT_TRUE(fs.keep_across_exec(file).ok());
  if (!in_memory()) {
    // Only that one file stays open in the next program.
    EXPECT_EQ(::fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(static_cast<int>(later.value), F_GETFD) & FD_CLOEXEC, 0);
  }
  fs.close(static_cast<int32_t>(later.value));
  fs.close(file);
  EXPECT_EQ(fs.stat_open(file, &open_info).error, EBADF);
  EXPECT_EQ(fs.keep_across_exec(file).error, EBADF);
}

// Printed bytes are appended to the spool (never over what another run left
// there) once held bytes are written; a read-only spool refuses printing.
TEST_P(DosOnEachFileSystem, PrinterBytesAreAppendedToTheSpool) {
  make_file(kSpoolFileName, "old\n");
  ASSERT_TRUE(spool_writable());
  for (char c : std::string("new")) ASSERT_TRUE(spool_append(static_cast<uint8_t>(c)));
  spool_flush();
  EXPECT_EQ(contents(kSpoolFileName), "old\nnew");
  ASSERT_TRUE(spool_append('!'));
  spool_close();
  EXPECT_EQ(contents(kSpoolFileName), "old\nnew!");
  std::string read;
  EXPECT_EQ(read_spool(&read, 100), 0);
  EXPECT_EQ(read, "old\nnew!");

  make_read_only(kSpoolFileName);
  EXPECT_FALSE(spool_writable());
  EXPECT_FALSE(spool_append('x'));
  EXPECT_EQ(contents(kSpoolFileName), "old\nnew!");
}

TEST(MemoryPathKey, StepsAreTakenAndPlainPathsKept) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"A.IDX", "A.IDX"},           {"/tmp/x/A.IDX", "tmp/x/A.IDX"}, {"data/A.DTA", "data/A.DTA"},
      {"./A.IDX", "A.IDX"},         {"data/../A.IDX", "A.IDX"},      {"data//A.DTA", "data/A.DTA"},
      {"data/", "data"},            {"/", ""},                       {"", ""},
      {"..", ""},                   {"a/./b", "a/b"},                {".hidden", ".hidden"},
      {"..x/y", "..x/y"},           {"/a/b/..", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(memory_path_key(c.path), c.key) << c.path;
}

INSTANTIATE_TEST_SUITE_P(All, DosOnEachFileSystem,
                         ::testing::Values(Stack{false, false}, Stack{true, false}, Stack{false, true},
                                           Stack{true, true}),
                         [](const ::testing::TestParamInfo<Stack>& info) {
                           return std::string(info.param.in_memory ? "memory" : "disk") +
                                  (info.param.cached ? "_cached" : "");
                         });

class FaultFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    start_headless();
    set_file_system(&faulty_);
  }
  void TearDown() override {
    dos_close_all();
    set_file_system(nullptr);
  }
  MemoryFileSystem memory_;
  FaultFileSystem faulty_{&memory_};
};

TEST_F(FaultFiles, AimedFaultsAndShortWritesHitOnlyTheirFile) {
  const int16_t a = dos_create("A.DAT").handle();
  const int16_t b = dos_create("B.DAT").handle();
  faulty_.fail_file("b.dat", FaultKind::write, 2);
  faulty_.shorten_write(1, 3, "A.DAT");
  EXPECT_EQ(dos_write(b, "1234", 4).count(), 4);
  EXPECT_EQ(dos_write(a, "abcdefgh", 8).count(), 3);  // a short write reports what it put down
  EXPECT_EQ(dos_write(a, "defgh", 5).count(), 5);
  EXPECT_EQ(dos_write(b, "5678", 4).error, kDosErrorBadHandle);
  EXPECT_EQ(dos_write(b, "5678", 4).count(), 4);  // once only
  EXPECT_EQ(operations_seen(FaultKind::write), 5u);
  dos_close_all();
  EXPECT_EQ(memory_.image(), (FileImage{{"A.DAT", bytes_of("abcdefgh")}, {"B.DAT", bytes_of("12345678")}}));
}

TEST_F(FaultFiles, ReplayToACutGivesWhatACrashWouldLeave) {
  memory_.load({{"PAIR.DTA", bytes_of("old contents")}});
  const FileImage start = memory_.image();
  faulty_.log_writes(true);
  const int16_t data = dos_open("PAIR.DTA", OpenMode::read_write).handle();
  const int16_t journal = dos_create("PAIR.JNL").handle();
  ASSERT_EQ(dos_write_at(journal, 0, "saved", 5).count(), 5);
  ASSERT_TRUE(dos_commit(journal).ok());
  ASSERT_EQ(dos_write_at(data, 0, "NEW", 3).count(), 3);
  ASSERT_EQ(dos_write_at(data, 20, "!", 1).count(), 1);
  dos_close_all();
  ASSERT_TRUE(dos_delete("PAIR.JNL").ok());
  const std::vector<WriteRecord>& log = faulty_.write_log();
  ASSERT_EQ(log.size(), 6u);  // create, write, sync, write, write, remove

  // Everything carried out is what the files now hold.
  EXPECT_EQ(replay_writes(start, log, log.size(), false), memory_.image());
  struct Cut {
    size_t records;
    bool synced_only;
    FileImage expected;
  };
  const Cut cuts[] = {
      {0, false, start},
      {2, false, {{"PAIR.DTA", bytes_of("old contents")}, {"PAIR.JNL", bytes_of("saved")}}},
      {2, true, {{"PAIR.DTA", bytes_of("old contents")}, {"PAIR.JNL", {}}}},
      {3, true, {{"PAIR.DTA", bytes_of("old contents")}, {"PAIR.JNL", bytes_of("saved")}}},
      {5, false,
       {{"PAIR.DTA", bytes_of(std::string_view("NEW contents\0\0\0\0\0\0\0\0!", 21))}, {"PAIR.JNL", bytes_of("saved")}}},
      {5, true, {{"PAIR.DTA", bytes_of("old contents")}, {"PAIR.JNL", bytes_of("saved")}}},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(testing::Message() << c.records << (c.synced_only ? " synced" : ""));
    EXPECT_EQ(replay_writes(start, log, c.records, c.synced_only), c.expected);
  }
}

}  // namespace
}  // namespace host
