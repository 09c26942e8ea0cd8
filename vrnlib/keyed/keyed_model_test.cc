// Randomized test of the keyed engine against an in-memory model: long runs
// of store, delete, get, nearest, first, last, next, previous, write by
// number and close/reopen, with the integrity checker after every change.
// Each seed has its own key shape: tiny keys (pages full by count), long
// keys (three and more levels, internal splits and merges), and a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>

#include "host/cached_file_system.h"
#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/file_system.h"
#include "host/memory_file_system.h"

#include "tests/support/keyed_test_support.h"

namespace {

using namespace keyed_test;

struct Profile {
  const char* name;
  uint32_t seed;
  int min_length, max_length;
  const char* alphabet;
  size_t target_size;  // stores give way to deletes above this many keys
  int min_depth;       // the tree must reach this depth at some point
};

struct Entry {
  int16_t record;
  std::string data;
};

class ModelRun {
 public:
  ModelRun(const Profile& profile, const std::string& base) : profile_(profile), base_(base), rng_(profile.seed) {}

  void run(int operations) {
    ASSERT_EQ(pair_.open(base_), 0);
    for (int i = 0; i < operations && !::testing::Test::HasFatalFailure(); ++i) {
      if (i > 0 && i % 25000 == 0) {
        delete_everything();
        continue;
      }
      step();
    }
    EXPECT_GE(max_depth_, profile_.min_depth) << profile_.name;
    pair_.close();
  }

 private:
  std::string random_key() {
    std::uniform_int_distribution<int> length(profile_.min_length, profile_.max_length);
    int n = length(rng_);
    size_t a = std::strlen(profile_.alphabet);
    std::string k;
    for (int i = 0; i < n; ++i) k += profile_.alphabet[rng_() % a];
    return k;
  }
  // An existing key most of the time, when there is one.
  std::string some_key() {
    if (!model_.empty() && rng_() % 4 != 0) {
      auto it = model_.begin();
      std::advance(it, rng_() % model_.size());
      return it->first;
    }
    return random_key();
  }
  std::string random_data() {
    std::string d;
    int n = static_cast<int>(rng_() % 21);
    for (int i = 0; i < n; ++i) d += static_cast<char>('a' + rng_() % 26);
    return d;
  }

  void check() {
    vrn::KeyedCheck report;
    ASSERT_TRUE(pair_.check(&report)) << profile_.name << " op " << ops_ << " after " << last_ << ": " << report.message;
    ASSERT_EQ(report.keys[0], model_.size());
    if (report.depth[0] > max_depth_) max_depth_ = report.depth[0];
  }

  void expect_current(int16_t r, const std::string& k) {
    const Entry& e = model_.at(k);
    ASSERT_EQ(r, e.record) << k;
    ASSERT_EQ(pair_.key_text(), k);
    ASSERT_EQ(std::string(pair_.field1), k);
    ASSERT_EQ(std::string(pair_.field2), e.data);
  }

  void store(const std::string& k) {
    std::string d = random_data();
    last_ = "S " + k;
    int16_t r = pair_.store(k, d);
    auto it = model_.find(k);
    if (it != model_.end()) {
      ASSERT_EQ(r, it->second.record) << "stored again under its record";
      it->second.data = d;
    } else {
      ASSERT_GT(r, 0);
      model_[k] = Entry{r, d};
    }
    cursor_valid_ = false;
    check();
  }

  void remove(const std::string& k) {
    last_ = "D " + k;
    ASSERT_EQ(pair_.call('D', k), 0);
    model_.erase(k);
    cursor_valid_ = false;
    check();
  }

  void delete_everything() {
    std::vector<std::string> keys;
    for (auto& [k, e] : model_) keys.push_back(k);
    std::shuffle(keys.begin(), keys.end(), rng_);
    for (const auto& k : keys) {
      remove(k);
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(pair_.call('F'), 0);
    ASSERT_EQ(pair_.key_text(), "");
  }

  void step() {
    ++ops_;
    uint32_t roll = rng_() % 100;
    bool grow = model_.size() < profile_.target_size;
    if (roll < (grow ? 34u : 20u)) {
      store(random_key());
    } else if (roll < 45) {
      remove(some_key());
    } else if (roll < 60) {
      std::string k = some_key();
      int16_t r = pair_.call(rng_() % 2 ? 'G' : 'R', k);
      auto it = model_.find(k);
      if (it == model_.end()) {
        ASSERT_EQ(r, 0);
        cursor_valid_ = false;
      } else {
        expect_current(r, k);
        cursor_ = k;
        cursor_valid_ = true;
      }
    } else if (roll < 65) {
      std::string k = some_key();
      int16_t r = pair_.call('Y', k);
      auto it = model_.lower_bound(k);
      if (it != model_.end() && it->first == k) {
        expect_current(r, k);
        cursor_ = k;
        cursor_valid_ = true;
      } else {
        ASSERT_EQ(r, 0);
        if (!model_.empty()) {
          std::string got = pair_.key_text();
          bool is_next = it != model_.end() && got == it->first;
          bool is_previous = it != model_.begin() && got == std::prev(it)->first;
          ASSERT_TRUE(is_next || is_previous) << "nearest of " << k << " was " << got;
        }
        cursor_valid_ = false;
      }
    } else if (roll < 70) {
      bool first = rng_() % 2;
      int16_t r = pair_.call(first ? 'F' : 'L');
      if (model_.empty()) {
        ASSERT_EQ(r, 0);
        cursor_valid_ = false;
      } else {
        cursor_ = first ? model_.begin()->first : model_.rbegin()->first;
        expect_current(r, cursor_);
        cursor_valid_ = true;
      }
    } else if (roll < 88) {
      if (!cursor_valid_) return;
      bool forward = rng_() % 3 != 0;
      int16_t r = pair_.call(forward ? 'N' : 'P');
      auto it = model_.find(cursor_);
      ASSERT_NE(it, model_.end());
      if (forward) {
        ++it;
        if (it == model_.end()) {
          ASSERT_EQ(r, 0);
          cursor_valid_ = false;
          return;
        }
      } else {
        if (it == model_.begin()) {
          ASSERT_EQ(r, 0);
          cursor_valid_ = false;
          return;
        }
        --it;
      }
      expect_current(r, it->first);
      cursor_ = it->first;
    } else if (roll < 96) {
      cursor_valid_ = false;
      last_ = "U";
      if (model_.empty() || rng_() % 8 == 0) {
        // A record of its own, outside the index.
        pair_.set_fields("loose", "");
        ASSERT_GT(vrn::keyed_access(0, 0, 'U', pair_.key, 2, pair_.buffers, kOffsets, kNumbers, kLength), 0);
      } else {
        std::string k = some_key();
        auto it = model_.find(k);
        if (it == model_.end()) return;
        std::string d = random_data();
        pair_.set_fields(k, d);
        ASSERT_EQ(vrn::keyed_access(0, it->second.record, 'U', pair_.key, 2, pair_.buffers, kOffsets,
                                    kNumbers, kLength),
                  it->second.record);
        it->second.data = d;
      }
      check();
    } else if (roll < 97) {
      ASSERT_EQ(pair_.close(), 0);
      ASSERT_EQ(pair_.open(base_), 0);
      cursor_valid_ = false;
    }
  }

  const Profile& profile_;
  std::string base_;
  std::mt19937 rng_;
  Pair pair_;
  std::map<std::string, Entry> model_;
  std::string cursor_;
  bool cursor_valid_ = false;
  int max_depth_ = 0;
  int ops_ = 0;
  std::string last_;
};

// Operations per seed; KEYED_SOAK_OPS raises it for a long soak run.
int operation_count() {
  const char* soak = std::getenv("KEYED_SOAK_OPS");
  return soak ? std::atoi(soak) : 100000;
}

const Profile kProfiles[] = {
    {"tiny keys", 11, 1, 3, "ABCDEFGH", 400, 2},
    {"long keys", 22, 40, 59, "ab", 200, 4},
    {"mixed lengths", 33, 1, 59, "abcd", 250, 3},
    {"long prefixes", 44, 50, 59, "xy", 120, 3},
};

enum class Files { disk, memory, cached };

// Each profile runs on disk, on the file system in memory and on that one
// behind the block and open-file cache (a small one, so that blocks are
// let go all the time): the engine must not tell them apart, and the cache
// must leave the very bytes the files in memory alone are left with.
class KeyedModel : public ::testing::TestWithParam<std::tuple<Profile, Files>> {
 protected:
  void SetUp() override {
    host::start_headless();
    // The engine is under test here, not how lasting its changes are
    // (keyed_crash_test): at "process" a change syncs nothing, so the long
    // runs on disk cost no flush per command.
    host::set_change_durability(host::Durability::process);
    if (files() == Files::memory) host::set_file_system(&memory_);
    if (files() == Files::cached) {
      cached_.set_enabled(true);
      host::set_file_system(&cached_);
    }
  }
  void TearDown() override {
    host::dos_close_all();
    cached_.set_enabled(false);
    host::set_file_system(nullptr);
    host::set_change_durability(host::Durability::power);
  }
  Files files() const { return std::get<1>(GetParam()); }

  host::MemoryFileSystem memory_;
  host::CachedFileSystem cached_{&memory_, 48};
};

TEST_P(KeyedModel, MatchesTheModel) {
  const Profile& profile = std::get<0>(GetParam());
  if (files() != Files::disk) {
    // The cached runs go twice (with and without the cache), half as long.
    const int operations = files() == Files::cached ? operation_count() / 2 : operation_count();
    ASSERT_TRUE(host::dos_mkdir("MODEL").ok());
    ModelRun run(profile, "MODEL\\PAIR");
    run.run(operations);
    if (files() == Files::cached) {
      host::start_headless();  // the same clock, so the same time stamps
      cached_.set_enabled(false);
      EXPECT_EQ(memory_.open_file_count(), 0);
      host::MemoryFileSystem plain;
      host::set_file_system(&plain);
      ASSERT_TRUE(host::dos_mkdir("MODEL").ok());
      ModelRun again(profile, "MODEL\\PAIR");
      again.run(operations);
      EXPECT_TRUE(memory_.image() == plain.image()) << "the cache changed bytes";
    }
  } else {
    Scratch scratch;
    ModelRun run(profile, scratch.base());
    run.run(operation_count());
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyedModel,
                         ::testing::Combine(::testing::ValuesIn(kProfiles),
                                            ::testing::Values(Files::disk, Files::memory, Files::cached)),
                         [](const ::testing::TestParamInfo<std::tuple<Profile, Files>>& info) {
                           const Files f = std::get<1>(info.param);
                           return "seed" + std::to_string(std::get<0>(info.param).seed) +
                                  (f == Files::disk ? "_disk" : f == Files::memory ? "_memory" : "_cached");
                         });

}  // namespace
