// Crash simulation of the keyed engine: a run of random stores, deletes,
// writes by number and reopens goes through the change layer onto a file
// system in memory whose every write is logged (fault_file_system.h).  The
// log is then cut at write points, the files rebuilt as a crash there
// would leave them (at "power" also with every write no sync made lasting
// dropped: a power cut), the pair opened again (which plays back what the
// journal holds) and judged: the checker must accept it and its keys,
// records and data must equal the model before or after the command that
// was cut, and no journal may be left once it is closed.  At "power" a
// command that returned must also survive a power cut right after it.
// Each level runs with the landed bytes written at every commit and held
// in the layer until a checkpoint (as under the package lock).
//
// The suite runs a short version; KEYED_CRASH_OPS and KEYED_CRASH_POINTS
// (0: every point) make the long one, e.g. 10000 and 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/memory_file_system.h"
#include "tests/support/keyed_test_support.h"
#include "vrnlib/base/file_errors.h"

namespace {

using namespace keyed_test;

constexpr const char* kDirectory = "CRASH";
constexpr const char* kBase = "CRASH\\PAIR";
constexpr const char* kJournal = "CRASH/PAIR.JNL";

struct Entry {
  int16_t record = 0;
  std::string data;
  bool operator==(const Entry&) const = default;
};
using Model = std::map<std::string, Entry>;

// One command of the run: its records in the log and what it did to the
// model (at most one key).
struct Step {
  size_t begin = 0, end = 0;
  std::string key;
  std::optional<Entry> before, after;
};

// The files as the log leaves them record by record: each as it stands,
// and as far as syncs made it lasting (the rules of replay_writes).
class Replay {
 public:
  explicit Replay(const host::FileImage& start) {
    for (const auto& [path, bytes] : start) files_[host::memory_path_key(path)] = {bytes, bytes};
  }
  void apply(const host::WriteRecord& r) {
    const std::string key = host::memory_path_key(r.path);
    switch (r.kind) {
      case host::WriteKind::create: files_[key].current.clear(); break;
      case host::WriteKind::write: {
        std::vector<uint8_t>& bytes = files_[key].current;
        if (bytes.size() < r.offset + r.bytes.size()) bytes.resize(r.offset + r.bytes.size(), 0);
        std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.offset));
        break;
      }
      case host::WriteKind::truncate: files_[key].current.resize(r.offset, 0); break;
      case host::WriteKind::sync: files_[key].durable = files_[key].current; break;
      case host::WriteKind::rename: {
        auto it = files_.find(key);
        if (it == files_.end()) break;
        Contents moved = std::move(it->second);
        files_.erase(it);
        files_[host::memory_path_key(r.to)] = std::move(moved);
        break;
      }
      case host::WriteKind::remove: files_.erase(key); break;
    }
  }
  host::FileImage image(bool synced_only) const {
    host::FileImage out;
    for (const auto& [key, c] : files_) out[key] = synced_only ? c.durable : c.current;
    return out;
  }

 private:
  struct Contents {
    std::vector<uint8_t> current, durable;
  };
  std::map<std::string, Contents> files_;
};

int env_number(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : fallback;
}

struct Notes {
  int dropped = 0;
  int put_right = 0;
};
Notes g_notes;
void count_note(int16_t code, const char*) {
  if (code == vrn::kNoteChangeDropped) ++g_notes.dropped;
  if (code == vrn::kNoteChangePutRight) ++g_notes.put_right;
}

// What the judge found at one cut.
enum class Verdict { as_before, as_after, damaged, lost, left_journal };

struct Setting {
  host::Durability durability;
  bool held;  // the layer's deferred writes
};

class KeyedCrash : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    host::start_headless();
    host::set_change_durability(GetParam().durability);
    vrn::set_file_note_reporter(&count_note);
    g_notes = {};
  }
  void TearDown() override {
    host::dos_close_all();
    host::set_file_system(nullptr);
    host::set_change_durability(host::Durability::power);
    vrn::set_file_note_reporter(nullptr);
  }

  // The run: random commands, each with its records in the log.
  void run(int operations) {
    host::MemoryFileSystem memory;
    ASSERT_TRUE(memory.make_directory(kDirectory).ok());
    start_ = memory.image();
    host::FaultFileSystem faults(&memory);
    host::ChangeFileSystem changes(&faults);
    changes.set_deferred_writes(GetParam().held);
    host::set_file_system(&changes);
    faults.log_writes(true);
    auto step = [&](Step s, auto&& command) {
      s.begin = faults.write_log().size();
      command();
      s.end = faults.write_log().size();
      steps_.push_back(std::move(s));
    };
    Model model;
    std::mt19937 rng(7);
    auto random_key = [&] {
      std::string k;
      const int n = 1 + static_cast<int>(rng() % 59);
      for (int i = 0; i < n; ++i) k += static_cast<char>('a' + rng() % 4);
      return k;
    };
    auto some_key = [&] {
      if (model.empty() || rng() % 4 == 0) return random_key();
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      return it->first;
    };
    auto random_data = [&] {
      std::string d;
      const int n = static_cast<int>(rng() % 21);
      for (int i = 0; i < n; ++i) d += static_cast<char>('a' + rng() % 26);
      return d;
    };
    step(Step{}, [&] { ASSERT_EQ(pair_.open(kBase), 0); });
    for (int i = 0; i < operations && !HasFatalFailure(); ++i) {
      const uint32_t roll = rng() % 100;
      if (roll < (model.size() < 250 ? 45u : 25u)) {
        const std::string k = random_key(), d = random_data();
        Step s;
        s.key = k;
        if (auto it = model.find(k); it != model.end()) s.before = it->second;
        step(s, [&] {
          const int16_t r = pair_.store(k, d);
          ASSERT_GT(r, 0) << "store " << k;
          model[k] = Entry{r, d};
        });
        steps_.back().after = model[k];
      } else if (roll < 80) {
        const std::string k = some_key();
        Step s;
        s.key = k;
        if (auto it = model.find(k); it != model.end()) s.before = it->second;
        step(s, [&] { ASSERT_EQ(pair_.call('D', k), 0) << "delete " << k; });
        model.erase(k);
      } else if (roll < 97) {
        if (model.empty() || rng() % 8 == 0) {
          // A record of its own, outside the index.
          step(Step{}, [&] {
            pair_.set_fields("loose", "");
            ASSERT_GT(vrn::keyed_access(0, 0, 'U', pair_.key, 2, pair_.buffers, kOffsets, kNumbers, kLength), 0);
          });
        } else {
          const std::string k = some_key();
          auto it = model.find(k);
          if (it == model.end()) continue;
          const std::string d = random_data();
          Step s;
          s.key = k;
          s.before = it->second;
          s.after = Entry{it->second.record, d};
          step(s, [&] {
            pair_.set_fields(k, d);
            ASSERT_EQ(vrn::keyed_access(0, it->second.record, 'U', pair_.key, 2, pair_.buffers, kOffsets,
                                        kNumbers, kLength),
                      it->second.record);
          });
          it->second.data = d;
        }
      } else {
        step(Step{}, [&] {
          ASSERT_EQ(pair_.close(), 0);
          ASSERT_EQ(pair_.open(kBase), 0);
        });
      }
    }
    step(Step{}, [&] { ASSERT_EQ(pair_.close(), 0); });
    log_ = faults.write_log();
    faults.log_writes(false);
    host::dos_close_all();
    host::set_file_system(nullptr);
  }

  // Opens the files of the image as the next program would and reads the
  // pair back whole; nullopt when it does not open or the checker refuses it.
  std::optional<Model> reopen(const host::FileImage& image, bool* left_journal) {
    host::MemoryFileSystem memory;
    memory.make_directory(kDirectory);
    memory.load(image);
    host::ChangeFileSystem changes(&memory);
    host::set_file_system(&changes);
    std::optional<Model> found;
    Pair p;
    if (p.open(kBase) == 0) {
      vrn::KeyedCheck report;
      if (p.check(&report)) {
        found.emplace();
        for (int16_t r = p.call('F'); r > 0; r = p.call('N'))
          (*found)[p.key_text()] = Entry{r, p.field2};
      }
      p.close();
    }
    host::dos_close_all();
    host::set_file_system(nullptr);
    *left_journal = memory.image().count(kJournal) != 0;
    return found;
  }

  Verdict judge(const host::FileImage& image, const Model& before, const Step& s) {
    bool left_journal = false;
    const std::optional<Model> found = reopen(image, &left_journal);
    if (!found) return Verdict::damaged;
    if (left_journal) return Verdict::left_journal;
    if (*found == before) return Verdict::as_before;
    Model after = before;
    if (s.after)
      after[s.key] = *s.after;
    else if (!s.key.empty())
      after.erase(s.key);
    return *found == after ? Verdict::as_after : Verdict::lost;
  }

  host::FileImage start_;
  std::vector<host::WriteRecord> log_;
  std::vector<Step> steps_;
  Pair pair_;
};

struct Tally {
  int tried = 0, as_before = 0, as_after = 0, damaged = 0, lost = 0, left = 0;
  void count(Verdict v) {
    ++tried;
    switch (v) {
      case Verdict::as_before: ++as_before; break;
      case Verdict::as_after: ++as_after; break;
      case Verdict::damaged: ++damaged; break;
      case Verdict::lost: ++lost; break;
      case Verdict::left_journal: ++left; break;
    }
  }
  void print(const char* level, const char* replay) const {
    std::printf("crash at %-8s %-13s: %d points tried, %d as before, %d as after, %d damaged, %d lost, %d left a journal\n",
                level, replay, tried, as_before, as_after, damaged, lost, left);
  }
};

TEST_P(KeyedCrash, EveryCutLeavesThePairBeforeOrAfterItsCommand) {
  const bool power = GetParam().durability == host::Durability::power;
  run(env_number("KEYED_CRASH_OPS", 3000));
  ASSERT_FALSE(HasFatalFailure());
  size_t points = 0;
  for (const Step& s : steps_) points += s.end - s.begin;
  const int wanted = env_number("KEYED_CRASH_POINTS", 3000);
  const double share = wanted <= 0 || static_cast<size_t>(wanted) >= points ? 1.0 : double(wanted) / double(points);

  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pick(0.0, 1.0);
  Replay replay(start_);
  Model model;
  Tally full, synced;
  int survived = 0, completed_lost = 0;
  for (const Step& s : steps_) {
    // Cut after each record of the command: the last cut is the command
    // done; the one before its first record is the last command's end.
    for (size_t c = s.begin; c < s.end; ++c) {
      replay.apply(log_[c]);
      const bool last = c + 1 == s.end;
      if (!last && pick(rng) >= share) continue;
      full.count(judge(replay.image(false), model, s));
      if (power) synced.count(judge(replay.image(true), model, s));
      if (HasFailure()) break;
    }
    if (s.after)
      model[s.key] = *s.after;
    else if (!s.key.empty())
      model.erase(s.key);
    // A command that returned is lasting at "power": a power cut right
    // after it loses nothing.
    if (power && s.end > s.begin) {
      bool left_journal = false;
      const std::optional<Model> found = reopen(replay.image(true), &left_journal);
      if (found && *found == model)
        ++survived;
      else
        ++completed_lost;
    }
  }
  const char* level = power ? (GetParam().held ? "power+" : "power") : (GetParam().held ? "process+" : "process");
  full.print(level, "all writes");
  if (power) synced.print(level, "synced writes");
  if (power) std::printf("crash at %-8s after a command returned: %d commands kept, %d lost\n", level, survived,
                         completed_lost);
  std::printf("crash at %-8s notes on reopening: %d dropped, %d put right\n", level, g_notes.dropped, g_notes.put_right);
  EXPECT_GT(full.tried, 0);
  EXPECT_EQ(full.damaged + full.lost + full.left, 0);
  EXPECT_EQ(synced.damaged + synced.lost + synced.left, 0);
  EXPECT_EQ(completed_lost, 0);
  EXPECT_GT(full.as_before, 0);
  EXPECT_GT(full.as_after, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, KeyedCrash,
                         ::testing::Values(Setting{host::Durability::process, false},
                                           Setting{host::Durability::power, false},
                                           Setting{host::Durability::process, true},
                                           Setting{host::Durability::power, true}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.durability == host::Durability::power ? "power" : "process") +
                                  (info.param.held ? "_held" : "");
                         });

}  // namespace
