// Side-by-side benchmark of the keyed file engine, run by hand:
//   build/bench/keyed_bench [KEYS] [--get]
// In one run: KEYS (20,000) "S" of random 4-8-byte keys with 128-byte
// records in random order, KEYS "G" in another order, one "F"/"N" browse and
// KEYS "D", once with the file cache off and once with it on (as a program
// holding the package lock runs; its "G" and browse timed warm, after one
// untimed pass; reads timed as the best of kPasses passes); the same
// workload through SQLite with one autocommit statement per operation
// (synchronous=OFF, journal_mode=DELETE, prepared statements reused, a page
// cache that holds the whole database, warmed by one untimed pass), its
// browse a sqlite3_step over the key's index.
//
// The floor of a "G" is the reads it makes, made bare: the pair's own open
// descriptors, the pages and records each "G" reads (found by walking the
// tree as the engine does), in the order it reads them, with pread and
// nothing else.  The uncached "G", that floor and SQLite's lookups are
// timed in alternating passes, so that a change in the machine's load
// falls on all three alike.  Also shown: warm 512-byte preads at random
// pages of the index on the same descriptor, (depth + 1) of them per "G".
// --get times only the lookups (no cached run, no browse, no deletes), for
// repeated runs.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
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
#include "vrnlib/keyed/keyed_page.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds_since(Clock::time_point start, size_t count) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(count);
}

const uint16_t kOffsets[] = {0, 0, 60, 128};
const int kPasses = 7;
const uint16_t kNumbers[] = {0, 1, 2};

struct Times {
  double store, get, next, remove;
};

void exec_sql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

struct Sqlite {
  sqlite3* db = nullptr;
  sqlite3_stmt *ins = nullptr, *sel = nullptr, *del = nullptr, *scan = nullptr;
};

// Makes the database and stores the keys, one autocommit INSERT each.
Sqlite sqlite_store(const std::string& path, const std::vector<std::string>& inserts, Times* t) {
  Sqlite q;
  sqlite3_open(path.c_str(), &q.db);
  exec_sql(q.db, "PRAGMA synchronous=OFF");
  exec_sql(q.db, "PRAGMA journal_mode=DELETE");
  // Room for every page (the default cache holds 2 MiB), so that lookups
  // are answered from SQLite's own cache as the engine's cache-off "G" is
  // from the page cache.
  exec_sql(q.db, "PRAGMA cache_size=-262144");
  exec_sql(q.db, "CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
  sqlite3_prepare_v2(q.db, "INSERT OR REPLACE INTO t VALUES(?1, ?2)", -1, &q.ins, nullptr);
  sqlite3_prepare_v2(q.db, "SELECT v FROM t WHERE k = ?1", -1, &q.sel, nullptr);
  sqlite3_prepare_v2(q.db, "DELETE FROM t WHERE k = ?1", -1, &q.del, nullptr);
  sqlite3_prepare_v2(q.db, "SELECT k, v FROM t ORDER BY k", -1, &q.scan, nullptr);
  std::string value(128, 'v');
  auto start = Clock::now();
  for (const auto& k : inserts) {
    sqlite3_bind_blob(q.ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_blob(q.ins, 2, value.data(), 128, SQLITE_STATIC);
    sqlite3_step(q.ins);
    sqlite3_reset(q.ins);
  }
  t->store = microseconds_since(start, inserts.size());
  return q;
}

// One pass of autocommit point lookups; microseconds per lookup.
double sqlite_get_pass(Sqlite& q, const std::vector<std::string>& lookups) {
  auto start = Clock::now();
  size_t found = 0;
  for (const auto& k : lookups) {
    sqlite3_bind_blob(q.sel, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(q.sel) == SQLITE_ROW) found += sqlite3_column_bytes(q.sel, 0) == 128;
    sqlite3_reset(q.sel);
  }
  const double t = microseconds_since(start, lookups.size());
  if (found != lookups.size()) std::fprintf(stderr, "sqlite found %zu\n", found);
  return t;
}

// The browse and the deletes, then the database is closed.
void sqlite_finish(Sqlite& q, const std::vector<std::string>& deletes, bool browse_and_delete, Times* t) {
  for (int pass = 0; browse_and_delete && pass < kPasses; ++pass) {
    auto start = Clock::now();
    size_t browsed = 0;
    while (sqlite3_step(q.scan) == SQLITE_ROW) ++browsed;
    sqlite3_reset(q.scan);
    t->next = std::min(t->next, microseconds_since(start, browsed ? browsed : 1));
  }
  auto start = Clock::now();
  for (const auto& k : browse_and_delete ? deletes : std::vector<std::string>{}) {
    sqlite3_bind_blob(q.del, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_step(q.del);
    sqlite3_reset(q.del);
  }
  t->remove = microseconds_since(start, deletes.size());
  for (sqlite3_stmt* s : {q.ins, q.sel, q.del, q.scan}) sqlite3_finalize(s);
  sqlite3_close(q.db);
}

// One read that a "G" makes: the descriptor, where, how many bytes.
struct Read {
  int fd;
  off_t offset;
  size_t count;
};

// The descriptor this process holds on `path` (the engine's own, the
// cache being off), or -1.
int descriptor_of(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::canonical(path, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code e;
    if (std::filesystem::read_symlink(entry.path(), e) == wanted && !e)
      return std::atoi(entry.path().filename().c_str());
  }
  return -1;
}

// The reads of a "G" of each key, in order: the index pages from the root
// down to the leaf (512 bytes each), then the record (128 bytes), found as
// the engine's search finds them.
std::vector<Read> reads_of_gets(const vrn::KeyedFile& file, const std::vector<std::string>& keys, int index_fd,
                                int data_fd) {
  std::vector<Read> reads;
  uint8_t page[512];
  for (const auto& k : keys) {
    const uint8_t* key = reinterpret_cast<const uint8_t*>(k.data());
    uint16_t number = file.key_roots[0];
    for (int depth = 0; depth < 16 && number >= 2; ++depth) {
      reads.push_back(Read{index_fd, static_cast<off_t>(number - 1) * 512, 512});
      if (vrn::read_index_page(file, number, page) != 512) break;
      const vrn::PageSearch s = vrn::search_page(page, key, static_cast<int>(k.size()));
      if (vrn::page_kind(page) == vrn::kLeaf) {
        if (s.matched) reads.push_back(Read{data_fd, static_cast<off_t>(s.child - 1) * 128, 128});
        break;
      }
      number = s.child;
    }
  }
  return reads;
}

// One pass over the reads with bare preads; microseconds per "G".
double replay_pass(const std::vector<Read>& reads, size_t gets) {
  uint8_t buffer[512];
  auto start = Clock::now();
  for (const Read& r : reads) (void)!::pread(r.fd, buffer, r.count, r.offset);
  return microseconds_since(start, gets);
}

// What the uncached run times beside its "G" passes.
struct Rivals {
  Sqlite* sqlite = nullptr;
  double floor = 1e9;        // the "G"s' own reads, bare
  double reads_per_get = 0;
  double random_pread = 1e9;  // one 512-byte pread at a random index page
  double sqlite_get = 1e9;
};

Times run_keyed(const std::string& base, const std::vector<std::string>& inserts,
                const std::vector<std::string>& lookups, const std::vector<std::string>& deletes, int* depth,
                bool cached = false, host::CachedFileSystem::Counts* counts = nullptr, Rivals* rivals = nullptr,
                bool browse_and_delete = true) {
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
  std::vector<Read> reads, random_reads;
  if (rivals != nullptr) {
    const int index_fd = descriptor_of(base + ".IDX"), data_fd = descriptor_of(base + ".DAT");
    if (index_fd < 0 || data_fd < 0) std::fprintf(stderr, "the pair's descriptors not found\n");
    reads = reads_of_gets(slot, lookups, index_fd, data_fd);
    rivals->reads_per_get = static_cast<double>(reads.size()) / static_cast<double>(lookups.size());
    // As many random index pages as there are reads of "G"s.
    struct stat st {};
    const off_t size = ::fstat(index_fd, &st) == 0 ? st.st_size : 0;
    const size_t pages = size >= 512 ? static_cast<size_t>(size) / 512 : 1;
    std::mt19937 rng(7);
    for (size_t i = 0; i < reads.size(); ++i)
      random_reads.push_back(Read{index_fd, static_cast<off_t>((rng() % pages) * 512), 512});
    replay_pass(reads, 1);
    sqlite_get_pass(*rivals->sqlite, lookups);
  }
  t.get = 1e9;
  for (int pass = 0; pass < kPasses && !lookups.empty(); ++pass) {
    start = Clock::now();
    size_t found = 0;
    for (const auto& k : lookups) found += call('G', k) > 0;
    t.get = std::min(t.get, microseconds_since(start, lookups.size()));
    if (found != lookups.size()) std::fprintf(stderr, "G found %zu of %zu\n", found, lookups.size());
    if (rivals != nullptr) {
      rivals->floor = std::min(rivals->floor, replay_pass(reads, lookups.size()));
      rivals->random_pread = std::min(rivals->random_pread, replay_pass(random_reads, random_reads.size()));
      rivals->sqlite_get = std::min(rivals->sqlite_get, sqlite_get_pass(*rivals->sqlite, lookups));
    }
  }
  if (!browse_and_delete) {
    call('C', "");
    return t;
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

}  // namespace

int main(int argc, char** argv) {
  size_t n = 20000;
  bool get_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--get") == 0)
      get_only = true;
    else
      n = static_cast<size_t>(std::atol(argv[i]));
  }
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

  Times s{0, 0, 1e9, 0};
  Sqlite sqlite = sqlite_store(dir + "/bench.db", inserts, &s);
  Rivals rivals;
  rivals.sqlite = &sqlite;
  int depth = 0, ignored = 0;
  Times k = run_keyed(dir + "/BENCH", inserts, lookups, deletes, &depth, false, nullptr, &rivals, !get_only);
  s.get = rivals.sqlite_get;
  const double floor = rivals.floor;
  const double random_floor = (depth + 1) * rivals.random_pread;
  host::CachedFileSystem::Counts counts;
  Times c{};
  if (!get_only) c = run_keyed(dir + "/CACHED", inserts, lookups, deletes, &ignored, true, &counts);
  sqlite_finish(sqlite, deletes, !get_only, &s);

  std::printf("%zu keys, tree depth %d, %.2f reads per G\n", n, depth, rivals.reads_per_get);
  std::printf("%-10s %12s %12s %12s\n", "us/op", "cache off", "cache on", "sqlite");
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "store", k.store, c.store, s.store);
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "get", k.get, c.get, s.get);
  if (!get_only) {
    std::printf("%-10s %12.2f %12.2f %12.2f\n", "next", k.next, c.next, s.next);
    std::printf("%-10s %12.2f %12.2f %12.2f\n", "delete", k.remove, c.remove, s.remove);
  }
  std::printf("%-10s %12.3f  (the G's own reads, bare)\n", "G floor", floor);
  std::printf("%-10s %12.3f  (at random index pages)\n", "pread 512", rivals.random_pread);
  if (!get_only)
    std::printf("cache after the pair's close: %zu blocks (%zu KiB), %zu files parked, %.1f%% of blocks read hit\n",
                counts.blocks, counts.blocks * host::CachedFileSystem::kBlock / 1024, counts.parked,
                100.0 * static_cast<double>(counts.hits) / static_cast<double>(counts.hits + counts.misses + 1));
  std::printf("ratios (goal):\n");
  std::printf("  cache off:\n");
  std::printf("    G / its reads bare         %6.3f  (<= 1.2)\n", k.get / floor);
  std::printf("    G / ((depth+1) x pread)    %6.3f\n", k.get / random_floor);
  std::printf("    G / sqlite lookup          %6.3f  (<= 0.3)\n", k.get / s.get);
  std::printf("    its reads / sqlite lookup  %6.3f\n", floor / s.get);
  if (!get_only) {
    std::printf("    N / sqlite step            %6.3f\n", k.next / s.next);
    std::printf("    S / sqlite insert          %6.3f\n", k.store / s.store);
    std::printf("    D / sqlite delete          %6.3f\n", k.remove / s.remove);
    std::printf("  cache on:\n");
    std::printf("    G / sqlite lookup          %6.3f  (<= 0.2)\n", c.get / s.get);
    std::printf("    N / sqlite step            %6.3f  (<= 2)\n", c.next / s.next);
    std::printf("    S / sqlite insert          %6.3f\n", c.store / s.store);
    std::printf("    D / sqlite delete          %6.3f\n", c.remove / s.remove);
  }
  std::printf("  depth                        %6d\n", depth);
  std::filesystem::remove_all(dir);
  return 0;
}
