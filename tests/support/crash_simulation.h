// Crash simulation of a module function: the function runs once on a
// package held in memory, under the change layer and over a fault layer
// that logs every write; then for every point of that log a crash is
// replayed (every write up to the point reached the files, or at "power"
// also only what a sync made durable), the package journal is played back
// as the next program's start would, and the files are compared with the
// states a user may find: as before the function, as after it (once the
// program's end made its changes lasting), or as after any change of it
// that landed on the way.  Every keyed pair of the
// recovered files must also pass the checker.
//
//   CrashFigures f = simulate_crashes("Include New Data Files", start,
//                                     host::Durability::power, [] { ... });
//   EXPECT_EQ(f.damaged + f.lost, 0u) << f.first_problem;
//
// The package's data paths must be empty (every file in the package
// directory, the root of the memory file system).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/clock.h"
#include "host/change_journal.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/faults.h"
#include "host/file_system.h"
#include "host/headless.h"
#include "host/memory_file_system.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/screen/video.h"

namespace vrn::test_support {

struct CrashFigures {
  size_t points = 0;   // crash points tried (cuts x kinds of crash)
  size_t damaged = 0;  // files in none of the states a user may find, or a pair the checker refuses
  size_t lost = 0;     // the journal refused or not played back: the next start would stop
  size_t changes = 0;  // changes that landed in the run
  std::string first_problem;
};

// The regular files of a host directory, every subdirectory flattened
// into one level (names must not repeat), as a memory image.
inline host::FileImage flat_image_of_directory(const std::string& dir) {
  host::FileImage image;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    image[entry.path().filename().string()] =
        std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return image;
}

// The image without the files that hold no user data: the lock file and
// the holiday cache (a year's computed table, written in one record
// whenever a year is first needed, and made again when it is missing).
inline host::FileImage without_scratch(host::FileImage image) {
  image.erase("VRN.LCK");
  image.erase("holiday.idx");
  return image;
}

// The keyed pairs (NAME.IDX beside NAME.DAT) of the file system that pass
// the checker.
inline std::set<std::string> sound_pairs(const host::FileImage& image) {
  std::set<std::string> pairs;
  for (const auto& [name, bytes] : image) {
    if (name.size() < 5 || name.substr(name.size() - 4) != ".IDX") continue;
    const std::string base = name.substr(0, name.size() - 4);
    KeyedCheck report;
    if (image.count(base + ".DAT") && check_keyed_pair(base.c_str(), 0, &report)) pairs.insert(base);
  }
  return pairs;
}

// Every pair of `pairs` that the image holds passes the checker; the first
// that does not is named in *problem.
inline bool pairs_are_sound(const host::FileImage& image, const std::set<std::string>& pairs,
                            std::string* problem) {
  for (const std::string& base : pairs) {
    if (!image.count(base + ".IDX") || !image.count(base + ".DAT")) continue;
    KeyedCheck report;
    if (!check_keyed_pair(base.c_str(), 0, &report)) {
      *problem = base + ": " + report.message;
      return false;
    }
  }
  return true;
}

inline std::string describe_difference(const host::FileImage& got, const host::FileImage& want) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end()) out += " missing " + name + ";";
    else if (it->second != bytes) out += " changed " + name + ";";
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += " extra " + name + ";";
  return out;
}

// What the next start does with the journals a crash left: the package
// journal at once, then the journal of a keyed pair (BASE.JNL, a change
// of that pair alone) when the pair is next opened.  The report is the
// package journal's, or that of a pair journal that was refused or failed.
inline void recover_as_next_start(host::MemoryFileSystem& fs, const std::string& package_journal,
                                  host::RecoveryReport* report) {
  host::recover_change(fs, package_journal, report);
  for (const auto& [name, bytes] : fs.image()) {
    if (name == package_journal || name.size() < 5 || name.compare(name.size() - 4, 4, ".JNL") != 0) continue;
    host::RecoveryReport pair;
    host::recover_change(fs, name, &pair);
    if (pair.outcome == host::RecoveryReport::Outcome::refused || pair.outcome == host::RecoveryReport::Outcome::failed)
      *report = pair;
  }
}

inline CrashFigures simulate_crashes(const char* name, const host::FileImage& start,
                                     host::Durability durability, const std::function<void()>& run) {
  CrashFigures figures;
  const std::string journal = kPackageJournalName;
  host::MemoryFileSystem memory;
  memory.load(start);
  host::FaultFileSystem fault(&memory);
  std::vector<host::WriteRecord> log;
  std::vector<size_t> landed;  // log sizes right after each change landed
  host::FileImage after;
  {
    host::ChangeFileSystem change(&fault);
    host::set_file_system(&change);
    const host::Durability old_level = host::change_durability();
    host::set_change_durability(durability);
    fault.log_writes(true);
    set_package_change_observer([&] { landed.push_back(fault.write_log().size()); });
    run();
    set_package_change_observer(nullptr);
    change.checkpoint_all();  // as the program's end does
    log = fault.write_log();
    fault.log_writes(false);
    host::set_change_durability(old_level);
    host::set_file_system(nullptr);
  }
  const host::FileImage before = without_scratch(start);
  after = without_scratch(memory.image());
  // The pairs the checker passes before or after the run (a test's stand-in
  // files under pair names are left out).
  std::set<std::string> pairs;
  for (const host::FileImage* image : std::initializer_list<const host::FileImage*>{&start, &after}) {
    host::MemoryFileSystem look;
    look.load(*image);
    host::set_file_system(&look);
    const std::set<std::string> sound = sound_pairs(*image);
    pairs.insert(sound.begin(), sound.end());
    host::set_file_system(nullptr);
  }

  // What the next start makes of the files at a point of the log.
  const auto recovered_at = [&](size_t cut, bool synced_only, host::RecoveryReport* report) {
    host::MemoryFileSystem next;
    next.load(host::replay_writes(start, log, cut, synced_only));
    recover_as_next_start(next, journal, report);
    return next.image();
  };
  // The states a user may find: before, after, and after each change that
  // landed.
  std::vector<host::FileImage> states{before, after};
  for (const size_t k : landed) {
    host::RecoveryReport report;
    states.push_back(without_scratch(recovered_at(k, false, &report)));
  }
  figures.changes = landed.size();
  const auto is_a_state = [&](const host::FileImage& image) {
    for (const host::FileImage& s : states)
      if (image == s) return true;
    return false;
  };

  const bool power = durability == host::Durability::power;
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    for (int kind = 0; kind < (power ? 2 : 1); ++kind) {
      ++figures.points;
      const bool synced_only = kind == 1;
      host::RecoveryReport report;
      const host::FileImage files = recovered_at(cut, synced_only, &report);
      using Outcome = host::RecoveryReport::Outcome;
      const std::string where = std::string(name) + ": cut " + std::to_string(cut) + " of " +
                                std::to_string(log.size()) + (synced_only ? " (power cut)" : "");
      if (report.outcome == Outcome::refused || report.outcome == Outcome::failed) {
        ++figures.lost;
        if (figures.first_problem.empty()) figures.first_problem = where + ": journal " + report.message;
        continue;
      }
      const host::FileImage recovered = without_scratch(files);
      std::string problem;
      host::MemoryFileSystem look;
      look.load(files);
      host::set_file_system(&look);
      const bool sound = pairs_are_sound(recovered, pairs, &problem);
      host::set_file_system(nullptr);
      if (!is_a_state(recovered) || !sound) {
        ++figures.damaged;
        if (figures.first_problem.empty())
          figures.first_problem = where + ":" + (sound ? describe_difference(recovered, before) : " " + problem);
      }
    }
  }
  std::printf("crash simulation: %-34s %s: %zu points tried, %zu damaged, %zu lost (%zu changes)\n", name,
              power ? "power  " : "process", figures.points, figures.damaged, figures.lost, figures.changes);
  return figures;
}

// A full disk at each write of the run in turn: the function runs on the
// package once for every write point, that write failing with no space
// left (once, as a disk that someone then cleared).  When the run ends, and
// again after the next start's recovery, every file must be as before,
// as after a clean run, or as after a change of the clean run that landed;
// a run that did not reach the clean end state must have shown a file
// error box.
struct FullDiskFigures {
  size_t points = 0;
  size_t damaged = 0;  // files in no state a user may find
  size_t unsaid = 0;   // the action fell short without a box
  std::string first_problem;
};

inline FullDiskFigures simulate_full_disks(const char* name, const host::FileImage& start,
                                           const std::function<void()>& run) {
  FullDiskFigures figures;
  const std::string journal = kPackageJournalName;
  // Every run starts at the same time: the headless clock moves on at each
  // read, and a keyed header holds the time of its latest open.
  const host::DateTime started = host::clock_now();
  // The clean run: its end state, the states its changes left, its writes.
  std::vector<host::FileImage> states{without_scratch(start)};
  size_t writes = 0;
  host::FileImage after;
  {
    host::set_clock(started);
    host::MemoryFileSystem memory;
    memory.load(start);
    host::FaultFileSystem fault(&memory);
    host::ChangeFileSystem change(&fault);
    host::set_file_system(&change);
    set_package_change_observer([&] {
      host::FileImage landed = memory.image();
      host::MemoryFileSystem next;
      next.load(landed);
      host::RecoveryReport report;
      host::recover_change(next, journal, &report);
      states.push_back(without_scratch(next.image()));
    });
    fault.log_writes(true);
    run();
    set_package_change_observer(nullptr);
    change.checkpoint_all();
    for (const host::WriteRecord& r : fault.write_log()) writes += r.kind == host::WriteKind::write ? 1 : 0;
    host::set_file_system(nullptr);
    after = without_scratch(memory.image());
    states.push_back(after);
  }
  for (uint32_t n = 1; n <= writes; ++n) {
    ++figures.points;
    host::set_clock(started);
    host::MemoryFileSystem memory;
    memory.load(start);
    host::FaultFileSystem fault(&memory);
    const uint32_t boxes = file_errors_shown();
    {
      host::ChangeFileSystem change(&fault);
      host::set_file_system(&change);
      host::fail_nth(host::FaultKind::write_disk_full, n);
      run();
      host::clear_faults();
      // A box took keys of the script: what is left of it goes.
      for (int i = 0; i < 1000 && host::keys_left() > 0; ++i) {
        uint16_t code = 0;
        read_key(&code);
      }
      change.checkpoint_all();
      host::set_file_system(nullptr);
    }
    const host::FileImage ended = without_scratch(memory.image());
    host::MemoryFileSystem next;
    next.load(memory.image());
    host::RecoveryReport report;
    recover_as_next_start(next, journal, &report);
    const host::FileImage restarted = without_scratch(next.image());
    const auto is_a_state = [&](const host::FileImage& image) {
      for (const host::FileImage& st : states)
        if (image == st) return true;
      return false;
    };
    const std::string where = std::string(name) + ": write " + std::to_string(n) + " of " + std::to_string(writes);
    if (!is_a_state(restarted) || (ended.count(journal) == 0 && !is_a_state(ended))) {
      ++figures.damaged;
      if (figures.first_problem.empty())
        figures.first_problem = where + ":" + describe_difference(restarted, after);
    } else if (restarted != after && file_errors_shown() == boxes) {
      ++figures.unsaid;
      if (figures.first_problem.empty()) figures.first_problem = where + ": no box";
    }
  }
  std::printf("full disk: %-41s %zu points tried, %zu damaged, %zu without a box\n", name, figures.points,
              figures.damaged, figures.unsaid);
  return figures;
}

}  // namespace vrn::test_support
