// Side-by-side benchmark of the keyed file engine, run by hand:
//   build/bench/keyed_bench [KEYS]
// In one run: KEYS (20,000) "S" of random 4-8-byte keys with 128-byte
// records in random order, KEYS "G" in another order, one "F"/"N" browse and
// KEYS "D", once with the file cache off and once with it on (as a program
// holding the package lock runs; its "G" and browse timed warm, after one
// untimed pass; reads timed as the best of five passes); the same workload through SQLite with one autocommit
// statement per operation (synchronous=OFF, journal_mode=DELETE), its browse
// a sqlite3_step over the key's index; and the floor of warm 512-byte
// preads on the index file.  Prints the times per operation and the ratios
// the engine is held to.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/cached_file_system.h"
#include "host/headless.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds_since(Clock::time_point start, size_t count) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(count);
}

const uint16_t kOffsets[] = {0, 0, 60, 128};
const int kPasses = 5;
const uint16_t kNumbers[] = {0, 1, 2};

struct Times {
  double store, get, next, remove;
};

Times run_keyed(const std::string& base, const std::vector<std::string>& inserts,
                const std::vector<std::string>& lookups, const std::vector<std::string>& deletes, int* depth,
                bool cached = false, host::CachedFileSystem::Counts* counts = nullptr) {
  host::set_file_cache_enabled(cached);
  char f1[61] = {}, f2[69] = {};
  char* buffers[] = {nullptr, f1, f2};
  char key[60] = {};
  auto call = [&](char command, const std::string& k) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, k.data(), k.size());
    return vrn::keyed_access(0, 0, command, key, 2, buffers, kOffsets, kNumbers, 128);
  };
  call('O', base);
  Times t{};
  auto start = Clock::now();
  for (const auto& k : inserts) {
    std::memcpy(f1, k.data(), k.size());
    std::memset(f2, 'v', 68);
    call('S', k);
  }
  t.store = microseconds_since(start, inserts.size());
  vrn::KeyedCheck report;
  const vrn::KeyedFile& slot = vrn::keyed_slot(0);
  if (!vrn::check_keyed_handles(slot.index_handle, slot.data_handle, 128, &report))
    std::fprintf(stderr, "checker: %s\n", report.message);
  *depth = report.depth[0];

  // Reads are timed as the best of kPasses (the machine is shared); with
  // the cache on, one untimed pass first keeps the blocks they read.
  if (cached)
    for (const auto& k : lookups) call('G', k);
  t.get = 1e9;
  for (int pass = 0; pass < kPasses && !lookups.empty(); ++pass) {
    start = Clock::now();
    size_t found = 0;
    for (const auto& k : lookups) found += call('G', k) > 0;
    t.get = std::min(t.get, microseconds_since(start, lookups.size()));
    if (found != lookups.size()) std::fprintf(stderr, "G found %zu of %zu\n", found, lookups.size());
  }

  if (cached)
    for (int16_t r = call('F', ""); r != 0; r = call('N', "")) {
    }
  t.next = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    start = Clock::now();
    size_t browsed = 0;
    for (int16_t r = call('F', ""); r != 0; r = call('N', "")) ++browsed;
    t.next = std::min(t.next, microseconds_since(start, browsed ? browsed : 1));
    if (browsed != inserts.size()) std::fprintf(stderr, "browse saw %zu keys\n", browsed);
  }

  start = Clock::now();
  for (const auto& k : deletes) call('D', k);
  t.remove = microseconds_since(start, deletes.size());
  call('C', "");
  if (counts) *counts = host::default_cached_file_system().counts();
  host::set_file_cache_enabled(false);
  return t;
}

void exec_sql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

Times run_sqlite(const std::string& path, const std::vector<std::string>& inserts,
                 const std::vector<std::string>& lookups, const std::vector<std::string>& deletes) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  exec_sql(db, "PRAGMA synchronous=OFF");
  exec_sql(db, "PRAGMA journal_mode=DELETE");
  exec_sql(db, "CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
  sqlite3_stmt *ins, *sel, *del, *scan;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES(?1, ?2)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?1", -1, &sel, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?1", -1, &del, nullptr);
  sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &scan, nullptr);
  std::string value(128, 'v');
  Times t{};
  auto start = Clock::now();
  for (const auto& k : inserts) {
    sqlite3_bind_blob(ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, value.data(), 128, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  t.store = microseconds_since(start, inserts.size());
  t.get = t.next = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    start = Clock::now();
    size_t found = 0;
    for (const auto& k : lookups) {
      sqlite3_bind_blob(sel, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      found += sqlite3_step(sel) == SQLITE_ROW;
      sqlite3_reset(sel);
    }
    t.get = std::min(t.get, microseconds_since(start, lookups.size()));
    if (found != lookups.size()) std::fprintf(stderr, "sqlite found %zu\n", found);
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    start = Clock::now();
    size_t browsed = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) ++browsed;
    sqlite3_reset(scan);
    t.next = std::min(t.next, microseconds_since(start, browsed ? browsed : 1));
  }
  start = Clock::now();
  for (const auto& k : deletes) {
    sqlite3_bind_blob(del, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_step(del);
    sqlite3_reset(del);
  }
  t.remove = microseconds_since(start, deletes.size());
  for (sqlite3_stmt* s : {ins, sel, del, scan}) sqlite3_finalize(s);
  sqlite3_close(db);
  return t;
}

// Warm 512-byte preads at random page positions of a file.
double warm_pread(const std::string& path, size_t count, std::mt19937& rng) {
  int fd = ::open(path.c_str(), O_RDONLY);
  off_t size = ::lseek(fd, 0, SEEK_END);
  size_t pages = size > 0 ? static_cast<size_t>(size) / 512 : 1;
  char buffer[512];
  for (size_t p = 0; p < pages; ++p) (void)!::pread(fd, buffer, 512, static_cast<off_t>(p * 512));
  std::vector<off_t> at(count);
  for (auto& a : at) a = static_cast<off_t>((rng() % pages) * 512);
  double t = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    auto start = Clock::now();
    for (off_t a : at) (void)!::pread(fd, buffer, 512, a);
    t = std::min(t, microseconds_since(start, count));
  }
  ::close(fd);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  size_t n = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 20000;
  host::start_headless();
  char pattern[] = "/tmp/keyedbenchXXXXXX";
  std::string dir = mkdtemp(pattern);
  std::mt19937 rng(2024);
  std::set<std::string> unique;
  while (unique.size() < n) {
    int length = 4 + static_cast<int>(rng() % 5);
    std::string k;
    for (int i = 0; i < length; ++i) k += static_cast<char>('A' + rng() % 26);
    unique.insert(k);
  }
  std::vector<std::string> inserts(unique.begin(), unique.end());
  std::shuffle(inserts.begin(), inserts.end(), rng);
  std::vector<std::string> lookups = inserts, deletes = inserts;
  std::shuffle(lookups.begin(), lookups.end(), rng);
  std::shuffle(deletes.begin(), deletes.end(), rng);

  int depth = 0, ignored = 0;
  Times k = run_keyed(dir + "/BENCH", inserts, lookups, deletes, &depth);
  host::CachedFileSystem::Counts counts;
  Times c = run_keyed(dir + "/CACHED", inserts, lookups, deletes, &ignored, true, &counts);
  Times s = run_sqlite(dir + "/bench.db", inserts, lookups, deletes);
  // The floor is taken on an index file of the full tree.
  run_keyed(dir + "/FLOOR", inserts, {}, {}, &ignored);
  double pread = warm_pread(dir + "/FLOOR.IDX", n, rng);
  const double floor = (depth + 1) * pread;

  std::printf("%zu keys, tree depth %d\n", n, depth);
  std::printf("%-10s %12s %12s %12s\n", "us/op", "cache off", "cache on", "sqlite");
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "store", k.store, c.store, s.store);
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "get", k.get, c.get, s.get);
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "next", k.next, c.next, s.next);
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "delete", k.remove, c.remove, s.remove);
  std::printf("%-10s %12.3f\n", "pread 512", pread);
  std::printf("cache after the pair's close: %zu blocks (%zu KiB), %zu files parked, %.1f%% of blocks read hit\n",
              counts.blocks, counts.blocks * host::CachedFileSystem::kBlock / 1024, counts.parked,
              100.0 * static_cast<double>(counts.hits) / static_cast<double>(counts.hits + counts.misses + 1));
  std::printf("ratios (goal):\n");
  std::printf("  cache off:\n");
  std::printf("    G / ((depth+1) x pread)    %6.3f  (<= 1.2)\n", k.get / floor);
  std::printf("    G / sqlite lookup          %6.3f  (<= 0.3)\n", k.get / s.get);
  std::printf("    N / sqlite step            %6.3f\n", k.next / s.next);
  std::printf("    S / sqlite insert          %6.3f\n", k.store / s.store);
  std::printf("    D / sqlite delete          %6.3f\n", k.remove / s.remove);
  std::printf("  cache on:\n");
  std::printf("    G / sqlite lookup          %6.3f  (<= 0.2)\n", c.get / s.get);
  std::printf("    N / sqlite step            %6.3f  (<= 2)\n", c.next / s.next);
  std::printf("    S / sqlite insert          %6.3f\n", c.store / s.store);
  std::printf("    D / sqlite delete          %6.3f\n", c.remove / s.remove);
  std::printf("  depth                        %6d\n", depth);
  std::filesystem::remove_all(dir);
  return 0;
}
