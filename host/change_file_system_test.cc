// The change layer: pass-through, pending writes, byte-for-byte landing,
// every crash point of a commit recovered to before or after, damaged
// journals refused, nesting, abandon and failures at commit.
#include "host/change_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "host/fault_file_system.h"
#include "host/memory_file_system.h"
#include "host/posix_file_system.h"

namespace host {
namespace {

constexpr const char* kJournal = "pkg/CHANGE.JNL";

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t to) {
  return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
}

// Opens (or creates), writes and closes, as a command of the package would.
void put(FileSystem& fs, const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  FileResult f = fs.open(path, OpenMode::read_write);
  ASSERT_TRUE(f.ok()) << path;
  const int32_t file = static_cast<int32_t>(f.value);
  FileResult w = fs.write_at(file, static_cast<int64_t>(offset), bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_TRUE(w.ok());
  ASSERT_EQ(w.value, static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(fs.close(file).ok());
}

void cut_to(FileSystem& fs, const std::string& path, uint64_t size) {
  FileResult f = fs.open(path, OpenMode::read_write);
  ASSERT_TRUE(f.ok()) << path;
  ASSERT_TRUE(fs.truncate(static_cast<int32_t>(f.value), size).ok());
  ASSERT_TRUE(fs.close(static_cast<int32_t>(f.value)).ok());
}

void make(FileSystem& fs, const std::string& path, const std::vector<uint8_t>& bytes) {
  FileResult f = fs.create(path, false);
  ASSERT_TRUE(f.ok()) << path;
  const int32_t file = static_cast<int32_t>(f.value);
  ASSERT_TRUE(fs.write_at(file, 0, bytes.data(), static_cast<uint32_t>(bytes.size())).ok());
  ASSERT_TRUE(fs.close(file).ok());
}

std::vector<uint8_t> contents(FileSystem& fs, const std::string& path) {
  FileResult f = fs.open(path, OpenMode::read);
  if (!f.ok()) return {};
  const int32_t file = static_cast<int32_t>(f.value);
  std::vector<uint8_t> bytes(static_cast<size_t>(fs.size(file).value));
  if (!bytes.empty()) fs.read_at(file, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  fs.close(file);
  return bytes;
}

FileImage start_image() {
  return FileImage{{"pkg/A.IDX", pattern(2048, 1)},
                   {"pkg/B.DTA", pattern(1536, 2)},
                   {"pkg/D.DAT", pattern(700, 3)},
                   {"other/Z.DAT", pattern(600, 4)}};
}

struct Scenario {
  const char* name;
  std::function<void(FileSystem&)> run;
};

// Scripted changes of several files, each written as plain file calls so
// that the same script runs with and without the layer.
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> list = {
      {"blocks in two files",
       [](FileSystem& fs) {
         put(fs, "pkg/A.IDX", 512, pattern(512, 9));
         put(fs, "pkg/A.IDX", 1000, pattern(100, 10));
         put(fs, "pkg/B.DTA", 0, pattern(512, 11));
       }},
      {"extend with a gap",
       [](FileSystem& fs) {
         put(fs, "pkg/B.DTA", 1500, pattern(100, 12));
         put(fs, "pkg/B.DTA", 3000, pattern(600, 13));
       }},
      {"truncate and write",
       [](FileSystem& fs) {
         cut_to(fs, "pkg/A.IDX", 700);
         put(fs, "pkg/A.IDX", 690, pattern(20, 14));
         cut_to(fs, "pkg/A.IDX", 1300);
         cut_to(fs, "pkg/D.DAT", 0);
       }},
      {"create",
       [](FileSystem& fs) {
         make(fs, "pkg/C.DTA", pattern(600, 15));
         make(fs, "pkg/E.DTA", {});
       }},
      {"create over an existing file", [](FileSystem& fs) { make(fs, "pkg/A.IDX", pattern(100, 16)); }},
      {"remove",
       [](FileSystem& fs) {
         put(fs, "pkg/B.DTA", 0, pattern(10, 17));
         ASSERT_TRUE(fs.remove("pkg/B.DTA").ok());
       }},
      {"rename aside and rebuild",
       [](FileSystem& fs) {
         ASSERT_TRUE(fs.rename("pkg/A.IDX", "pkg/A.OLD").ok());
         make(fs, "pkg/A.IDX", pattern(1024, 18));
         put(fs, "pkg/A.OLD", 0, pattern(5, 19));
       }},
      {"swap two names",
       [](FileSystem& fs) {
         ASSERT_TRUE(fs.rename("pkg/A.IDX", "pkg/T.TMP").ok());
         ASSERT_TRUE(fs.rename("pkg/B.DTA", "pkg/A.IDX").ok());
         ASSERT_TRUE(fs.rename("pkg/T.TMP", "pkg/B.DTA").ok());
       }},
      {"everything at once",
       [](FileSystem& fs) {
         put(fs, "pkg/A.IDX", 1536, pattern(1024, 20));
         ASSERT_TRUE(fs.remove("pkg/B.DTA").ok());
         make(fs, "pkg/B.DTA", pattern(300, 21));
         ASSERT_TRUE(fs.rename("pkg/D.DAT", "pkg/D2.DAT").ok());
         put(fs, "pkg/D2.DAT", 100, pattern(50, 22));
         make(fs, "pkg/C.DTA", pattern(10, 23));
       }},
  };
  return list;
}

FileImage run_directly(const Scenario& s) {
  MemoryFileSystem mem;
  mem.load(start_image());
  s.run(mem);
  return mem.image();
}

TEST(ChangeFileSystem, PassesStraightThroughWithNoChangeOpen) {
  MemoryFileSystem mem;
  mem.load(start_image());
  FaultFileSystem fault(&mem);
  ChangeFileSystem fs(&fault);
  fault.log_writes(true);
  put(fs, "pkg/A.IDX", 10, pattern(20, 5));
  cut_to(fs, "pkg/B.DTA", 100);
  ASSERT_EQ(fault.write_log().size(), 2u);  // each call reached the files at once
  EXPECT_EQ(fault.write_log()[0].offset, 10u);
  EXPECT_EQ(contents(mem, "pkg/B.DTA").size(), 100u);
  ASSERT_TRUE(fs.rename("pkg/B.DTA", "pkg/B.OLD").ok());
  EXPECT_EQ(fs.rename("pkg/A.IDX", "pkg/B.OLD").error, EEXIST);
  ASSERT_TRUE(fs.remove("pkg/B.OLD").ok());
  EXPECT_EQ(mem.image().count("pkg/B.OLD"), 0u);
}

TEST(ChangeFileSystem, ReadsSeePendingChangesThatTheFilesDoNotHoldYet) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  const FileImage before = mem.image();
  // A file opened before the change is part of it once the change touches it.
  const int32_t early = static_cast<int32_t>(fs.open("pkg/A.IDX", OpenMode::read_write).value);
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  ASSERT_TRUE(fs.write_at(early, 2040, "12345678XY", 10).ok());
  put(fs, "pkg/B.DTA", 0, {7, 7, 7});
  make(fs, "pkg/C.DTA", {1, 2});
  ASSERT_TRUE(fs.rename("pkg/D.DAT", "pkg/D2.DAT").ok());

  EXPECT_EQ(fs.size(early).value, 2050);
  std::vector<uint8_t> a = contents(fs, "pkg/A.IDX");
  ASSERT_EQ(a.size(), 2050u);
  EXPECT_EQ(std::memcmp(a.data() + 2040, "12345678XY", 10), 0);
  EXPECT_EQ(slice(a, 0, 2040), slice(pattern(2048, 1), 0, 2040));
  EXPECT_EQ(contents(fs, "pkg/C.DTA"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(contents(fs, "pkg/D2.DAT"), pattern(700, 3));
  FileInfo info;
  fs.stat("pkg/D.DAT", &info);
  EXPECT_FALSE(info.exists);
  fs.stat("pkg/C.DTA", &info);
  EXPECT_TRUE(info.exists && info.size == 2);
  std::vector<std::string> names;
  ASSERT_TRUE(fs.list_directory("pkg", &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.IDX", "B.DTA", "C.DTA", "D2.DAT"}));
  EXPECT_EQ(fs.open("pkg/D.DAT", OpenMode::read).error, ENOENT);
  EXPECT_EQ(mem.image(), before);  // nothing has reached the files

  ASSERT_TRUE(fs.commit_change().ok());
  EXPECT_EQ(contents(mem, "pkg/C.DTA"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(mem.image().count("pkg/CHANGE.JNL"), 0u);
  // The early number goes on to the landed file.
  uint8_t tail[2];
  ASSERT_EQ(fs.read_at(early, 2048, tail, 2).value, 2);
  EXPECT_EQ(std::memcmp(tail, "XY", 2), 0);
  fs.close(early);
  EXPECT_EQ(mem.open_file_count(), 0);
}

TEST(ChangeFileSystem, LandsTheBytesThatTheSameCallsWithoutItLeave) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    MemoryFileSystem mem;
    mem.load(start_image());
    ChangeFileSystem fs(&mem);
    ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
    s.run(fs);
    ASSERT_TRUE(fs.commit_change().ok());
    EXPECT_EQ(mem.image(), run_directly(s));
    EXPECT_EQ(mem.open_file_count(), 0);
  }
}

// The host's own file system: every scenario lands at power level as it
// does in memory (directory syncs, renames that never replace), and the
// process's default file system is the change layer.
TEST(ChangeFileSystem, LandsOnTheHostFileSystemAsInMemory) {
  EXPECT_EQ(selected_change_file_system(), &default_change_file_system());
  EXPECT_EQ(default_change_file_system().inner(), &default_fault_file_system());
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("change_test_" + std::to_string(std::random_device{}()));
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "pkg");
    std::filesystem::create_directories(root / "other");
    FileSystem& host_fs = posix_file_system();
    const std::string base = root.string() + "/";
    for (const auto& [path, bytes] : start_image()) make(host_fs, base + path, bytes);
    ChangeFileSystem fs(&host_fs);
    ASSERT_TRUE(fs.begin_change(base + kJournal, Durability::power).ok());
    // The scenarios name files from the package's parent; run them there.
    struct Rooted final : FileSystem {
      FileSystem* to;
      std::string base;
      std::string at(const std::string& p) const { return base + p; }
      FileResult open(const std::string& p, OpenMode m) override { return to->open(at(p), m); }
      FileResult create(const std::string& p, bool e) override { return to->create(at(p), e); }
      FileResult close(int32_t f) override { return to->close(f); }
      FileResult read_at(int32_t f, int64_t o, void* b, uint32_t c) override { return to->read_at(f, o, b, c); }
      FileResult write_at(int32_t f, int64_t o, const void* b, uint32_t c) override { return to->write_at(f, o, b, c); }
      FileResult size(int32_t f) override { return to->size(f); }
      FileResult truncate(int32_t f, uint64_t n) override { return to->truncate(f, n); }
      FileResult sync(int32_t f) override { return to->sync(f); }
      FileResult lock(int32_t f, LockKind k) override { return to->lock(f, k); }
      FileResult stat(const std::string& p, FileInfo* i) override { return to->stat(at(p), i); }
      FileResult rename(const std::string& a, const std::string& b) override { return to->rename(at(a), at(b)); }
      FileResult remove(const std::string& p) override { return to->remove(at(p)); }
      FileResult make_directory(const std::string& p) override { return to->make_directory(at(p)); }
      FileResult list_directory(const std::string& p, std::vector<std::string>* n) override {
        return to->list_directory(at(p), n);
      }
    } rooted;
    rooted.to = &fs;
    rooted.base = base;
    s.run(rooted);
    ASSERT_TRUE(fs.commit_change().ok());
    FileImage landed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file()) {
        const std::string path = std::filesystem::relative(entry.path(), root).string();
        landed[path] = contents(host_fs, entry.path().string());
      }
    EXPECT_EQ(landed, run_directly(s));
  }
  std::filesystem::remove_all(root);
}

// Random writes, truncates and reads on three files, compared call by call
// with the same calls made straight on a file system of their own.
TEST(ChangeFileSystem, RandomWritesAndTruncatesReadAndLandAsWithoutIt) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    MemoryFileSystem mem, plain;
    mem.load(start_image());
    plain.load(start_image());
    ChangeFileSystem fs(&mem);
    ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
    const char* paths[] = {"pkg/A.IDX", "pkg/B.DTA", "pkg/D.DAT"};
    int32_t ours[3], theirs[3];
    for (int i = 0; i < 3; ++i) {
      ours[i] = static_cast<int32_t>(fs.open(paths[i], OpenMode::read_write).value);
      theirs[i] = static_cast<int32_t>(plain.open(paths[i], OpenMode::read_write).value);
    }
    for (int op = 0; op < 300; ++op) {
      const int i = static_cast<int>(rng() % 3);
      const uint32_t offset = rng() % 4000, length = 1 + rng() % 1200;
      switch (rng() % 4) {
        case 0:
        case 1: {
          const std::vector<uint8_t> bytes = pattern(length, static_cast<uint8_t>(op));
          ASSERT_EQ(fs.write_at(ours[i], offset, bytes.data(), length).value,
                    plain.write_at(theirs[i], offset, bytes.data(), length).value);
          break;
        }
        case 2:
          ASSERT_TRUE(fs.truncate(ours[i], offset).ok());
          ASSERT_TRUE(plain.truncate(theirs[i], offset).ok());
          break;
        default: {
          std::vector<uint8_t> a(length, 0xEE), b(length, 0xEE);
          ASSERT_EQ(fs.read_at(ours[i], offset, a.data(), length).value,
                    plain.read_at(theirs[i], offset, b.data(), length).value);
          ASSERT_EQ(a, b) << "op " << op;
          ASSERT_EQ(fs.size(ours[i]).value, plain.size(theirs[i]).value);
        }
      }
    }
    ASSERT_TRUE(fs.commit_change().ok());
    for (int i = 0; i < 3; ++i) {
      fs.close(ours[i]);
      plain.close(theirs[i]);
    }
    EXPECT_EQ(mem.image(), plain.image());
  }
}

// What recovery leaves on a copy of the files cut after `cut` logged writes.
FileImage recover_cut(const FileImage& before, const std::vector<WriteRecord>& log, size_t cut, bool synced_only,
                      RecoveryReport* report) {
  MemoryFileSystem copy;
  copy.load(replay_writes(before, log, cut, synced_only));
  recover_change(copy, kJournal, report);
  return copy.image();
}

// A crash after any write of a commit (and, for power, a power cut keeping
// only what was synced) recovers to exactly the files before or after.
TEST(ChangeFileSystem, EveryCrashPointOfACommitRecoversToBeforeOrAfter) {
  int points = 0, mixed = 0, before_seen = 0, after_seen = 0;
  for (const Scenario& s : scenarios()) {
    for (Durability d : {Durability::process, Durability::power}) {
      SCOPED_TRACE(std::string(s.name) + (d == Durability::power ? " power" : " process"));
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      const FileImage before = mem.image();
      ASSERT_TRUE(fs.begin_change(kJournal, d).ok());
      s.run(fs);
      fault.log_writes(true);
      ASSERT_TRUE(fs.commit_change().ok());
      const std::vector<WriteRecord> log = fault.write_log();
      const FileImage after = mem.image();
      ASSERT_NE(before, after);
      bool synced_variant[] = {false, true};
      for (bool synced_only : synced_variant) {
        if (synced_only && d == Durability::process) continue;
        for (size_t cut = 0; cut <= log.size(); ++cut) {
          RecoveryReport report;
          const FileImage got = recover_cut(before, log, cut, synced_only, &report);
          ++points;
          EXPECT_TRUE(report.outcome != RecoveryReport::Outcome::refused &&
                      report.outcome != RecoveryReport::Outcome::failed)
              << "cut " << cut << ": " << report.message;
          if (got == before) ++before_seen;
          else if (got == after) ++after_seen;
          else {
            ++mixed;
            ADD_FAILURE() << "cut " << cut << " of " << log.size() << (synced_only ? " synced" : "")
                          << " left neither the files before nor after";
          }
        }
      }
    }
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(before_seen, 0);
  EXPECT_GT(after_seen, 0);
  std::printf("crash points %d: before %d, after %d, mixed %d\n", points, before_seen, after_seen, mixed);
}

// A crash while recovery itself runs is recovered by the next run.
TEST(ChangeFileSystem, ACrashDuringRecoveryIsRecoveredByTheNextRun) {
  const Scenario& s = scenarios().back();
  MemoryFileSystem mem;
  mem.load(start_image());
  FaultFileSystem fault(&mem);
  ChangeFileSystem fs(&fault);
  const FileImage before = mem.image();
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
  s.run(fs);
  fault.log_writes(true);
  ASSERT_TRUE(fs.commit_change().ok());
  const std::vector<WriteRecord> log = fault.write_log();
  const FileImage after = mem.image();
  int points = 0;
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    const FileImage crashed = replay_writes(before, log, cut, false);
    MemoryFileSystem first;
    first.load(crashed);
    FaultFileSystem first_fault(&first);
    first_fault.log_writes(true);
    recover_change(first_fault, kJournal, nullptr);
    const std::vector<WriteRecord> recovery_log = first_fault.write_log();
    for (size_t again = 0; again < recovery_log.size(); ++again) {
      for (bool synced_only : {false, true}) {
        MemoryFileSystem second;
        second.load(replay_writes(crashed, recovery_log, again, synced_only));
        RecoveryReport report;
        recover_change(second, kJournal, &report);
        ++points;
        const FileImage got = second.image();
        EXPECT_TRUE(got == before || got == after)
            << "commit cut " << cut << ", recovery cut " << again << (synced_only ? " synced" : "") << ": "
            << report.message;
      }
    }
  }
  EXPECT_GT(points, 0);
}

TEST(ChangeFileSystem, NestedChangesJoinTheOutermost) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  const FileImage before = mem.image();
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  put(fs, "pkg/A.IDX", 0, {1});
  ASSERT_TRUE(fs.begin_change("pkg/OTHER.JNL", Durability::power).ok());
  put(fs, "pkg/B.DTA", 0, {2});
  ASSERT_TRUE(fs.commit_change().ok());
  EXPECT_EQ(mem.image(), before);  // the inner commit landed nothing
  EXPECT_TRUE(fs.in_change());
  ASSERT_TRUE(fs.commit_change().ok());
  EXPECT_FALSE(fs.in_change());
  EXPECT_EQ(contents(mem, "pkg/A.IDX")[0], 1);
  EXPECT_EQ(contents(mem, "pkg/B.DTA")[0], 2);

  // An inner abandon throws the whole change away; the outer commit says so.
  const FileImage landed = mem.image();
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  put(fs, "pkg/A.IDX", 0, {3});
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  put(fs, "pkg/B.DTA", 0, {4});
  ASSERT_TRUE(fs.abandon_change().ok());
  EXPECT_EQ(contents(fs, "pkg/A.IDX")[0], 1);
  EXPECT_EQ(fs.commit_change().error, ECANCELED);
  EXPECT_EQ(mem.image(), landed);
  EXPECT_EQ(fs.commit_change().error, EINVAL);  // none open
}

TEST(ChangeFileSystem, AbandonLeavesEveryFileAsItWas) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  const FileImage before = mem.image();
  const int32_t a = static_cast<int32_t>(fs.open("pkg/A.IDX", OpenMode::read_write).value);
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
  scenarios().back().run(fs);
  ASSERT_TRUE(fs.truncate(a, 5).ok());
  const int32_t created = static_cast<int32_t>(fs.create("pkg/NEW.DAT", true).value);
  ASSERT_TRUE(fs.abandon_change().ok());
  EXPECT_EQ(mem.image(), before);
  EXPECT_EQ(fs.size(a).value, 2048);  // reads go to the file again
  EXPECT_EQ(contents(fs, "pkg/A.IDX"), pattern(2048, 1));
  uint8_t byte;
  EXPECT_EQ(fs.read_at(created, 0, &byte, 1).error, EBADF);
  EXPECT_TRUE(fs.close(created).ok());
  fs.close(a);
  EXPECT_EQ(mem.open_file_count(), 0);
}

TEST(ChangeFileSystem, RefusesWhatAJournalCannotHold) {
  MemoryFileSystem mem;
  mem.load(start_image());
  mem.load(FileImage{{"pkg/CHANGE.JNL", {}}});
  ChangeFileSystem fs(&mem);
  EXPECT_EQ(fs.begin_change(kJournal, Durability::process).error, EEXIST);  // recover first
  ASSERT_TRUE(mem.remove(kJournal).ok());
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  const int32_t z = static_cast<int32_t>(fs.open("other/Z.DAT", OpenMode::read_write).value);
  EXPECT_EQ(fs.write_at(z, 0, "x", 1).error, EXDEV);
  EXPECT_EQ(fs.create("pkg/LONGFILENAME.DAT", false).error, EXDEV);
  EXPECT_EQ(fs.rename("pkg/A.IDX", "other/A.IDX").error, EXDEV);
  EXPECT_EQ(fs.remove("other/Z.DAT").error, EXDEV);
  EXPECT_EQ(fs.create("pkg/A.IDX", true).error, EEXIST);
  EXPECT_EQ(fs.rename("pkg/A.IDX", "pkg/B.DTA").error, EEXIST);
  EXPECT_EQ(fs.remove("pkg/NONE.DAT").error, ENOENT);
  const int32_t r = static_cast<int32_t>(fs.open("pkg/A.IDX", OpenMode::read).value);
  EXPECT_EQ(fs.write_at(r, 0, "x", 1).error, EBADF);
  uint8_t byte;
  EXPECT_EQ(fs.read_at(z, 0, &byte, 1).value, 1);  // reads of other files go on
  fs.close(r);
  fs.close(z);
  ASSERT_TRUE(fs.commit_change().ok());
}

// A full disk (or a failing write) at any write of the commit: the commit
// reports it and every file is as before, the journal gone.
TEST(ChangeFileSystem, AFailedWriteAtCommitRollsBackAndReportsIt) {
  const Scenario& s = scenarios().back();
  size_t writes = 0;
  {
    MemoryFileSystem mem;
    mem.load(start_image());
    FaultFileSystem fault(&mem);
    ChangeFileSystem fs(&fault);
    ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
    s.run(fs);
    fault.log_writes(true);
    ASSERT_TRUE(fs.commit_change().ok());
    for (const WriteRecord& r : fault.write_log()) writes += r.kind == WriteKind::write;
  }
  struct Failure {
    FaultKind kind;
    int error;
  };
  for (Failure failure : {Failure{FaultKind::write_disk_full, ENOSPC}, Failure{FaultKind::write, EBADF}}) {
    for (uint32_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(n);
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      const FileImage before = mem.image();
      ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
      s.run(fs);
      fault.fail_file("", failure.kind, n);
      const FileResult r = fs.commit_change();
      EXPECT_EQ(r.error, failure.error);
      EXPECT_EQ(r.value, 0);  // rolled back in the same process
      EXPECT_EQ(mem.image(), before);
      EXPECT_EQ(mem.open_file_count(), 0);
    }
  }
  // A short write is a full disk too.
  MemoryFileSystem mem;
  mem.load(start_image());
  FaultFileSystem fault(&mem);
  ChangeFileSystem fs(&fault);
  const FileImage before = mem.image();
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  s.run(fs);
  fault.shorten_write(1, 3, "A.IDX");
  EXPECT_EQ(fs.commit_change().error, ENOSPC);
  EXPECT_EQ(mem.image(), before);
}

// ---- Damaged journals ----

// Recomputes every record's checksum, the body's and the header's, so that
// a test can damage one field alone.
void reseal(std::vector<uint8_t>& j) {
  auto get32 = [&](size_t at) {
    return static_cast<uint32_t>(j[at] | (j[at + 1] << 8) | (j[at + 2] << 16) | (static_cast<uint32_t>(j[at + 3]) << 24));
  };
  auto set32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) j[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (size_t at = kJournalBodyOffset; at + 10 <= j.size();) {
    const uint32_t length = get32(at + 2);
    if (length < 10 || at + length > j.size()) break;
    set32(at + length - 4, journal_crc32(std::span(j).subspan(at, length - 4)));
    at += length;
  }
  set32(16, static_cast<uint32_t>(j.size() - kJournalBodyOffset));
  set32(20, journal_crc32(std::span(j).subspan(kJournalBodyOffset)));
  set32(24, journal_crc32(std::span(j).first(24)));
  set32(40, journal_crc32(std::span(j).subspan(32, 8)));
}

std::vector<uint8_t> journal_bytes(const Journal& j) {
  std::vector<uint8_t> body = encode_journal_body(j);
  std::vector<uint8_t> out = encode_journal_marker(j, body);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One page of A.IDX changed, and its journal.
Journal one_page_journal() {
  Journal j;
  j.files.push_back(JournalFile{"A.IDX", 2048, {JournalRange{512, slice(pattern(2048, 1), 512, 1024)}}});
  return j;
}

TEST(RecoverChange, RefusesADamagedJournalAndChangesNothing) {
  FileImage changed = start_image();
  std::fill(changed["pkg/A.IDX"].begin() + 512, changed["pkg/A.IDX"].begin() + 1024, 0xAA);
  const std::vector<uint8_t> good = journal_bytes(one_page_journal());

  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
  };
  auto with_file = [](auto&& edit) {
    Journal j = one_page_journal();
    edit(j);
    return journal_bytes(j);
  };
  const Case cases[] = {
      {"body byte changed", [&] { auto b = good; b[kJournalBodyOffset + 40] ^= 1; return b; }},
      {"header byte changed", [&] { auto b = good; b[9] = 1 + 2 - b[9]; return b; }},
      {"state record changed", [&] { auto b = good; b[38] = 1; return b; }},
      {"cut short after the marker", [&] { auto b = good; b.pop_back(); return b; }},
      {"runs on past its end", [&] { auto b = good; b.push_back(0); return b; }},
      {"magic changed", [&] { auto b = good; b[0] = 'X'; return b; }},
      {"only the header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 20); }},
      {"name with a directory", [&] { return with_file([](Journal& j) { j.files[0].name = "../A.IDX"; }); }},
      {"name in a sub-directory", [&] { return with_file([](Journal& j) { j.files[0].name = "SUB/A.IDX"; }); }},
      {"name too long", [&] { return with_file([](Journal& j) { j.files[0].name = "ABCDEFGHI.IDX"; }); }},
      {"names the journal itself", [&] { return with_file([](Journal& j) { j.files[0].name = "change.jnl"; }); }},
      {"name twice", [&] { return with_file([](Journal& j) { j.files.push_back(j.files[0]); }); }},
      {"range past the original size", [&] { return with_file([](Journal& j) { j.files[0].original_size = 600; }); }},
      {"ranges overlapping",
       [&] { return with_file([](Journal& j) { j.files[0].ranges.push_back(JournalRange{1000, {1, 2}}); }); }},
      {"empty range", [&] { return with_file([](Journal& j) { j.files[0].ranges.push_back(JournalRange{1500, {}}); }); }},
      {"step out of the directory",
       [&] { return with_file([](Journal& j) { j.steps.push_back(JournalStep{JournalStepKind::rename, "A.IDX", "/etc/X"}); }); }},
      {"create with a source",
       [&] { return with_file([](Journal& j) { j.steps.push_back(JournalStep{JournalStepKind::create, "A.IDX", "B.IDX"}); }); }},
      {"absurd record count", [&] { auto b = good; b[10] = 0xFF; b[11] = 0xFF; reseal(b); return b; }},
      {"fewer records than counted", [&] { auto b = good; b[10] = 2; reseal(b); return b; }},
      {"more steps counted than held", [&] { auto b = good; b[38] = 3; reseal(b); return b; }},
      {"unknown state", [&] { auto b = good; b[36] = 9; reseal(b); return b; }},
      {"unknown record kind", [&] { auto b = good; b[kJournalBodyOffset] = 7; reseal(b); return b; }},
      {"absurd range count", [&] { auto b = good; b[kJournalBodyOffset + 6 + 1 + 5 + 4 + 3] = 0x40; reseal(b); return b; }},
      {"record length past the body", [&] { auto b = good; b[kJournalBodyOffset + 4] = 9; reseal(b); return b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem mem;
    mem.load(changed);
    mem.load(FileImage{{kJournal, c.make()}});
    const FileImage damaged = mem.image();
    RecoveryReport report;
    EXPECT_FALSE(recover_change(mem, kJournal, &report).ok());
    EXPECT_EQ(report.outcome, RecoveryReport::Outcome::refused);
    EXPECT_NE(report.message.find("CHANGE.JNL"), std::string::npos);
    EXPECT_EQ(mem.image(), damaged);
  }

  // The same journal undamaged puts the page back; without its marker it is
  // only removed.
  MemoryFileSystem mem;
  mem.load(changed);
  mem.load(FileImage{{kJournal, good}});
  RecoveryReport report;
  ASSERT_TRUE(recover_change(mem, kJournal, &report).ok()) << report.message;
  EXPECT_EQ(report.outcome, RecoveryReport::Outcome::rolled_back);
  EXPECT_EQ(mem.image(), start_image());
  std::vector<uint8_t> unmarked = good;
  std::fill(unmarked.begin(), unmarked.begin() + kJournalBodyOffset, 0);
  mem.load(changed);
  mem.load(FileImage{{kJournal, unmarked}});
  ASSERT_TRUE(recover_change(mem, kJournal, &report).ok());
  EXPECT_EQ(report.outcome, RecoveryReport::Outcome::removed);
  EXPECT_EQ(mem.image(), changed);
  ASSERT_TRUE(recover_change(mem, kJournal, &report).ok());
  EXPECT_EQ(report.outcome, RecoveryReport::Outcome::none);
}

TEST(RecoverChange, PlainFileNames) {
  for (const char* name : {"A", "QORPARMS.IDX", "holiday.idx", "~CH00001.TMP", "A-B_C.$$$"})
    EXPECT_TRUE(is_plain_file_name(name)) << name;
  for (const char* name : {"", ".", "..", "A.", ".IDX", "ABCDEFGHI", "A.IDXX", "A/B", "A\\B", "A B", "A.B.C", "A:B"})
    EXPECT_FALSE(is_plain_file_name(name)) << name;
}

}  // namespace
}  // namespace host
