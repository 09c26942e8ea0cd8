// Fault injection over stores and deletes: for every k, the k-th write (or
// disk-full write, close, or open) of the command fails.  Each command is
// one change of the pair's journal, so the pair must come out exactly as
// it was before the command (the command failed, and said so in a box) or
// exactly as a command without the fault leaves it (a failure the change
// could do without, or one after the change had landed, which is tried
// again), with no journal left after the close.  The test prints how often
// each came out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "host/dos_files.h"
#include "host/faults.h"
#include "tests/support/keyed_test_support.h"

namespace {

using namespace keyed_test;

struct Snapshot {
  Bytes index, data;
};

struct Tally {
  int runs = 0;
  int as_before = 0;
  int as_after = 0;
};

class KeyedFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    // A tree of long keys: several levels, so stores split internal pages
    // and deletes merge them.
    std::mt19937 rng(5);
    Pair p;
    ASSERT_EQ(p.open(base), 0);
    while (keys.size() < 160) {
      std::string k;
      int n = 40 + static_cast<int>(rng() % 20);
      for (int i = 0; i < n; ++i) k += static_cast<char>('a' + rng() % 2);
      if (keys.count(k)) continue;
      keys[k] = "d" + std::to_string(keys.size());
      p.store(k, keys[k]);
    }
    for (int i = 0; i < 8; ++i) {
      std::string k;
      for (int j = 0; j < 45; ++j) k += static_cast<char>('a' + rng() % 2);
      if (!keys.count(k)) fresh.push_back(k);
    }
    int i = 0;
    for (const auto& entry : keys)
      if (i++ % 19 == 0 && doomed.size() < 8) doomed.push_back(entry.first);
    p.close();
    vrn::KeyedCheck report;
    ASSERT_TRUE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << report.message;
    ASSERT_GE(report.depth[0], 3);
    snapshot = pair_bytes();
  }

  Snapshot pair_bytes() const { return Snapshot{file_bytes(base + ".IDX"), file_bytes(base + ".DAT")}; }

  void restore() {
    write_bytes(base + ".IDX", snapshot.index);
    write_bytes(base + ".DAT", snapshot.data);
  }

  // Runs the command on a fresh copy without a fault: how many operations
  // of the kind it performed, and what it left.
  uint32_t count_operations(bool store, const std::string& key, host::FaultKind kind, Snapshot* after) {
    restore();
    host::start_headless();
    Pair p;
    EXPECT_EQ(p.open(base), 0);
    host::clear_faults();
    EXPECT_EQ(run_command(p, store, key), 0) << "the command did its work";
    uint32_t n = host::operations_seen(kind);
    p.close();
    *after = pair_bytes();
    return n;
  }

  // 0 when the command did its work, 1 when it reports a failure.
  int run_command(Pair& p, bool store, const std::string& key) {
    if (store) return p.store(key, "new") > 0 ? 0 : 1;
    return p.call('D', key) == 0 ? 0 : 1;
  }

  void sweep(bool store, const std::string& key, host::FaultKind kind, Tally* tally) {
    Snapshot after;
    uint32_t n = count_operations(store, key, kind == host::FaultKind::write_disk_full ? host::FaultKind::write : kind,
                                  &after);
    for (uint32_t k = 1; k <= n; ++k) {
      restore();
      host::start_headless();
      Pair p;
      ASSERT_EQ(p.open(base), 0);
      const Snapshot before = pair_bytes();
      host::clear_faults();
      host::fail_nth(kind, k);
      const int failed = run_command(p, store, key);
      host::clear_faults();
      std::string what = std::string(store ? "store " : "delete ") + key + " fault " + std::to_string(k);
      const bool shown = host::exhausted_reads() > 0;
      p.close();
      host::dos_close_all();
      ++tally->runs;
      EXPECT_FALSE(std::filesystem::exists(base + ".JNL")) << what << ": a journal was left";
      const Snapshot now = pair_bytes();
      if (failed) {
        EXPECT_TRUE(shown) << what << ": the failure was not shown";
        EXPECT_TRUE(now.index == before.index && now.data == before.data) << what << ": not as before";
        ++tally->as_before;
      } else {
        EXPECT_TRUE(now.index == after.index && now.data == after.data) << what << ": not as after";
        ++tally->as_after;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  Scratch scratch;
  std::string base = scratch.base();
  std::map<std::string, std::string> keys;
  std::vector<std::string> fresh, doomed;
  Snapshot snapshot;
};

TEST_F(KeyedFaults, EveryFailureLeavesThePairAsBeforeOrAsAfter) {
  struct Kind {
    host::FaultKind kind;
    const char* name;
  };
  const Kind kinds[] = {{host::FaultKind::write, "write"},
                        {host::FaultKind::write_disk_full, "disk full"},
                        {host::FaultKind::close, "close"},
                        {host::FaultKind::open, "open"}};
  for (const Kind& kind : kinds) {
    Tally stores, deletes;
    for (const auto& k : fresh) sweep(true, k, kind.kind, &stores);
    for (const auto& k : doomed) sweep(false, k, kind.kind, &deletes);
    std::printf("failed %-9s: stores %d runs (%d as before, %d as after), deletes %d runs (%d as before, %d as after)\n",
                kind.name, stores.runs, stores.as_before, stores.as_after, deletes.runs, deletes.as_before,
                deletes.as_after);
    // Every change writes; it need not open or close a file.
    if (kind.kind == host::FaultKind::write) {
      EXPECT_GT(stores.as_before, 0);
      EXPECT_GT(deletes.as_before, 0);
    }
  }
}

}  // namespace
