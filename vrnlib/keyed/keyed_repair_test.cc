// Repair of damaged keyed pairs: after each damage the checker knows, and
// after damage to the free record list, the repaired pair is sound and
// every key leads to the record number and bytes it had before; records
// without a usable key stay in the data file and are named; the damaged
// pair is kept aside under names that were free; a repair that cannot be
// finished changes nothing.
#include "vrnlib/keyed/keyed_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "host/faults.h"
#include "tests/support/keyed_damage_cases.h"
#include "tests/support/keyed_test_support.h"

namespace {

using namespace keyed_test;
namespace fs = std::filesystem;

// The test layout's key: field 1, keys of up to 59 bytes.
constexpr vrn::KeyPlace kPlace{0, 59};

struct Entry {
  uint16_t record;
  Bytes bytes;
  bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

Bytes record_bytes(const Bytes& data, uint16_t r) {
  Bytes rec(kLength, 0);
  size_t start = static_cast<size_t>(r - 1) * kLength;
  for (size_t i = 0; i < kLength && start + i < data.size(); ++i) rec[i] = data[start + i];
  return rec;
}

// Every key of index 0 with its record number and the record's bytes, read
// through the engine (F, then N) and the data file.
Listing list_pair(const std::string& base) {
  host::start_headless();
  Listing listing;
  Bytes data = file_bytes(base + ".DAT");
  Pair p;
  EXPECT_EQ(p.open(base), 0);
  for (int16_t r = p.call('F'); r > 0 && listing.size() < 40000; r = p.call('N'))
    listing[p.key_text()] = Entry{static_cast<uint16_t>(r), record_bytes(data, static_cast<uint16_t>(r))};
  p.close();
  return listing;
}

// The names and bytes of every file in a directory.
std::map<std::string, Bytes> directory_files(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = file_bytes(e.path().string());
  return files;
}

vrn::KeyedRepair repair(const std::string& base) {
  host::start_headless();
  vrn::KeyedRepair report;
  vrn::repair_keyed_pair(base.c_str(), kLength, kPlace, &report);
  return report;
}

// The two-level pair of the damage table, each record with data of its own
// after the key.
struct TwoLevel {
  Scratch scratch;
  std::string base = scratch.base();
  Listing before;
  TwoLevel() {
    host::start_headless();
    build_two_level(base, {{"A1", "A2", "A3"}, {"B1", "B2"}, {"C1", "C2"}});
    Bytes data = file_bytes(base + ".DAT");
    for (uint16_t r = 1; r <= 7; ++r) {
      std::string text = "data of record " + std::to_string(r);
      std::copy(text.begin(), text.end(), data.begin() + (r - 1) * kLength + 60);
    }
    write_bytes(base + ".DAT", data);
    write_bytes(base + ".IDX", index_with_free_page(base));
    before = list_pair(base);
  }
};

TEST(KeyedRepairTest, EachIndexDamageIsRepairedWithEveryRecord) {
  for (const Damage& d : kDamages) {
    TwoLevel pair;
    ASSERT_EQ(pair.before.size(), 7u);
    const Bytes data = file_bytes(pair.base + ".DAT");
    const Bytes idx = damaged_index(file_bytes(pair.base + ".IDX"), d);
    write_bytes(pair.base + ".IDX", idx);

    vrn::KeyedRepair report = repair(pair.base);
    ASSERT_TRUE(report.repaired) << d.name << ": " << report.message;
    EXPECT_TRUE(report.damaged_before) << d.name;
    EXPECT_TRUE(report.check.sound) << d.name;
    EXPECT_EQ(report.records_read, 7u) << d.name;
    EXPECT_EQ(report.live, 7u) << d.name;
    EXPECT_EQ(report.keys_rebuilt, 7u) << d.name;
    EXPECT_EQ(report.next_record, 8) << d.name;
    EXPECT_TRUE(report.duplicates.empty() && report.empty_keys.empty() && report.blank.empty()) << d.name;
    EXPECT_EQ(list_pair(pair.base), pair.before) << d.name;
    // The damaged pair is kept as it was; the data file is not changed.
    EXPECT_EQ(report.aside_index, pair.base + ".IX1") << d.name;
    EXPECT_EQ(file_bytes(pair.base + ".IX1"), idx) << d.name;
    EXPECT_EQ(file_bytes(pair.base + ".DT1"), data) << d.name;
    EXPECT_EQ(file_bytes(pair.base + ".DAT"), data) << d.name;
  }
}

TEST(KeyedRepairTest, AnIndexCutShortOrLostIsRebuiltFromTheRecords) {
  struct Case {
    const char* name;
    long keep;  // bytes of the index file kept; -1: no index file
    uint32_t records_read;
  };
  const Case cases[] = {
      {"root page cut off", 700, 7},
      {"header only", 512, 7},
      {"empty index file", 0, 7},
      {"no index file", -1, 7},
  };
  for (const Case& c : cases) {
    TwoLevel pair;
    Bytes idx = file_bytes(pair.base + ".IDX");
    if (c.keep < 0) {
      fs::remove(pair.base + ".IDX");
    } else {
      idx.resize(static_cast<size_t>(c.keep));
      write_bytes(pair.base + ".IDX", idx);
    }
    vrn::KeyedRepair report = repair(pair.base);
    ASSERT_TRUE(report.repaired) << c.name << ": " << report.message;
    EXPECT_EQ(report.index_missing, c.keep < 0) << c.name;
    EXPECT_EQ(report.records_read, c.records_read) << c.name;
    EXPECT_EQ(list_pair(pair.base), pair.before) << c.name;
    EXPECT_EQ(fs::exists(pair.base + ".IX1"), c.keep >= 0) << c.name;
    EXPECT_TRUE(fs::exists(pair.base + ".DT1")) << c.name;
  }
}

// A pair built through the engine: 300 keys of varied length (a tree of
// two levels), then every seventh deleted, so the free record list holds
// 42 records, the last deleted first.
struct EngineBuilt {
  Scratch scratch;
  std::string base = scratch.base();
  Listing before;
  std::vector<uint16_t> free_list;  // in list order
  EngineBuilt() {
    host::start_headless();
    Pair p;
    EXPECT_EQ(p.open(base), 0);
    for (int i = 0; i < 300; ++i) {
      std::string key = "K" + std::to_string(i * 7919 % 1000) + std::string(static_cast<size_t>(i % 13), 'x');
      EXPECT_GT(p.store(key, "payload " + std::to_string(i)), 0);
    }
    std::vector<std::string> keys;
    for (int16_t r = p.call('F'); r > 0; r = p.call('N')) keys.push_back(p.key_text());
    for (size_t i = 0; i < keys.size(); i += 7) EXPECT_EQ(p.call('D', keys[i]), 0);
    EXPECT_EQ(p.close(), 0);
    before = list_pair(base);
    Bytes idx = file_bytes(base + ".IDX"), data = file_bytes(base + ".DAT");
    for (uint16_t r = vrn::get_uword(idx.data(), vrn::kHeaderFreeRecord); r != 0;
         r = vrn::get_uword(record_bytes(data, r).data(), 0))
      free_list.push_back(r);
  }
  void set_link(uint16_t record, uint16_t next) {
    Bytes data = file_bytes(base + ".DAT");
    vrn::put_word_le(data.data() + (record - 1) * kLength, 0, next);
    write_bytes(base + ".DAT", data);
  }
  void set_head(uint16_t head) {
    Bytes idx = file_bytes(base + ".IDX");
    vrn::put_word_le(idx.data(), vrn::kHeaderFreeRecord, head);
    write_bytes(base + ".IDX", idx);
  }
};

TEST(KeyedRepairTest, TheFreeListIsKeptAsFarAsItHoldsAndNoLiveRecordJoinsIt) {
  EngineBuilt sound;
  ASSERT_EQ(sound.before.size(), 300u - 43u);
  ASSERT_EQ(sound.free_list.size(), 43u);
  const uint16_t live_record = sound.before.begin()->second.record;
  struct Case {
    const char* name;
    int link_of;     // free list position whose link is changed (-1: the head)
    int link_to;     // a record number; -2: a live record, -3: the list's head
    uint32_t free;   // free records of the repaired pair
    uint32_t blank;  // records left neither live nor free
  };
  const Case cases[] = {
      {"sound list", -1, 0, 43, 0},
      {"head names a live record", -1, -2, 0, 43},
      {"head beyond the records", -1, 0x7000, 0, 43},
      {"a link names a live record", 10, -2, 11, 32},
      {"the last link names the head", 42, -3, 43, 0},
  };
  for (const Case& c : cases) {
    EngineBuilt pair;
    if (c.link_to != 0 || c.link_of >= 0) {
      uint16_t to = c.link_to == -2 ? live_record : c.link_to == -3 ? pair.free_list[0] : static_cast<uint16_t>(c.link_to);
      if (c.link_of < 0)
        pair.set_head(to);
      else
        pair.set_link(pair.free_list[static_cast<size_t>(c.link_of)], to);
    }
    // The index is lost as well, so that only the data file tells.
    Bytes header = file_bytes(pair.base + ".IDX");
    header.resize(512);
    write_bytes(pair.base + ".IDX", header);
    vrn::KeyedRepair report = repair(pair.base);
    ASSERT_TRUE(report.repaired) << c.name << ": " << report.message;
    EXPECT_EQ(list_pair(pair.base), pair.before) << c.name;
    EXPECT_EQ(report.free_records, c.free) << c.name;
    EXPECT_EQ(report.check.free_records, c.free) << c.name;
    EXPECT_EQ(report.blank.size(), c.blank) << c.name;
    EXPECT_EQ(report.check.unused_records, c.blank) << c.name;
    EXPECT_EQ(report.free_list_cut, std::string(c.name) != "sound list") << c.name;
    EXPECT_EQ(report.live, 257u) << c.name;
    // What stays free is what was free, in the same order.
    Bytes idx = file_bytes(pair.base + ".IDX"), data = file_bytes(pair.base + ".DAT");
    size_t i = 0;
    for (uint16_t r = vrn::get_uword(idx.data(), vrn::kHeaderFreeRecord); r != 0 && i < 100;
         r = vrn::get_uword(record_bytes(data, r).data(), 0), ++i)
      EXPECT_EQ(r, pair.free_list[i]) << c.name;
  }
}

TEST(KeyedRepairTest, RecordsWithoutAUsableKeyStayAndAreNamed) {
  // Record 3 loses its key; record 7 ("C2") gets the key of record 4
  // ("B1"), record 2 ("A2") the key of record 6 ("C1").
  struct Case {
    const char* name;
    bool keep_index;    // the damaged index still names B1 -> 4 and C1 -> 6
    uint16_t c1_owner;  // the record that keeps C1
  };
  for (const Case& c : {Case{"index readable", true, 6}, Case{"index lost", false, 2}}) {
    TwoLevel pair;
    Bytes data = file_bytes(pair.base + ".DAT");
    std::fill_n(data.begin() + 2 * kLength, 60, 0);
    std::copy_n("B1", 2, data.begin() + 6 * kLength);
    std::copy_n("C1", 2, data.begin() + 1 * kLength);
    write_bytes(pair.base + ".DAT", data);
    Bytes idx = file_bytes(pair.base + ".IDX");
    idx[108] = 0;  // signature
    if (!c.keep_index) idx.resize(512);
    write_bytes(pair.base + ".IDX", idx);

    vrn::KeyedRepair report = repair(pair.base);
    ASSERT_TRUE(report.repaired) << c.name << ": " << report.message;
    EXPECT_EQ(report.live, 7u);
    EXPECT_EQ(report.keys_rebuilt, 4u);  // A1 B1 B2 C1
    EXPECT_EQ(report.empty_keys, std::vector<uint16_t>{3});
    ASSERT_EQ(report.duplicates.size(), 2u) << c.name;
    EXPECT_EQ(report.duplicates[0].key, "B1");
    EXPECT_EQ(report.duplicates[0].indexed, 4);
    EXPECT_EQ(report.duplicates[0].others, std::vector<uint16_t>{7});
    EXPECT_EQ(report.duplicates[1].key, "C1");
    EXPECT_EQ(report.duplicates[1].indexed, c.c1_owner) << c.name;
    EXPECT_EQ(report.duplicates[1].others, std::vector<uint16_t>{static_cast<uint16_t>(8 - c.c1_owner)}) << c.name;
    EXPECT_EQ(report.check.unused_records, 3u);  // kept, unindexed
    // What the readable index said otherwise: A2 was record 2, A3 record 3, C2 record 7.
    std::vector<std::tuple<uint16_t, std::string, std::string>> changes;
    for (const vrn::RepairKeyChange& k : report.key_changes) changes.emplace_back(k.record, k.old_key, k.new_key);
    if (c.keep_index) {
      const std::vector<std::tuple<uint16_t, std::string, std::string>> expected = {
          {2, "A2", c.c1_owner == 2 ? "C1" : ""}, {3, "A3", ""}, {7, "C2", ""}};
      EXPECT_EQ(changes, expected);
    } else {
      EXPECT_TRUE(changes.empty());
    }
    EXPECT_EQ(file_bytes(pair.base + ".DAT"), data) << c.name;
    Listing after = list_pair(pair.base);
    EXPECT_EQ(after.size(), 4u);
    EXPECT_EQ(after["C1"].record, c.c1_owner) << c.name;
  }
}

TEST(KeyedRepairTest, TheDamagedPairIsKeptAsideUnderNamesThatWereFree) {
  TwoLevel pair;
  write_bytes(pair.base + ".ix1", {'x'});  // names match without regard to case
  write_bytes(pair.base + ".DT2", {'y'});
  const Bytes idx = file_bytes(pair.base + ".IDX");
  vrn::KeyedRepair report = repair(pair.base);
  ASSERT_TRUE(report.repaired) << report.message;
  EXPECT_EQ(report.aside_index, pair.base + ".IX3");
  EXPECT_EQ(report.aside_data, pair.base + ".DT3");
  EXPECT_EQ(file_bytes(pair.base + ".ix1"), Bytes{'x'});
  EXPECT_EQ(file_bytes(pair.base + ".DT2"), Bytes{'y'});
  EXPECT_EQ(file_bytes(pair.base + ".IX3"), idx);

  // With every name taken nothing changes.
  for (int n = 4; n <= 9; ++n) write_bytes(pair.base + ".IX" + std::to_string(n), {'z'});
  const auto files = directory_files(pair.scratch.dir);
  report = repair(pair.base);
  EXPECT_FALSE(report.repaired);
  EXPECT_NE(std::string(report.message).find("aside"), std::string::npos) << report.message;
  EXPECT_EQ(directory_files(pair.scratch.dir), files);
}

TEST(KeyedRepairTest, ARepairThatCannotFinishChangesNothing) {
  struct Case {
    const char* name;
    host::FaultKind fault;
    uint32_t nth;
    bool from_nth;
  };
  const Case cases[] = {
      {"the data file cannot be read", host::FaultKind::read, 1, false},
      {"the index file cannot be read", host::FaultKind::read, 2, false},
      {"every write fails", host::FaultKind::write, 1, true},
      {"disk full part way", host::FaultKind::write_disk_full, 5, true},
      {"the data file cannot be renamed aside", host::FaultKind::rename, 2, false},
      {"the new index cannot take its name", host::FaultKind::rename, 3, false},
      {"the new data file cannot take its name", host::FaultKind::rename, 4, false},
  };
  for (const Case& c : cases) {
    TwoLevel pair;
    write_bytes(pair.base + ".IDX", Bytes(512, 0));
    const auto files = directory_files(pair.scratch.dir);
    host::start_headless();
    if (c.from_nth)
      host::fail_from_nth(c.fault, c.nth);
    else
      host::fail_nth(c.fault, c.nth);
    vrn::KeyedRepair report;
    EXPECT_FALSE(vrn::repair_keyed_pair(pair.base.c_str(), kLength, kPlace, &report)) << c.name;
    host::clear_faults();
    EXPECT_NE(std::string(report.message).find("nothing was changed"), std::string::npos)
        << c.name << ": " << report.message;
    EXPECT_EQ(directory_files(pair.scratch.dir), files) << c.name;
  }
  // No data file: nothing to rebuild from.
  TwoLevel pair;
  fs::remove(pair.base + ".DAT");
  const auto files = directory_files(pair.scratch.dir);
  vrn::KeyedRepair report = repair(pair.base);
  EXPECT_FALSE(report.repaired);
  EXPECT_EQ(directory_files(pair.scratch.dir), files);
}

TEST(KeyedRepairTest, TheListsOfThePackageHaveTheirKeyPlaces) {
  struct Case {
    const char* base;
    bool known;
    uint16_t width;
  };
  const Case cases[] = {
      {"TICKERS\\TICLIST", true, 8}, {"pm/acclist", true, 5}, {"COMMIS", true, 8}, {"PM/PFTA1", false, 0},
  };
  for (const Case& c : cases) {
    vrn::KeyPlace place;
    uint16_t length = 0;
    EXPECT_EQ(vrn::known_key_place(c.base, &place, &length), c.known) << c.base;
    if (c.known) {
      EXPECT_EQ(place.offset, 0) << c.base;
      EXPECT_EQ(place.width, c.width) << c.base;
      EXPECT_EQ(length, 128) << c.base;
    }
  }
}

}  // namespace

// A program that died left BASE.JNL with a store the files lack.  The repair
// plays it back first, so that the store is in the new pair and no later
// open plays it onto the new pair.  A journal that does not read whole
// cannot be played back: it goes aside with the damaged pair, and the
// repaired pair opens.
TEST(KeyedRepairTest, AJournalLeftBesideThePairIsPlayedBackOrKeptAside) {
  for (const bool spoiled : {false, true}) {
    SCOPED_TRACE(spoiled ? "unreadable journal" : "readable journal");
    TwoLevel pair;
    const Bytes idx = file_bytes(pair.base + ".IDX"), dat = file_bytes(pair.base + ".DAT");
    Pair p;
    ASSERT_EQ(p.open(pair.base), 0);
    ASSERT_GT(p.store("D1", "stored before the program died"), 0);
    Bytes journal = file_bytes(pair.base + ".JNL");
    ASSERT_FALSE(journal.empty());
    p.close();
    write_bytes(pair.base + ".IDX", idx);
    write_bytes(pair.base + ".DAT", dat);
    if (spoiled) journal[10] ^= 0x55;  // its header no longer matches its checksum
    write_bytes(pair.base + ".JNL", journal);
    Bytes damaged = idx;
    damaged[damaged.size() - 300] ^= 0xFF;  // a page of the index spoiled
    write_bytes(pair.base + ".IDX", damaged);

    vrn::KeyedRepair report = repair(pair.base);
    ASSERT_TRUE(report.repaired) << report.message;
    EXPECT_FALSE(fs::exists(pair.base + ".JNL"));
    Listing after = list_pair(pair.base);
    EXPECT_EQ(after.count("D1"), spoiled ? 0u : 1u);
    after.erase("D1");
    EXPECT_EQ(after, pair.before);
    EXPECT_EQ(report.aside_journal, spoiled ? pair.base + ".JN1" : std::string());
    if (spoiled) {
      EXPECT_EQ(file_bytes(pair.base + ".JN1"), journal);
    }
  }
}
