// Side-by-side benchmark of keyed commands under the change journal, run
// by hand (Release build):
//   build-rel/bench/journal_bench [KEYS [RUN]]
// In one run, on the same KEYS (5,000) random 8-byte keys with 128-byte
// records in random order: keyed "S" of every key, then "D" of every key
// in another order, straight (no journal: the engine below the change
// layer), and as the programs run it under the package lock (the file
// cache on), each command one change of the pair's journal BASE.JNL at
// "process" and at "power" (and "process" without the cache); and SQLite through its C API with
// one autocommit INSERT / DELETE per key in WAL mode, synchronous=NORMAL
// and =FULL.  Prints the times per command and the ratios the journal is
// held to: process / NORMAL and power / FULL.  RUN (straight, processu,
// process, power, normal or full) makes only that run, for a profiler or
// a count of system calls (strace -c).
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
#include "host/change_file_system.h"
#include "host/fault_file_system.h"
#include "host/file_system.h"
#include "host/headless.h"
#include "vrnlib/keyed/keyed_access.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds_since(Clock::time_point start, size_t count) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(count);
}

const uint16_t kOffsets[] = {0, 0, 60, 128};
const uint16_t kNumbers[] = {0, 1, 2};

struct Times {
  double store = 0, remove = 0, checkpoint = 0;
  int failures = 0;
};

enum class Wrap { none, process, power };

// Each keyed command that changes the pair is one change of its journal
// BASE.JNL by itself, at the process's durability; "straight" runs the
// engine on the file system below the change layer, with no journal.
Times run_keyed(const std::string& base, const std::vector<std::string>& inserts,
                const std::vector<std::string>& deletes, Wrap wrap, bool cached) {
  // The programs hold the package lock, which turns the file cache on and
  // lets the change layer hold landed bytes until a checkpoint.
  host::set_file_cache_enabled(cached);
  host::default_change_file_system().set_deferred_writes(cached);
  if (wrap == Wrap::none) {
    host::set_file_system(&host::default_fault_file_system());
  } else {
    host::set_file_system(nullptr);
    host::set_change_durability(wrap == Wrap::power ? host::Durability::power : host::Durability::process);
  }
  char f1[61] = {}, f2[69] = {};
  char* buffers[] = {nullptr, f1, f2};
  char key[60] = {};
  Times t;
  auto call = [&](char command, const std::string& k) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, k.data(), k.size());
    return vrn::keyed_access(0, 0, command, key, 2, buffers, kOffsets, kNumbers, 128);
  };
  if (call('O', base) != 0) ++t.failures;
  auto start = Clock::now();
  for (const auto& k : inserts) {
    std::memcpy(f1, k.data(), k.size());
    std::memset(f2, 'v', 68);
    if (call('S', k) <= 0) ++t.failures;
  }
  t.store = microseconds_since(start, inserts.size());
  start = Clock::now();
  for (const auto& k : deletes)
    if (call('D', k) != 0) ++t.failures;
  t.remove = microseconds_since(start, deletes.size());
  // The close makes the journal's changes lasting in the files and leaves
  // no journal.
  start = Clock::now();
  if (call('C', "") != 0) ++t.failures;
  t.checkpoint = microseconds_since(start, 1);
  host::set_file_system(nullptr);
  host::default_change_file_system().set_deferred_writes(false);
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
                 const std::vector<std::string>& deletes, const char* synchronous) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  exec_sql(db, "PRAGMA journal_mode=WAL");
  exec_sql(db, (std::string("PRAGMA synchronous=") + synchronous).c_str());
  exec_sql(db, "CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
  sqlite3_stmt *ins, *del;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?1", -1, &del, nullptr);
  const std::string value(128, 'v');
  Times t;
  auto start = Clock::now();
  for (const auto& k : inserts) {
    sqlite3_bind_blob(ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, value.data(), 128, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) ++t.failures;
    sqlite3_reset(ins);
  }
  t.store = microseconds_since(start, inserts.size());
  start = Clock::now();
  for (const auto& k : deletes) {
    sqlite3_bind_blob(del, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(del) != SQLITE_DONE) ++t.failures;
    sqlite3_reset(del);
  }
  t.remove = microseconds_since(start, deletes.size());
  sqlite3_finalize(ins);
  sqlite3_finalize(del);
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 5000;
  host::start_headless();
  // Beside the build, not in a memory-backed /tmp: the syncs must reach a disk.
  const std::string dir = (std::filesystem::current_path() / ("journal_bench_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  std::mt19937 rng(2026);
  std::set<std::string> unique;
  while (unique.size() < n) {
    std::string k;
    for (int i = 0; i < 8; ++i) k += static_cast<char>('A' + rng() % 26);
    unique.insert(k);
  }
  std::vector<std::string> inserts(unique.begin(), unique.end());
  std::shuffle(inserts.begin(), inserts.end(), rng);
  std::vector<std::string> deletes = inserts;
  std::shuffle(deletes.begin(), deletes.end(), rng);

  if (argc > 2) {
    const std::string only = argv[2];
    Times t;
    if (only == "straight") t = run_keyed(dir + "/STRAIGHT", inserts, deletes, Wrap::none, false);
    if (only == "processu") t = run_keyed(dir + "/PROCESSU", inserts, deletes, Wrap::process, false);
    if (only == "process") t = run_keyed(dir + "/PROCESS", inserts, deletes, Wrap::process, true);
    if (only == "power") t = run_keyed(dir + "/POWER", inserts, deletes, Wrap::power, true);
    if (only == "normal") t = run_sqlite(dir + "/normal.db", inserts, deletes, "NORMAL");
    if (only == "full") t = run_sqlite(dir + "/full.db", inserts, deletes, "FULL");
    std::printf("%s: %.2f us/S, %.2f us/D, %.1f us close, %d failures\n", only.c_str(), t.store, t.remove,
                t.checkpoint, t.failures);
    std::filesystem::remove_all(dir);
    return 0;
  }
  const Times straight = run_keyed(dir + "/STRAIGHT", inserts, deletes, Wrap::none, false);
  const Times process_uncached = run_keyed(dir + "/PROCESSU", inserts, deletes, Wrap::process, false);
  const Times process = run_keyed(dir + "/PROCESS", inserts, deletes, Wrap::process, true);
  const Times power = run_keyed(dir + "/POWER", inserts, deletes, Wrap::power, true);
  const Times normal = run_sqlite(dir + "/normal.db", inserts, deletes, "NORMAL");
  const Times full = run_sqlite(dir + "/full.db", inserts, deletes, "FULL");

  std::printf("%zu keys of 8 bytes, 128-byte records, in %s\n", n, dir.c_str());
  std::printf("%-22s %10s %10s %12s %9s\n", "us/command", "S/INSERT", "D/DELETE", "close", "failures");
  auto row = [](const char* name, const Times& t) {
    std::printf("%-22s %10.2f %10.2f %12.1f %9d\n", name, t.store, t.remove, t.checkpoint, t.failures);
  };
  row("keyed straight", straight);
  row("keyed process, no cache", process_uncached);
  row("keyed process", process);
  row("keyed power", power);
  row("sqlite WAL NORMAL", normal);
  row("sqlite WAL FULL", full);
  std::printf("ratios (goal):\n");
  std::printf("  S process / INSERT NORMAL   %6.3f  (<= 0.5)\n", process.store / normal.store);
  std::printf("  D process / DELETE NORMAL   %6.3f  (<= 0.5)\n", process.remove / normal.remove);
  std::printf("  S power / INSERT FULL       %6.3f  (<= 1.0)\n", power.store / full.store);
  std::printf("  D power / DELETE FULL       %6.3f  (<= 1.0)\n", power.remove / full.remove);
  std::printf("  S process / S straight      %6.3f\n", process.store / straight.store);
  std::printf("  D process / D straight      %6.3f\n", process.remove / straight.remove);
  std::filesystem::remove_all(dir);
  return 0;
}
