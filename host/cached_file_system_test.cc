// The block and open-file cache: long random runs give every result and
// every byte that the same calls give without it (blocks let go under a
// tiny budget, one file open twice, renames and removes in between), the
// writes reach the file below at the moment they are made, parked files
// are reused and let go when they must, and the package lock turns the
// process's cache on and off.
#include "host/cached_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/fault_file_system.h"
#include "host/faults.h"
#include "host/memory_file_system.h"

namespace host {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  return v;
}

int32_t number(const FileResult& r) { return static_cast<int32_t>(r.value); }

// The same calls on two stacks: memory under a fault layer that logs, once
// with the cache (on, with a small budget) between and once without.
struct TwoStacks {
  explicit TwoStacks(uint32_t most_blocks) : cached(&cached_faults, most_blocks) { cached.set_enabled(true); }
  MemoryFileSystem cached_memory, plain_memory;
  FaultFileSystem cached_faults{&cached_memory}, plain_faults{&plain_memory};
  CachedFileSystem cached;
};

void expect_same(const FileResult& a, const FileResult& b, const std::string& what) {
  EXPECT_EQ(a.error, b.error) << what;
  if (a.ok() && b.ok()) {
    EXPECT_EQ(a.value, b.value) << what;
  }
}

TEST(CachedFileSystem, RandomRunsGiveTheResultsAndBytesOfTheFilesBelow) {
  const char* const names[] = {"d/A.IDX", "d/A.DAT", "d/b.dat", "d/C.TMP"};
  for (uint32_t most_blocks : {3u, 40u}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << most_blocks << " blocks");
      TwoStacks s(most_blocks);
      const FileImage start{{"d/A.IDX", pattern(3000, 1)}, {"d/A.DAT", pattern(1024, 2)}, {"d/b.dat", {}}};
      s.cached_memory.load(start);
      s.plain_memory.load(start);
      s.cached_faults.log_writes(true);
      s.plain_faults.log_writes(true);
      std::mt19937 rng(seed);
      struct Both {
        int32_t cached, plain;
        std::string name;
      };
      std::vector<Both> open;
      std::vector<uint8_t> a(9000), b(9000), data(9000);
      for (int step = 0; step < 4000 && !testing::Test::HasFailure(); ++step) {
        const std::string name = names[rng() % 4];
        const std::string what = "step " + std::to_string(step);
        const uint32_t op = rng() % 100;
        if (op < 12 || open.empty()) {
          const OpenMode mode = static_cast<OpenMode>(rng() % 3);
          FileResult x = s.cached.open(name, mode), y = s.plain_faults.open(name, mode);
          EXPECT_EQ(x.error, y.error) << what;
          if (x.ok() && y.ok()) open.push_back({number(x), number(y), name});
          continue;
        }
        if (op < 14) {
          const bool exclusive = rng() % 2 == 0;
          FileResult x = s.cached.create(name, exclusive), y = s.plain_faults.create(name, exclusive);
          EXPECT_EQ(x.error, y.error) << what;
          if (x.ok() && y.ok()) open.push_back({number(x), number(y), name});
          continue;
        }
        const size_t pick = rng() % open.size();
        const Both f = open[pick];
        // Offsets across block edges and past the end; counts up to a few blocks.
        const int64_t offset = rng() % 5 == 0 ? rng() % 6000 : (rng() % 12) * 512 + (rng() % 3 == 0 ? rng() % 512 : 0);
        const uint32_t count = rng() % 4 == 0 ? rng() % 2100 : 512;
        if (op < 50) {
          FileResult x = s.cached.read_at(f.cached, offset, a.data(), count);
          FileResult y = s.plain_faults.read_at(f.plain, offset, b.data(), count);
          expect_same(x, y, what + " read");
          if (x.ok() && y.ok() && x.value == y.value) {
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + x.value, b.begin())) << what << " read bytes";
          }
        } else if (op < 75) {
          for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(rng());
          expect_same(s.cached.write_at(f.cached, offset, data.data(), count),
                      s.plain_faults.write_at(f.plain, offset, data.data(), count), what + " write");
        } else if (op < 79) {
          const uint64_t size = rng() % 4000;
          expect_same(s.cached.truncate(f.cached, size), s.plain_faults.truncate(f.plain, size), what + " truncate");
        } else if (op < 84) {
          expect_same(s.cached.size(f.cached), s.plain_faults.size(f.plain), what + " size");
        } else if (op < 95) {
          expect_same(s.cached.close(f.cached), s.plain_faults.close(f.plain), what + " close");
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
        } else if (op < 98) {
          const std::string to = names[rng() % 4];
          expect_same(s.cached.rename(name, to), s.plain_faults.rename(name, to), what + " rename");
        } else {
          expect_same(s.cached.remove(name), s.plain_faults.remove(name), what + " remove");
        }
      }
      for (const Both& f : open) {
        s.cached.close(f.cached);
        s.plain_faults.close(f.plain);
      }
      s.cached.set_enabled(false);
      EXPECT_EQ(s.cached_memory.open_file_count(), 0);
      EXPECT_EQ(s.cached_memory.image(), s.plain_memory.image());
      // Every write reached the file below when it was made: the logs, and
      // so every crash cut of them, are the same.
      ASSERT_EQ(s.cached_faults.write_log().size(), s.plain_faults.write_log().size());
      for (size_t i = 0; i < s.cached_faults.write_log().size(); ++i) {
        const WriteRecord& x = s.cached_faults.write_log()[i];
        const WriteRecord& y = s.plain_faults.write_log()[i];
        EXPECT_TRUE(x.kind == y.kind && x.path == y.path && x.offset == y.offset && x.bytes == y.bytes && x.to == y.to)
            << "record " << i;
      }
    }
  }
}

// A crash right after a write through the cache keeps that write: it is in
// the log below before the file is closed or synced, and a cut just after
// it replays to the bytes written.
TEST(CachedFileSystem, AWriteReachesTheFileBelowBeforeTheCallReturns) {
  MemoryFileSystem memory;
  memory.load({{"PAIR.IDX", pattern(2048, 5)}});
  const FileImage start = memory.image();
  FaultFileSystem faults(&memory);
  CachedFileSystem cached(&faults);
  cached.set_enabled(true);
  faults.log_writes(true);
  const int32_t file = number(cached.open("PAIR.IDX", OpenMode::read_write));
  std::vector<uint8_t> page(512);
  ASSERT_EQ(cached.read_at(file, 512, page.data(), 512).value, 512);  // now kept
  ASSERT_EQ(cached.write_at(file, 600, "NEW", 3).value, 3);
  ASSERT_EQ(faults.write_log().size(), 1u);
  FileImage expected = start;
  std::copy_n("NEW", 3, expected["PAIR.IDX"].begin() + 600);
  EXPECT_EQ(replay_writes(start, faults.write_log(), 1, false), expected);
  EXPECT_EQ(memory.image(), expected);
  // And the kept block reads what was written.
  ASSERT_EQ(cached.read_at(file, 512, page.data(), 512).value, 512);
  EXPECT_EQ(std::string(page.begin() + 88, page.begin() + 91), "NEW");
  EXPECT_TRUE(cached.sync(file).ok());
  EXPECT_EQ(faults.write_log().back().kind, WriteKind::sync);
  cached.close(file);
}

// Kept blocks answer reads without the file below; a write that fails
// lets them go, so the next read asks the file again.
TEST(CachedFileSystem, KeptBlocksAnswerReadsUntilAWriteFails) {
  MemoryFileSystem memory;
  memory.load({{"A.DAT", pattern(1500, 7)}});
  FaultFileSystem faults(&memory);
  CachedFileSystem cached(&faults);
  cached.set_enabled(true);
  const int32_t file = number(cached.open("A.DAT", OpenMode::read_write));
  std::vector<uint8_t> out(2048);
  EXPECT_EQ(cached.read_at(file, 0, out.data(), 2048).value, 1500);
  const uint32_t reads = operations_seen(FaultKind::read);
  EXPECT_EQ(cached.read_at(file, 1000, out.data(), 600).value, 500);
  EXPECT_EQ(cached.read_at(file, 1500, out.data(), 10).value, 0);
  EXPECT_EQ(operations_seen(FaultKind::read), reads);
  EXPECT_EQ(cached.counts().blocks, 3u);

  faults.fail_file("A.DAT", FaultKind::write, 1);
  EXPECT_FALSE(cached.write_at(file, 0, "x", 1).ok());
  EXPECT_EQ(cached.counts().blocks, 0u);
  EXPECT_EQ(cached.read_at(file, 0, out.data(), 4).value, 4);
  EXPECT_EQ(operations_seen(FaultKind::read), reads + 1);
  // A write that extends the file past a kept end block: the gap reads as zeros.
  ASSERT_EQ(cached.read_at(file, 1024, out.data(), 512).value, 476);
  ASSERT_EQ(cached.write_at(file, 1600, "Z", 1).value, 1);
  ASSERT_EQ(cached.read_at(file, 1490, out.data(), 200).value, 111);
  EXPECT_EQ(out[9], pattern(1500, 7)[1499]);
  EXPECT_EQ(out[10], 0);
  EXPECT_EQ(out[110], 'Z');
  cached.close(file);
  cached.set_enabled(false);
  EXPECT_EQ(memory.open_file_count(), 0);
}

// A file opened before the cache was on writes past it, yet the blocks
// another open file keeps of it are let go.
TEST(CachedFileSystem, AFileOpenedBeforeTheCacheWasOnStillLetsKeptBlocksGo) {
  MemoryFileSystem memory;
  memory.load({{"A.DAT", pattern(1024, 3)}});
  CachedFileSystem cached(&memory);
  const int32_t early = number(cached.open("A.DAT", OpenMode::read_write));
  cached.set_enabled(true);
  const int32_t later = number(cached.open("A.DAT", OpenMode::read));
  char out[4] = {};
  ASSERT_EQ(cached.read_at(later, 0, out, 4).value, 4);
  ASSERT_EQ(cached.write_at(early, 1, "abc", 3).value, 3);
  ASSERT_EQ(cached.read_at(later, 0, out, 4).value, 4);
  EXPECT_EQ(std::string(out + 1, 3), "abc");
  ASSERT_EQ(cached.read_at(later, 0, out, 4).value, 4);
  ASSERT_TRUE(cached.truncate(early, 2).ok());
  EXPECT_EQ(cached.read_at(later, 0, out, 4).value, 2);
  cached.close(later);
  cached.close(early);
  cached.set_enabled(false);
  EXPECT_EQ(memory.open_file_count(), 0);
}

// A closed file stays open below for the next open of its path in the
// same mode, and is closed for good when it must be.
TEST(CachedFileSystem, ParkedFilesAreReusedAndLetGoWhenTheyMust) {
  MemoryFileSystem memory;
  memory.load({{"d/PAIR.IDX", pattern(600, 1)}, {"d/PAIR.DAT", pattern(600, 2)}, {"d/LOCK", {}}});
  FaultFileSystem faults(&memory);
  CachedFileSystem cached(&faults);
  cached.set_enabled(true);
  const auto open_close = [&](const char* path, OpenMode mode) {
    const FileResult f = cached.open(path, mode);
    if (f.ok()) cached.close(number(f));
    return f.error;
  };
  ASSERT_EQ(open_close("d/PAIR.IDX", OpenMode::read_write), 0);
  ASSERT_EQ(open_close("d/PAIR.DAT", OpenMode::read_write), 0);
  const uint32_t opens = operations_seen(FaultKind::open);
  EXPECT_EQ(open_close("d/PAIR.IDX", OpenMode::read_write), 0);
  EXPECT_EQ(open_close("d/PAIR.DAT", OpenMode::read_write), 0);
  EXPECT_EQ(operations_seen(FaultKind::open), opens);
  EXPECT_EQ(memory.open_file_count(), 2);
  EXPECT_EQ(open_close("d/PAIR.IDX", OpenMode::read), 0);  // another mode: a file of its own
  EXPECT_EQ(operations_seen(FaultKind::open), opens + 1);
  EXPECT_EQ(cached.counts().parked, 3u);

  // Whatever changes a name closes the parked files of that name.
  struct Change {
    const char* what;
    std::function<FileResult()> run;
    size_t parked_after;
  };
  const Change changes[] = {
      {"rename (another spelling of the path)", [&] { return cached.rename("./d/PAIR.IDX", "d/PAIR.OLD"); }, 1},
      {"create over", [&] { return cached.create("d/PAIR.DAT", false); }, 1},
      {"remove", [&] { return cached.remove("d/PAIR.OLD"); }, 1},
      {"remove the directory's file", [&] { return cached.remove("d/PAIR.DAT"); }, 0},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const FileResult r = c.run();
    if (r.ok() && c.what == std::string("create over")) cached.close(number(r));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(cached.counts().parked, c.parked_after);
    EXPECT_EQ(memory.open_file_count(), static_cast<int>(c.parked_after));
  }

  // A locked file is never parked: its close ends the lock.
  const int32_t lock = number(cached.open("d/LOCK", OpenMode::read_write));
  ASSERT_TRUE(cached.lock(lock, LockKind::exclusive).ok());
  cached.close(lock);
  EXPECT_EQ(cached.counts().parked, 0u);
  EXPECT_EQ(memory.open_file_count(), 0);

  // At most kMostParked stay open; the one unused longest goes first.
  std::vector<std::string> many;
  for (size_t i = 0; i <= CachedFileSystem::kMostParked; ++i) many.push_back("d/F" + std::to_string(i));
  for (const std::string& p : many) memory.load({{p, bytes_of("x")}});
  for (const std::string& p : many) ASSERT_EQ(open_close(p.c_str(), OpenMode::read), 0);
  EXPECT_EQ(cached.counts().parked, CachedFileSystem::kMostParked);
  const uint32_t before = operations_seen(FaultKind::open);
  EXPECT_EQ(open_close(many.back().c_str(), OpenMode::read), 0);
  EXPECT_EQ(operations_seen(FaultKind::open), before);
  EXPECT_EQ(open_close(many.front().c_str(), OpenMode::read), 0);
  EXPECT_EQ(operations_seen(FaultKind::open), before + 1);

  cached.release();
  EXPECT_EQ(memory.open_file_count(), 0);
  EXPECT_TRUE(cached.enabled());
  cached.set_enabled(false);
}

}  // namespace
}  // namespace host
