// Fault injection over stores and deletes: for every k, the k-th write (or
// disk-full write, close, or reopen) of the command fails.  The failure must
// be shown in the error box and nothing may crash; afterwards the checker's
// verdict must be exact: when it calls the pair sound, every other key is
// still there with its data and the key of the command is either fully in
// or fully out.  The test prints how often a single failure damaged the tree.
#include <gtest/gtest.h>

#include <cstdio>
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
  int damaged = 0;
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
    snapshot = Snapshot{file_bytes(base + ".IDX"), file_bytes(base + ".DAT")};
  }

  void restore() {
    write_bytes(base + ".IDX", snapshot.index);
    write_bytes(base + ".DAT", snapshot.data);
  }

  // Runs the command on a fresh copy; returns how many operations of the
  // kind it performed.
  uint32_t count_operations(bool store, const std::string& key, host::FaultKind kind) {
    restore();
    host::start_headless();
    Pair p;
    EXPECT_EQ(p.open(base), 0);
    host::clear_faults();
    run_command(p, store, key);
    uint32_t n = host::operations_seen(kind);
    p.close();
    return n;
  }

  void run_command(Pair& p, bool store, const std::string& key) {
    if (store)
      p.store(key, "new");
    else
      p.call('D', key);
  }

  // True when the pair is damaged; fails the test when the checker calls
  // it sound but the keys say otherwise.
  bool judge(bool store, const std::string& key, const std::string& what) {
    vrn::KeyedCheck report;
    bool sound = vrn::check_keyed_pair(base.c_str(), kLength, &report);
    if (!sound) return true;
    Pair p;
    EXPECT_EQ(p.open(base), 0);
    for (const auto& [k, d] : keys) {
      if (k == key) continue;
      EXPECT_GT(p.call('G', k), 0) << what << ": lost " << k;
      EXPECT_EQ(std::string(p.field2), d) << what;
    }
    int16_t r = p.call('G', key);
    if (r > 0) EXPECT_EQ(std::string(p.field2), store ? "new" : keys[key]) << what;
    p.close();
    return false;
  }

  void sweep(bool store, const std::string& key, host::FaultKind kind, Tally* tally) {
    uint32_t n = count_operations(store, key, kind == host::FaultKind::write_disk_full ? host::FaultKind::write : kind);
    for (uint32_t k = 1; k <= n; ++k) {
      restore();
      host::start_headless();
      Pair p;
      ASSERT_EQ(p.open(base), 0);
      host::clear_faults();
      host::fail_nth(kind, k);
      run_command(p, store, key);
      host::clear_faults();
      std::string what = std::string(store ? "store " : "delete ") + key + " fault " + std::to_string(k);
      EXPECT_GT(host::exhausted_reads(), 0) << what << ": the failure was not shown";
      p.close();
      host::dos_close_all();
      ++tally->runs;
      if (judge(store, key, what)) ++tally->damaged;
      if (::testing::Test::HasFailure()) return;
    }
  }

  Scratch scratch;
  std::string base = scratch.base();
  std::map<std::string, std::string> keys;
  std::vector<std::string> fresh, doomed;
  Snapshot snapshot;
};

TEST_F(KeyedFaults, EveryFailureIsShownAndJudgedExactly) {
  struct Kind {
    host::FaultKind kind;
    const char* name;
  };
  const Kind kinds[] = {{host::FaultKind::write, "write"},
                        {host::FaultKind::write_disk_full, "disk full"},
                        {host::FaultKind::close, "close"},
                        {host::FaultKind::open, "reopen"}};
  for (const Kind& kind : kinds) {
    Tally stores, deletes;
    for (const auto& k : fresh) sweep(true, k, kind.kind, &stores);
    for (const auto& k : doomed) sweep(false, k, kind.kind, &deletes);
    std::printf("failed %-9s: stores %d of %d runs left a damaged tree, deletes %d of %d\n", kind.name,
                stores.damaged, stores.runs, deletes.damaged, deletes.runs);
    EXPECT_GT(stores.runs, 0);
    EXPECT_GT(deletes.runs, 0);
  }
}

}  // namespace
