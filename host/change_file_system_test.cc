// The change layer: pass-through, pending writes, byte-for-byte landing,
// every crash point of a run of commits recovered to the last landed one,
// damaged journals refused, nesting, abandon and failures at commit.
#include "host/change_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "host/bios.h"
#include "host/cached_file_system.h"
#include "host/fault_file_system.h"
#include "host/headless.h"
#include "host/memory_file_system.h"
#include "host/posix_file_system.h"

namespace host {
namespace {

constexpr const char* kJournal = "pkg/CHANGE.JNL";
constexpr const char* kSub = "pkg/SUB";
const std::vector<std::string> kSubs = {kSub};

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
                   {"pkg/SUB/M.DAT", pattern(900, 5)},
                   {"other/Z.DAT", pattern(600, 4)}};
}

// The files without the journal.
FileImage files_of(FileImage image) {
  image.erase(kJournal);
  return image;
}

// A change of the package directory that may change its SUB directory too.
void begin(ChangeFileSystem& fs, Durability d, const std::string& base = {}) {
  ASSERT_TRUE(fs.begin_change(base + kJournal, d).ok());
  ASSERT_TRUE(fs.allow_directory(base + kSub).ok());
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
      {"a file in a subdirectory",
       [](FileSystem& fs) {
         put(fs, "pkg/SUB/M.DAT", 800, pattern(300, 24));
         put(fs, "pkg/A.IDX", 0, pattern(10, 25));
       }},
      {"names across directories",
       [](FileSystem& fs) {
         ASSERT_TRUE(fs.rename("pkg/SUB/M.DAT", "pkg/M.DAT").ok());
         make(fs, "pkg/SUB/N.DAT", pattern(40, 26));
         ASSERT_TRUE(fs.remove("pkg/D.DAT").ok());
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
  EXPECT_EQ(names, (std::vector<std::string>{"A.IDX", "B.DTA", "C.DTA", "D2.DAT", "SUB"}));
  EXPECT_EQ(fs.open("pkg/D.DAT", OpenMode::read).error, ENOENT);
  EXPECT_TRUE(mem.image() == before);  // nothing has reached the files

  ASSERT_TRUE(fs.commit_change().ok());
  EXPECT_EQ(contents(mem, "pkg/C.DTA"), (std::vector<uint8_t>{1, 2}));
  // The early number goes on to the landed file.
  uint8_t tail[2];
  ASSERT_EQ(fs.read_at(early, 2048, tail, 2).value, 2);
  EXPECT_EQ(std::memcmp(tail, "XY", 2), 0);
  fs.close(early);
  ASSERT_TRUE(fs.checkpoint(kJournal).ok());
  EXPECT_EQ(mem.image().count(kJournal), 0u);
  EXPECT_EQ(mem.open_file_count(), 0);
}

TEST(ChangeFileSystem, LandsTheBytesThatTheSameCallsWithoutItLeave) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    MemoryFileSystem mem;
    mem.load(start_image());
    ChangeFileSystem fs(&mem);
    begin(fs, Durability::power);
    s.run(fs);
    ASSERT_TRUE(fs.commit_change().ok());
    EXPECT_TRUE(files_of(mem.image()) == run_directly(s));
    // The journal stays for the next change, open, until a checkpoint.
    EXPECT_LE(mem.open_file_count(), 1);
    ASSERT_TRUE(fs.checkpoint_all().ok());
    EXPECT_TRUE(mem.image() == run_directly(s));
    EXPECT_EQ(mem.open_file_count(), 0);
  }
}

// The host's own file system: every scenario lands at power level as it
// does in memory (directory syncs, renames that never replace), and the
// process's default file system is the change layer.
TEST(ChangeFileSystem, LandsOnTheHostFileSystemAsInMemory) {
  EXPECT_EQ(selected_change_file_system(), &default_change_file_system());
  EXPECT_EQ(default_change_file_system().inner(), &default_cached_file_system());
  EXPECT_EQ(default_cached_file_system().inner(), &default_fault_file_system());
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("change_test_" + std::to_string(std::random_device{}()));
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "pkg" / "SUB");
    std::filesystem::create_directories(root / "other");
    FileSystem& host_fs = posix_file_system();
    const std::string base = root.string() + "/";
    for (const auto& [path, bytes] : start_image()) make(host_fs, base + path, bytes);
    ChangeFileSystem fs(&host_fs);
    begin(fs, Durability::power, base);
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
    ASSERT_TRUE(fs.checkpoint_all().ok());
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
    EXPECT_TRUE(files_of(mem.image()) == plain.image());
  }
}

// Files as a crash left them; the directories stand whether files are in
// them or not.
void load_copy(MemoryFileSystem& copy, const FileImage& image) {
  copy.load(image);
  copy.make_directory(kSub);
}

// What recovery leaves on a copy of the files cut after `cut` logged writes.
FileImage recover_cut(const FileImage& before, const std::vector<WriteRecord>& log, size_t cut, bool synced_only,
                      RecoveryReport* report) {
  MemoryFileSystem copy;
  load_copy(copy, replay_writes(before, log, cut, synced_only));
  recover_change(copy, kJournal, kSubs, report);
  return copy.image();
}

// How many log entries it takes until each change record of the journal is
// complete (and, synced_only, synced): a change has landed from there on.
std::vector<size_t> landing_points(const std::vector<WriteRecord>& log, bool synced_only) {
  std::vector<size_t> points;
  size_t pending = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    const WriteRecord& r = log[i];
    if (memory_path_key(r.path) != kJournal) continue;
    if (r.kind == WriteKind::create) pending = 0;
    const bool change = r.kind == WriteKind::write && r.offset >= kJournalHeaderSize && !r.bytes.empty() && r.bytes[0] == 1;
    if (change) {
      if (!synced_only) points.push_back(i + 1);
      else ++pending;
    }
    if (r.kind == WriteKind::sync && synced_only)
      for (; pending > 0; --pending) points.push_back(i + 1);
  }
  return points;
}

// Cuts the log after each of its writes (synced_only: keeping only what was
// synced), recovers every cut as the next start would, and counts the cuts
// that did not leave the files after the last change landed before them
// (states[k]: the files after k changes), each reported; with
// no_journal_left, recovery must also leave no journal.
int wrong_recoveries(const std::vector<FileImage>& states, const std::vector<WriteRecord>& log,
                     const std::vector<size_t>& landed, bool synced_only, bool no_journal_left, int* points) {
  int wrong = 0;
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    RecoveryReport report;
    const FileImage got = recover_cut(states[0], log, cut, synced_only, &report);
    ++*points;
    EXPECT_TRUE(report.outcome != RecoveryReport::Outcome::refused &&
                report.outcome != RecoveryReport::Outcome::failed)
        << "cut " << cut << ": " << report.message;
    if (no_journal_left) {
      EXPECT_EQ(got.count(kJournal), 0u) << "cut " << cut;
    }
    const size_t expected = static_cast<size_t>(std::upper_bound(landed.begin(), landed.end(), cut) - landed.begin());
    if (got != states[expected]) {
      ++wrong;
      ADD_FAILURE() << "cut " << cut << " of " << log.size() << (synced_only ? " synced" : "")
                    << " did not leave the files after change " << expected;
    }
  }
  return wrong;
}

// A crash after any write of a run of commits (and, for power, a power cut
// keeping only what was synced) recovers to exactly the files after the
// last change whose record was complete: before it, the files as before.
TEST(ChangeFileSystem, EveryCrashPointOfACommitRecoversToTheLastLandedChange) {
  int points = 0, wrong = 0;
  for (const Scenario& s : scenarios()) {
    for (Durability d : {Durability::process, Durability::power}) {
      SCOPED_TRACE(std::string(s.name) + (d == Durability::power ? " power" : " process"));
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      // A first change that lands, then the scenario, through one journal.
      std::vector<FileImage> states = {mem.image()};
      fault.log_writes(true);
      begin(fs, d);
      put(fs, "pkg/A.IDX", 100, pattern(30, 40));
      put(fs, "pkg/SUB/M.DAT", 0, pattern(20, 41));
      ASSERT_TRUE(fs.commit_change().ok());
      states.push_back(files_of(mem.image()));
      begin(fs, d);
      s.run(fs);
      ASSERT_TRUE(fs.commit_change().ok());
      states.push_back(files_of(mem.image()));
      const std::vector<WriteRecord> log = fault.write_log();
      for (bool synced_only : {false, true}) {
        if (synced_only && d == Durability::process) continue;
        const std::vector<size_t> landed = landing_points(log, synced_only);
        ASSERT_EQ(landed.size(), 2u);
        wrong += wrong_recoveries(states, log, landed, synced_only, true, &points);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  std::printf("crash points %d, wrong %d\n", points, wrong);
}

// A crash while recovery itself runs is recovered by the next run.
TEST(ChangeFileSystem, ACrashDuringRecoveryIsRecoveredByTheNextRun) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    MemoryFileSystem mem;
    mem.load(start_image());
    FaultFileSystem fault(&mem);
    ChangeFileSystem fs(&fault);
    const FileImage before = mem.image();
    begin(fs, Durability::power);
    s.run(fs);
    fault.log_writes(true);
    ASSERT_TRUE(fs.commit_change().ok());
    const std::vector<WriteRecord> log = fault.write_log();
    const FileImage after = files_of(mem.image());
    int points = 0;
    for (size_t cut = 0; cut <= log.size(); ++cut) {
      const FileImage crashed = replay_writes(before, log, cut, false);
      MemoryFileSystem first;
      load_copy(first, crashed);
      FaultFileSystem first_fault(&first);
      first_fault.log_writes(true);
      recover_change(first_fault, kJournal, kSubs, nullptr);
      const std::vector<WriteRecord> recovery_log = first_fault.write_log();
      for (size_t again = 0; again < recovery_log.size(); ++again) {
        for (bool synced_only : {false, true}) {
          MemoryFileSystem second;
          load_copy(second, replay_writes(crashed, recovery_log, again, synced_only));
          RecoveryReport report;
          recover_change(second, kJournal, kSubs, &report);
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
  EXPECT_TRUE(mem.image() == before);  // the inner commit landed nothing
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
  EXPECT_TRUE(mem.image() == landed);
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
  EXPECT_TRUE(mem.image() == before);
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
  // Directories a change may take in: the journal's own and plain ones inside it.
  for (const char* outside : {"other", "pkg/../other", "/pkg/SUB", "pkg/LONGDIRNAME", "pkg/SUB/.."})
    EXPECT_EQ(fs.allow_directory(outside).error, outside == std::string("pkg/SUB/..") ? 0 : EXDEV) << outside;
  EXPECT_EQ(fs.create("pkg/SUB/N.DAT", false).error, EXDEV);
  ASSERT_TRUE(fs.allow_directory("pkg/SUB/").ok());
  put(fs, "pkg/SUB/M.DAT", 0, {9});
  ASSERT_TRUE(fs.commit_change().ok());
  EXPECT_EQ(fs.allow_directory(kSub).error, EINVAL);  // no change open
  EXPECT_EQ(contents(mem, "pkg/SUB/M.DAT")[0], 9);
  // The journal this layer made and keeps is no obstacle to its next change.
  ASSERT_TRUE(mem.image().count(kJournal));
  ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
  EXPECT_EQ(fs.create("pkg/SUB/N.DAT", false).error, EXDEV);  // allowed for that change only
  ASSERT_TRUE(fs.commit_change().ok());
}

// A full disk (or a failing write) at any write of the commit: every file
// is as before (a failure before the change's record is complete, or
// while writing a change without directory steps, which is put back), or
// as after (a change with steps, carried through).
TEST(ChangeFileSystem, AFailedWriteAtCommitLeavesTheFilesBeforeOrAfter) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    size_t writes = 0;
    FileImage after;
    {
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      begin(fs, Durability::power);
      s.run(fs);
      fault.log_writes(true);
      ASSERT_TRUE(fs.commit_change().ok());
      for (const WriteRecord& r : fault.write_log()) writes += r.kind == WriteKind::write;
      after = files_of(mem.image());
    }
    struct Failure {
      FaultKind kind;
      int error;
    };
    int before_seen = 0, after_seen = 0;
    for (Failure failure : {Failure{FaultKind::write_disk_full, ENOSPC}, Failure{FaultKind::write, EBADF}}) {
      for (uint32_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        MemoryFileSystem mem;
        mem.load(start_image());
        FaultFileSystem fault(&mem);
        ChangeFileSystem fs(&fault);
        const FileImage before = mem.image();
        begin(fs, Durability::power);
        s.run(fs);
        fault.fail_file("", failure.kind, n);
        const FileResult r = fs.commit_change();
        if (r.ok()) {
          ++after_seen;
          EXPECT_TRUE(files_of(mem.image()) == after);
        } else {
          ++before_seen;
          EXPECT_EQ(r.error, failure.error);
          EXPECT_EQ(r.value, 0);
          EXPECT_TRUE(files_of(mem.image()) == before);
          // Nor does the journal left open bring the change back after a crash.
          MemoryFileSystem copy;
          load_copy(copy, mem.image());
          ASSERT_TRUE(recover_change(copy, kJournal, kSubs, nullptr).ok());
          EXPECT_TRUE(copy.image() == before);
        }
        EXPECT_LE(mem.open_file_count(), 1);  // the journal, kept for the next change
      }
    }
    EXPECT_GT(before_seen, 0);
    std::printf("%-28s failed writes: %d before, %d after\n", s.name, before_seen, after_seen);
  }

  // A disk that stays full once the record is in: the journal is left, and
  // its recovery, with room again, brings the files to after the change.
  const Scenario& s = scenarios().back();
  MemoryFileSystem mem;
  mem.load(start_image());
  FaultFileSystem fault(&mem);
  ChangeFileSystem fs(&fault);
  begin(fs, Durability::process);
  s.run(fs);
  fault.fail_file("B.DTA", FaultKind::write_disk_full, 1, true);
  const FileResult r = fs.commit_change();
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(fs.begin_change(kJournal, Durability::process).error, EEXIST);
  fault.clear();
  RecoveryReport report;
  ASSERT_TRUE(fs.recover_change(kJournal, kSubs, &report).ok()) << report.message;
  EXPECT_EQ(report.outcome, RecoveryReport::Outcome::replayed);
  EXPECT_TRUE(mem.image() == run_directly(s));

  // A short write of the record is a full disk too.
  MemoryFileSystem mem2;
  mem2.load(start_image());
  FaultFileSystem fault2(&mem2);
  ChangeFileSystem fs2(&fault2);
  const FileImage before = mem2.image();
  begin(fs2, Durability::process);
  s.run(fs2);
  fault2.shorten_write(2, 30, "CHANGE.JNL");
  EXPECT_EQ(fs2.commit_change().error, ENOSPC);
  EXPECT_TRUE(mem2.image() == before);
}

// A file of a journal changed outside it (a plain write, a change through
// another journal) makes the journal checkpoint first: no replay of it can
// then put older bytes over the newer ones.
TEST(ChangeFileSystem, AFileChangedOutsideItsJournalIsNeverReplayedOver) {
  MemoryFileSystem mem;
  mem.load(start_image());
  FaultFileSystem fault(&mem);
  ChangeFileSystem fs(&fault);
  begin(fs, Durability::power);
  put(fs, "pkg/A.IDX", 0, pattern(10, 50));
  ASSERT_TRUE(fs.commit_change().ok());
  put(fs, "pkg/A.IDX", 0, pattern(10, 51));  // no change open
  ASSERT_TRUE(fs.begin_change("pkg/OTHER.JNL", Durability::power).ok());
  put(fs, "pkg/B.DTA", 0, pattern(10, 52));
  ASSERT_TRUE(fs.commit_change().ok());
  begin(fs, Durability::power);
  put(fs, "pkg/B.DTA", 0, pattern(10, 53));
  ASSERT_TRUE(fs.commit_change().ok());
  // A crash now: both journals recovered, in either order.
  const FileImage crashed = mem.image();
  for (bool other_first : {false, true}) {
    MemoryFileSystem copy;
    copy.load(crashed);
    for (int i = 0; i < 2; ++i) {
      RecoveryReport report;
      ASSERT_TRUE(recover_change(copy, (i == 0) == other_first ? "pkg/OTHER.JNL" : kJournal, kSubs, &report).ok())
          << report.message;
    }
    EXPECT_EQ(slice(contents(copy, "pkg/A.IDX"), 0, 10), pattern(10, 51));
    EXPECT_EQ(slice(contents(copy, "pkg/B.DTA"), 0, 10), pattern(10, 53));
  }
  ASSERT_TRUE(fs.checkpoint_all().ok());
  EXPECT_EQ(mem.image().count(kJournal), 0u);
  EXPECT_EQ(mem.image().count("pkg/OTHER.JNL"), 0u);
}

// The process's own layer writes a change inside one block of one file
// straight (an open's stamp of a pair's header): no journal file comes and
// goes, so the directory stays as it was.  Two blocks, or a file a journal
// holds earlier changes of, go through the journal as before.
TEST(ChangeFileSystem, OneBlockChangesAreWrittenStraightWhenAsked) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  fs.set_direct_block_writes(true);
  // The file stays open across the changes, as a pair's files do.
  const FileResult opened = fs.open("pkg/A.IDX", OpenMode::read_write);
  ASSERT_TRUE(opened.ok());
  const int32_t a = static_cast<int32_t>(opened.value);
  auto change = [&](uint64_t offset, std::vector<uint8_t> bytes) {
    ASSERT_TRUE(fs.begin_change(kJournal, Durability::power).ok());
    ASSERT_TRUE(fs.write_at(a, static_cast<int64_t>(offset), bytes.data(), static_cast<uint32_t>(bytes.size())).ok());
    ASSERT_TRUE(fs.commit_change().ok());
  };
  change(1024, {1, 2, 3});
  EXPECT_EQ(mem.image().count(kJournal), 0u);  // one block: no journal
  EXPECT_EQ(slice(contents(mem, "pkg/A.IDX"), 1024, 1027), (std::vector<uint8_t>{1, 2, 3}));
  change(511, {7, 8});
  EXPECT_EQ(mem.image().count(kJournal), 1u);  // across two blocks: journaled
  const size_t journal_size = mem.image()[kJournal].size();
  change(600, {9});  // A.IDX has a change in the journal: this one goes there too
  EXPECT_GT(mem.image()[kJournal].size(), journal_size);
  EXPECT_EQ(contents(mem, "pkg/A.IDX")[600], 9);
  ASSERT_TRUE(fs.close(a).ok());
  ASSERT_TRUE(fs.checkpoint_all().ok());
  EXPECT_EQ(mem.image().count(kJournal), 0u);
  EXPECT_EQ(slice(contents(mem, "pkg/A.IDX"), 511, 513), (std::vector<uint8_t>{7, 8}));
}

// A journal that outgrows its limit starts again from its start: it stays
// the same size, and a crash recovers the last change whatever came before.
TEST(ChangeFileSystem, ALongRunOfChangesReusesTheJournal) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  const std::vector<uint8_t> page = pattern(512, 60);
  size_t largest = 0;
  for (uint32_t i = 0; i < 3000; ++i) {
    ASSERT_TRUE(fs.begin_change(kJournal, Durability::process).ok());
    put(fs, "pkg/A.IDX", (i % 4) * 512, pattern(512, static_cast<uint8_t>(i)));
    ASSERT_TRUE(fs.commit_change().ok());
    largest = std::max(largest, mem.image()[kJournal].size());
  }
  EXPECT_LT(largest, kJournalCheckpointSize + 1024);
  const FileImage crashed = mem.image();
  MemoryFileSystem copy;
  copy.load(crashed);
  std::vector<uint8_t> a = contents(copy, "pkg/A.IDX");
  std::fill(a.begin(), a.end(), 0);  // the files lost, the journal kept
  copy.load(FileImage{{"pkg/A.IDX", a}});
  RecoveryReport report;
  ASSERT_TRUE(recover_change(copy, kJournal, &report).ok()) << report.message;
  EXPECT_EQ(slice(contents(copy, "pkg/A.IDX"), 1536, 2048), pattern(512, static_cast<uint8_t>(2999)));
  EXPECT_EQ(copy.image().count(kJournal), 0u);
}

// ---- Landed changes held back until a checkpoint (deferred writes) ----

// Files of the image other than journals.
FileImage without_journals(FileImage image) {
  for (auto it = image.begin(); it != image.end();)
    it = it->first.size() > 4 && it->first.compare(it->first.size() - 4, 4, ".JNL") == 0 ? image.erase(it) : std::next(it);
  return image;
}

// Random writes, truncates and reads on three files in a run of changes,
// with reads between them and inside them, compared call by call with the
// same calls made straight: what a change landed reads back before any of
// it reaches the files, and the checkpoint writes exactly it.
TEST(ChangeFileSystem, HeldChangesReadAsLandedAndReachTheFilesAtACheckpoint) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    MemoryFileSystem mem, plain;
    mem.load(start_image());
    plain.load(start_image());
    ChangeFileSystem fs(&mem);
    fs.set_deferred_writes(true);
    const char* paths[] = {"pkg/A.IDX", "pkg/B.DTA", "pkg/SUB/M.DAT"};
    int32_t ours[3], theirs[3];
    for (int i = 0; i < 3; ++i) {
      ours[i] = static_cast<int32_t>(fs.open(paths[i], OpenMode::read_write).value);
      theirs[i] = static_cast<int32_t>(plain.open(paths[i], OpenMode::read_write).value);
    }
    // The same files open under numbers of the layer's own, taken in a change.
    int32_t own[3];
    begin(fs, Durability::process);
    for (int i = 0; i < 3; ++i) own[i] = static_cast<int32_t>(fs.open(paths[i], OpenMode::read).value);
    ASSERT_TRUE(fs.commit_change().ok());
    auto compare_reads = [&](int i, uint32_t offset, uint32_t length) {
      std::vector<uint8_t> a(length, 0xEE), b(length, 0xEE);
      const int64_t read = plain.read_at(theirs[i], offset, b.data(), length).value;
      ASSERT_EQ(fs.read_at(ours[i], offset, a.data(), length).value, read);
      ASSERT_EQ(a, b);
      // A positioned read through either number sees the same bytes, the
      // held ones included, as the held files come and go.
      for (int32_t file : {ours[i], own[i]}) {
        std::vector<uint8_t> c(length, 0xEE);
        ASSERT_EQ(fs.positioned_read(file, offset, c.data(), length).value, read);
        ASSERT_EQ(c, b);
      }
      ASSERT_EQ(fs.size(ours[i]).value, plain.size(theirs[i]).value);
      FileInfo mine, wanted;
      ASSERT_TRUE(fs.stat(paths[i], &mine).ok());
      ASSERT_TRUE(plain.stat(paths[i], &wanted).ok());
      ASSERT_EQ(mine.size, wanted.size);
    };
    for (int change = 0; change < 12; ++change) {
      begin(fs, Durability::process);
      const int ops = 1 + static_cast<int>(rng() % 25);
      for (int op = 0; op < ops; ++op) {
        const int i = static_cast<int>(rng() % 3);
        const uint32_t offset = rng() % 4000, length = 1 + rng() % 1200;
        switch (rng() % 4) {
          case 0:
          case 1: {
            const std::vector<uint8_t> bytes = pattern(length, static_cast<uint8_t>(op + change));
            ASSERT_EQ(fs.write_at(ours[i], offset, bytes.data(), length).value,
                      plain.write_at(theirs[i], offset, bytes.data(), length).value);
            break;
          }
          case 2:
            ASSERT_TRUE(fs.truncate(ours[i], offset).ok());
            ASSERT_TRUE(plain.truncate(theirs[i], offset).ok());
            break;
          default:
            compare_reads(i, offset, length);
        }
      }
      ASSERT_TRUE(fs.commit_change().ok());
      EXPECT_TRUE(without_journals(mem.image()) == start_image()) << "change " << change;
      for (int i = 0; i < 3; ++i) {
        compare_reads(i, 0, 5000);
        compare_reads(i, rng() % 4000, 1 + rng() % 1200);
        EXPECT_EQ(contents(fs, paths[i]), contents(plain, paths[i]));  // through a number of its own
      }
    }
    ASSERT_TRUE(fs.checkpoint_all().ok());
    for (int i = 0; i < 3; ++i) {
      fs.close(ours[i]);
      fs.close(own[i]);
      plain.close(theirs[i]);
    }
    EXPECT_TRUE(mem.image() == plain.image());
    EXPECT_EQ(mem.open_file_count(), 0);
  }
}

// A file read while another one's landed bytes were held, and held itself
// after that, reads its held bytes through every number it is open under.
TEST(ChangeFileSystem, AFileHeldAfterItWasReadReadsItsHeldBytes) {
  MemoryFileSystem mem;
  mem.load(start_image());
  ChangeFileSystem fs(&mem);
  fs.set_deferred_writes(true);
  const int32_t a = static_cast<int32_t>(fs.open("pkg/A.IDX", OpenMode::read_write).value);
  const int32_t b = static_cast<int32_t>(fs.open("pkg/B.DTA", OpenMode::read_write).value);
  begin(fs, Durability::process);
  const int32_t own = static_cast<int32_t>(fs.open("pkg/B.DTA", OpenMode::read).value);
  ASSERT_TRUE(fs.commit_change().ok());
  auto reads_as = [&](const std::vector<uint8_t>& wanted) {
    for (int32_t file : {b, own}) {
      std::vector<uint8_t> got(64, 0xEE);
      ASSERT_EQ(fs.positioned_read(file, 10, got.data(), 64).value, 64);
      EXPECT_EQ(got, slice(wanted, 10, 74)) << "file " << file;
    }
  };
  const std::vector<uint8_t> before = pattern(1536, 2), x = pattern(200, 11);
  begin(fs, Durability::process);
  ASSERT_TRUE(fs.write_at(a, 0, pattern(100, 9).data(), 100).ok());
  ASSERT_TRUE(fs.commit_change().ok());
  reads_as(before);
  begin(fs, Durability::process);
  ASSERT_TRUE(fs.write_at(b, 0, x.data(), 200).ok());
  ASSERT_TRUE(fs.commit_change().ok());
  ASSERT_EQ(slice(contents(mem, "pkg/B.DTA"), 0, 200), slice(before, 0, 200));  // held, not written yet
  reads_as(x);
  ASSERT_TRUE(fs.checkpoint_all().ok());
  ASSERT_EQ(slice(contents(mem, "pkg/B.DTA"), 0, 200), x);
  reads_as(x);
  for (int32_t file : {a, b, own}) fs.close(file);
}

// A run of held changes: two files, one in a subdirectory, cuts and growth
// over earlier held pages, a change with directory steps in the middle.
const std::vector<Scenario>& held_run() {
  static const std::vector<Scenario> list = {
      {"two files",
       [](FileSystem& fs) {
         put(fs, "pkg/A.IDX", 100, pattern(30, 40));
         put(fs, "pkg/SUB/M.DAT", 0, pattern(20, 41));
       }},
      {"cut and grow",
       [](FileSystem& fs) {
         cut_to(fs, "pkg/A.IDX", 700);
         put(fs, "pkg/A.IDX", 690, pattern(20, 42));
         put(fs, "pkg/B.DTA", 3000, pattern(600, 43));
       }},
      {"over held pages",
       [](FileSystem& fs) {
         put(fs, "pkg/A.IDX", 0, pattern(1100, 44));
         cut_to(fs, "pkg/B.DTA", 3100);
       }},
      {"directory steps",
       [](FileSystem& fs) {
         ASSERT_TRUE(fs.rename("pkg/D.DAT", "pkg/D2.DAT").ok());
         put(fs, "pkg/A.IDX", 1500, pattern(10, 45));
       }},
      {"after the steps", [](FileSystem& fs) { put(fs, "pkg/SUB/M.DAT", 890, pattern(200, 46)); }},
  };
  return list;
}

// The files after each change of the held run, made straight.
std::vector<FileImage> held_run_states() {
  MemoryFileSystem plain;
  plain.load(start_image());
  plain.make_directory(kSub);
  std::vector<FileImage> states = {plain.image()};
  for (const Scenario& s : held_run()) {
    s.run(plain);
    states.push_back(plain.image());
  }
  return states;
}

// Runs the held run through the layer and checkpoints.
void run_held(ChangeFileSystem& fs, Durability d) {
  for (const Scenario& s : held_run()) {
    begin(fs, d);
    s.run(fs);
    ASSERT_TRUE(fs.commit_change().ok()) << s.name;
  }
  ASSERT_TRUE(fs.checkpoint_all().ok());
}

// A crash after any write of the held run and its checkpoints (for power
// also a power cut keeping only what was synced) recovers to the files
// after the last change whose record was complete: held bytes never
// written are carried out by the recovery, and a journal is emptied only
// once the files hold (at power: have synced) everything it carries.
TEST(ChangeFileSystem, EveryCrashPointOfHeldChangesRecoversToTheLastLandedChange) {
  const std::vector<FileImage> states = held_run_states();
  int points = 0, wrong = 0;
  for (Durability d : {Durability::process, Durability::power}) {
    SCOPED_TRACE(d == Durability::power ? "power" : "process");
    MemoryFileSystem mem;
    mem.load(start_image());
    mem.make_directory(kSub);
    FaultFileSystem fault(&mem);
    ChangeFileSystem fs(&fault);
    fs.set_deferred_writes(true);
    fault.log_writes(true);
    run_held(fs, d);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<WriteRecord> log = fault.write_log();
    EXPECT_TRUE(mem.image() == states.back());
    for (bool synced_only : {false, true}) {
      if (synced_only && d == Durability::process) continue;
      const std::vector<size_t> landed = landing_points(log, synced_only);
      ASSERT_EQ(landed.size(), held_run().size());
      wrong += wrong_recoveries(states, log, landed, synced_only, false, &points);
    }
  }
  EXPECT_EQ(wrong, 0);
  std::printf("crash points %d, wrong %d\n", points, wrong);
}

// A full disk at any write of a checkpoint: the checkpoint fails, reads go
// on seeing every landed change, the journal still carries them all for a
// crash, and the next checkpoint, with room again, writes them.
TEST(ChangeFileSystem, AFullDiskAtACheckpointKeepsTheHeldChanges) {
  std::vector<Scenario> run(held_run().begin(), held_run().begin() + 3);  // no steps: all held
  MemoryFileSystem plain;
  plain.load(start_image());
  for (const Scenario& s : run) s.run(plain);
  const FileImage after = plain.image();
  for (Durability d : {Durability::process, Durability::power}) {
    size_t writes = 0;
    {
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      fs.set_deferred_writes(true);
      for (const Scenario& s : run) {
        begin(fs, d);
        s.run(fs);
        ASSERT_TRUE(fs.commit_change().ok());
      }
      fault.log_writes(true);
      ASSERT_TRUE(fs.checkpoint_all().ok());
      for (const WriteRecord& r : fault.write_log()) writes += r.kind == WriteKind::write;
    }
    ASSERT_GE(writes, 3u);  // one per file at least
    for (uint32_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::to_string(n) + (d == Durability::power ? " power" : " process"));
      MemoryFileSystem mem;
      mem.load(start_image());
      FaultFileSystem fault(&mem);
      ChangeFileSystem fs(&fault);
      fs.set_deferred_writes(true);
      for (const Scenario& s : run) {
        begin(fs, d);
        s.run(fs);
        ASSERT_TRUE(fs.commit_change().ok());
      }
      fault.fail_file("", FaultKind::write_disk_full, n);
      const FileResult r = fs.checkpoint_all();
      if (r.ok()) {
        // The failed write was the journal's last, after every file was
        // written: only its emptying fell short, and nothing is left to do.
        EXPECT_TRUE(without_journals(mem.image()) == after);
        continue;
      }
      EXPECT_EQ(r.error, ENOSPC);
      for (const auto& [path, bytes] : after) EXPECT_EQ(contents(fs, path), bytes) << path;
      ASSERT_EQ(mem.image().count(kJournal), 1u);
      MemoryFileSystem copy;
      load_copy(copy, mem.image());
      RecoveryReport report;
      ASSERT_TRUE(recover_change(copy, kJournal, kSubs, &report).ok()) << report.message;
      EXPECT_TRUE(copy.image() == after);
      // The next change goes on in the same journal; then a checkpoint.
      begin(fs, d);
      ASSERT_TRUE(fs.commit_change().ok());
      ASSERT_TRUE(fs.checkpoint_all().ok());
      EXPECT_TRUE(mem.image() == after);
    }
  }
}

// At power the process's own journal grows ahead by zeros: the next
// records overwrite its space without changing its size.  Zeros that do
// not get written cost nothing; a record cut short is a full disk.
TEST(ChangeFileSystem, AHeldJournalAtPowerGrowsAhead) {
  for (uint32_t short_by : {0u, 1u, 2u}) {  // the grown write whole; the record only; less
    SCOPED_TRACE(short_by);
    MemoryFileSystem mem;
    mem.load(start_image());
    FaultFileSystem fault(&mem);
    ChangeFileSystem fs(&fault);
    fs.set_deferred_writes(true);
    begin(fs, Durability::power);
    put(fs, "pkg/A.IDX", 0, pattern(600, 80));
    const FileImage before = mem.image();
    uint32_t record = 0;
    if (short_by > 0) {
      // The record's size: the same change encoded as the layer will.
      JournalChange c;
      c.durability = Durability::power;
      std::vector<uint8_t> bytes = pattern(2048, 1);
      std::copy_n(pattern(600, 80).begin(), 600, bytes.begin());
      c.files.push_back(JournalFile{"A.IDX", 2048, 2048, {JournalRange{0, slice(bytes, 0, 1024)}}});
      record = static_cast<uint32_t>(encode_journal_change(c, 1, 1).size());
      fault.shorten_write(2, short_by == 1 ? record : record - 1, "CHANGE.JNL");  // after its header
    }
    const FileResult r = fs.commit_change();
    if (short_by == 2) {
      EXPECT_EQ(r.error, ENOSPC);
      EXPECT_TRUE(files_of(mem.image()) == files_of(before));
      continue;
    }
    ASSERT_TRUE(r.ok());
    const size_t grown = mem.image()[kJournal].size();
    EXPECT_EQ(grown, short_by == 0 ? kJournalGrowth : kJournalHeaderSize + record);
    for (int i = 0; i < 3; ++i) {
      begin(fs, Durability::power);
      put(fs, "pkg/A.IDX", 512 * i, pattern(600, static_cast<uint8_t>(81 + i)));
      ASSERT_TRUE(fs.commit_change().ok());
    }
    EXPECT_EQ(mem.image()[kJournal].size(), kJournalGrowth);
    MemoryFileSystem copy;
    load_copy(copy, mem.image());
    RecoveryReport report;
    ASSERT_TRUE(recover_change(copy, kJournal, kSubs, &report).ok()) << report.message;
    EXPECT_EQ(report.changes_replayed, 4);
    ASSERT_TRUE(fs.checkpoint_all().ok());
    EXPECT_TRUE(mem.image() == copy.image());
  }
}

// Whatever lets another layer or program see the files, or changes them
// other than through the journal, writes the held bytes first; what comes
// after reads and lands as the same calls without the layer leave.
TEST(ChangeFileSystem, HeldBytesReachTheFilesBeforeAnythingElseSeesThem) {
  struct Trigger {
    const char* name;
    std::function<void(FileSystem&)> run;           // the same on the layer and straight
    std::function<void(ChangeFileSystem&)> layer;  // or only on the layer
  };
  const std::vector<Trigger> triggers = {
      {"a write outside a change", [](FileSystem& fs) { put(fs, "pkg/A.IDX", 0, pattern(10, 70)); }, nullptr},
      {"a rename outside a change", [](FileSystem& fs) { ASSERT_TRUE(fs.rename("pkg/B.DTA", "pkg/B2.DTA").ok()); },
       nullptr},
      {"a change of the file through another journal",
       [](FileSystem& fs) {
         auto* layer = dynamic_cast<ChangeFileSystem*>(&fs);
         if (layer != nullptr) {
           ASSERT_TRUE(layer->begin_change("pkg/OTHER.JNL", Durability::power).ok());
         }
         put(fs, "pkg/B.DTA", 5, pattern(10, 71));
         if (layer != nullptr) {
           ASSERT_TRUE(layer->commit_change().ok());
         }
       },
       nullptr},
      {"a change with directory steps",
       [](FileSystem& fs) {
         auto* layer = dynamic_cast<ChangeFileSystem*>(&fs);
         if (layer != nullptr) begin(*layer, Durability::power);
         ASSERT_TRUE(fs.rename("pkg/D.DAT", "pkg/D2.DAT").ok());
         if (layer != nullptr) {
           ASSERT_TRUE(layer->commit_change().ok());
         }
       },
       nullptr},
      {"a lock", nullptr,
       [](ChangeFileSystem& fs) {
         const int32_t z = static_cast<int32_t>(fs.open("other/Z.DAT", OpenMode::read_write).value);
         ASSERT_TRUE(fs.lock(z, LockKind::exclusive).ok());
         fs.close(z);
       }},
      {"deferred writes turned off", nullptr, [](ChangeFileSystem& fs) { fs.set_deferred_writes(false); }},
      {"the program asks after a key", nullptr,
       [](ChangeFileSystem& fs) {
         start_headless();
         set_file_system(&fs);
         EXPECT_FALSE(bios_key_waiting(nullptr));
         set_file_system(nullptr);
       }},
      {"write_held inside a change", nullptr,
       [](ChangeFileSystem& fs) {
         begin(fs, Durability::power);
         ASSERT_TRUE(fs.write_held().ok());
         put(fs, "pkg/A.IDX", 1000, pattern(10, 75));
         ASSERT_TRUE(fs.abandon_change().ok());
       }},
      {"a checkpoint", nullptr, [](ChangeFileSystem& fs) { ASSERT_TRUE(fs.checkpoint(kJournal).ok()); }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    MemoryFileSystem mem, plain;
    mem.load(start_image());
    plain.load(start_image());
    ChangeFileSystem fs(&mem);
    fs.set_deferred_writes(true);
    begin(fs, Durability::power);
    for (FileSystem* f : {static_cast<FileSystem*>(&fs), static_cast<FileSystem*>(&plain)}) {
      put(*f, "pkg/A.IDX", 500, pattern(600, 72));
      put(*f, "pkg/B.DTA", 1500, pattern(100, 73));
      put(*f, "pkg/SUB/M.DAT", 0, pattern(10, 74));
    }
    ASSERT_TRUE(fs.commit_change().ok());
    ASSERT_TRUE(without_journals(mem.image()) == start_image());
    const FileImage landed = plain.image();
    if (t.run) {
      t.run(fs);
      t.run(plain);
    } else {
      t.layer(fs);
    }
    ASSERT_FALSE(HasFatalFailure());
    // The held bytes are in the files, whatever the trigger left held.
    FileImage files = without_journals(mem.image());
    EXPECT_TRUE(files == plain.image() || files == landed);
    for (const auto& [path, bytes] : plain.image()) EXPECT_EQ(contents(fs, path), bytes) << path;
    ASSERT_TRUE(fs.checkpoint_all().ok());
    EXPECT_TRUE(mem.image() == plain.image());
  }
}

// ---- Journals as they are found ----

constexpr uint32_t kGeneration = 0x1234;

// One page of A.IDX and one of SUB/M.DAT written anew, as a change record.
JournalChange one_page_change() {
  JournalChange c;
  c.files.push_back(JournalFile{"A.IDX", 2048, 2048, {JournalRange{512, std::vector<uint8_t>(512, 0xAA)}}});
  c.files.push_back(JournalFile{"SUB/M.DAT", 900, 900, {JournalRange{0, std::vector<uint8_t>(100, 0xBB)}}});
  return c;
}

std::vector<uint8_t> journal_of(const std::vector<std::vector<uint8_t>>& records, uint32_t generation = kGeneration) {
  std::vector<uint8_t> out = encode_journal_header(generation);
  for (const std::vector<uint8_t>& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<uint8_t> change_record(const JournalChange& c, uint32_t sequence = 1, uint32_t generation = kGeneration) {
  return encode_journal_change(c, generation, sequence);
}

const std::vector<uint8_t>& good_header() {
  static const std::vector<uint8_t> header = encode_journal_header(kGeneration);
  return header;
}

FileImage one_page_changed() {
  FileImage changed = start_image();
  std::fill(changed["pkg/A.IDX"].begin() + 512, changed["pkg/A.IDX"].begin() + 1024, 0xAA);
  std::fill(changed["pkg/SUB/M.DAT"].begin(), changed["pkg/SUB/M.DAT"].begin() + 100, 0xBB);
  return changed;
}

// The record checksum is the common CRC-32: its check value, and the same
// as one byte at a time for every length and alignment.
TEST(RecoverChange, ChecksumIsTheCommonCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(journal_crc32(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCBF43926u);
  const std::vector<uint8_t> bytes = pattern(100, 77);
  for (size_t from = 0; from < 9; ++from)
    for (size_t n = 0; from + n <= bytes.size(); ++n) {
      uint32_t c = 0xFFFFFFFFu;
      for (size_t i = from; i < from + n; ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      ASSERT_EQ(journal_crc32(std::span(bytes).subspan(from, n)), c ^ 0xFFFFFFFFu) << from << " " << n;
    }
}

TEST(RecoverChange, ReplaysTheCompleteRecordsOfTheGenerationOnly) {
  JournalChange second;
  second.files.push_back(JournalFile{"D.DAT", 300, 400, {JournalRange{350, std::vector<uint8_t>(50, 0xCC)}}});
  FileImage both = one_page_changed();
  both["pkg/D.DAT"].resize(300);
  both["pkg/D.DAT"].resize(400, 0);
  std::fill(both["pkg/D.DAT"].begin() + 350, both["pkg/D.DAT"].end(), 0xCC);
  std::vector<uint8_t> cut_off = change_record(second, 2);
  cut_off.resize(cut_off.size() - 1);

  struct Case {
    const char* what;
    std::vector<uint8_t> journal;
    RecoveryReport::Outcome outcome;
    FileImage files;
  };
  const Case cases[] = {
      {"one change", journal_of({change_record(one_page_change())}), RecoveryReport::Outcome::replayed,
       one_page_changed()},
      {"two changes", journal_of({change_record(one_page_change()), change_record(second, 2)}),
       RecoveryReport::Outcome::replayed, both},
      {"the last cut short", journal_of({change_record(one_page_change()), cut_off}), RecoveryReport::Outcome::replayed,
       one_page_changed()},
      {"the last of an older generation",
       journal_of({change_record(one_page_change()), change_record(second, 2, kGeneration - 1)}),
       RecoveryReport::Outcome::replayed, one_page_changed()},
      {"only older records", journal_of({change_record(one_page_change(), 1, 7)}), RecoveryReport::Outcome::removed,
       start_image()},
      {"only the header", journal_of({}), RecoveryReport::Outcome::removed, start_image()},
      {"no header yet", std::vector<uint8_t>(kJournalHeaderSize, 0), RecoveryReport::Outcome::removed, start_image()},
      {"a header cut off", std::vector<uint8_t>(good_header().begin(), good_header().begin() + 20),
       RecoveryReport::Outcome::removed, start_image()},
      {"empty", {}, RecoveryReport::Outcome::removed, start_image()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem mem;
    mem.load(start_image());
    mem.load(FileImage{{kJournal, c.journal}});
    RecoveryReport report;
    ASSERT_TRUE(recover_change(mem, kJournal, kSubs, &report).ok()) << report.message;
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_TRUE(mem.image() == c.files);
    // Replaying on files that already hold the change is harmless.
    mem.load(FileImage{{kJournal, c.journal}});
    ASSERT_TRUE(recover_change(mem, kJournal, kSubs, &report).ok()) << report.message;
    EXPECT_TRUE(mem.image() == c.files);
    ASSERT_TRUE(recover_change(mem, kJournal, kSubs, &report).ok());
    EXPECT_EQ(report.outcome, RecoveryReport::Outcome::none);
  }
}

TEST(RecoverChange, RefusesADamagedJournalAndChangesNothing) {
  const std::vector<uint8_t> good = change_record(one_page_change());
  auto with = [](auto&& edit) {
    JournalChange c = one_page_change();
    edit(c);
    return journal_of({change_record(c)});
  };
  auto poked = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> j = journal_of({good, change_record(one_page_change(), 2)});
    j[at] = value;
    return j;
  };
  auto step = [](JournalStepKind kind, std::string from, std::string to) {
    return [=](JournalChange& c) { c.steps.push_back(JournalStep{kind, from, to}); };
  };
  std::vector<uint8_t> progress_alone = journal_of({encode_journal_progress(kGeneration, 1, 0)});
  std::vector<uint8_t> unknown_kind = journal_of({good});
  unknown_kind[kJournalHeaderSize] = 9;
  {
    const size_t length = good.size();
    const uint32_t crc = journal_crc32(std::span(unknown_kind).subspan(kJournalHeaderSize, length - 8));
    for (int i = 0; i < 4; ++i) unknown_kind[kJournalHeaderSize + length - 8 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> journal;
  };
  const Case cases[] = {
      {"a byte of a record before the last", poked(kJournalHeaderSize + 40, 0x55)},
      {"header checksum", poked(24, 0)},
      {"magic", poked(0, 'X')},
      {"version", [&] { auto j = journal_of({good}); j[8] = 1; return j; }()},
      {"name with ..", with([](JournalChange& c) { c.files[0].name = "../A.IDX"; })},
      {"absolute name", with([](JournalChange& c) { c.files[0].name = "/etc/A.IDX"; })},
      {"a directory not allowed", with([](JournalChange& c) { c.files[0].name = "OTHER/A.IDX"; })},
      {"name too long", with([](JournalChange& c) { c.files[0].name = "ABCDEFGHI.IDX"; })},
      {"names the journal itself", with([](JournalChange& c) { c.files[0].name = "change.jnl"; })},
      {"name twice", with([](JournalChange& c) { c.files.push_back(c.files[0]); })},
      {"range past the size", with([](JournalChange& c) { c.files[0].size = 600; })},
      {"ranges overlapping", with([](JournalChange& c) { c.files[0].ranges.push_back(JournalRange{1000, {1, 2}}); })},
      {"empty range", with([](JournalChange& c) { c.files[0].ranges.push_back(JournalRange{1500, {}}); })},
      {"step out of the directories", with(step(JournalStepKind::rename, "A.IDX", "../X"))},
      {"step to a directory not allowed", with(step(JournalStepKind::rename, "A.IDX", "OTHER/X"))},
      {"create with a source", with(step(JournalStepKind::create, "A.IDX", "B.IDX"))},
      {"remove with a target", with(step(JournalStepKind::remove, "A.IDX", "B.IDX"))},
      {"out of order", journal_of({good, change_record(one_page_change(), 3)})},
      {"progress of no change", progress_alone},
      {"progress past the steps", journal_of({good, encode_journal_progress(kGeneration, 1, 1)})},
      {"unknown record kind", unknown_kind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem mem;
    mem.load(start_image());
    mem.load(FileImage{{kJournal, c.journal}});
    const FileImage damaged = mem.image();
    RecoveryReport report;
    EXPECT_FALSE(recover_change(mem, kJournal, kSubs, &report).ok());
    EXPECT_EQ(report.outcome, RecoveryReport::Outcome::refused);
    EXPECT_NE(report.message.find("CHANGE.JNL"), std::string::npos);
    EXPECT_TRUE(mem.image() == damaged);
  }
  // Without SUB among the directories allowed, the good journal is refused too.
  MemoryFileSystem mem;
  mem.load(start_image());
  mem.load(FileImage{{kJournal, journal_of({good})}});
  RecoveryReport report;
  EXPECT_FALSE(recover_change(mem, kJournal, &report).ok());
  EXPECT_EQ(report.outcome, RecoveryReport::Outcome::refused);
}

TEST(RecoverChange, NamesAndDirectories) {
  for (const char* name : {"A", "QORPARMS.IDX", "holiday.idx", "~CH00001.TMP", "A-B_C.$$$"})
    EXPECT_TRUE(is_plain_file_name(name)) << name;
  for (const char* name : {"", ".", "..", "A.", ".IDX", "ABCDEFGHI", "A.IDXX", "A/B", "A\\B", "A B", "A.B.C", "A:B"})
    EXPECT_FALSE(is_plain_file_name(name)) << name;
  for (const char* path : {"A.IDX", "MARKET/A.IDX", "D1/D2/X"}) EXPECT_TRUE(is_plain_relative_path(path)) << path;
  for (const char* path : {"", "/A", "A/", "../A", "A//B", "./A", "A/../B"})
    EXPECT_FALSE(is_plain_relative_path(path)) << path;
  struct Case {
    const char* base;
    const char* directory;
    bool inside;
    const char* relative;
  };
  const Case cases[] = {{"pkg", "pkg", true, ""},           {"pkg", "pkg/MARKET", true, "MARKET"},
                        {"pkg", "pkg/./A/", true, "A"},      {"pkg", "pkg/../x", false, ""},
                        {"pkg", "pkgX/A", false, ""},        {"", "MARKET", true, "MARKET"},
                        {"", "/abs", false, ""},             {"", "../up", false, ""},
                        {"/p/k", "/p/k/T/U", true, "T/U"},   {"/p/k", "/p", false, ""}};
  for (const Case& c : cases) {
    std::string relative = "?";
    EXPECT_EQ(relative_directory(c.base, c.directory, &relative), c.inside) << c.base << " " << c.directory;
    if (c.inside) {
      EXPECT_EQ(relative, c.relative) << c.base << " " << c.directory;
    }
  }
}

}  // namespace
}  // namespace host
