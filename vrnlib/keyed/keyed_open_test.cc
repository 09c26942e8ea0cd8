// The open of a keyed pair against damaged files: a pair that holds data
// but is not sound is refused with kOpenDamaged and one damaged file box,
// and neither file changes by a byte (nor does a file appear); only a pair
// that is missing or holds nothing but zeros is made fresh.  Damage that
// the open cannot see is reported by the first command that meets it, and
// the slot then refuses every change.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_files.h"
#include "tests/support/keyed_damage_cases.h"
#include "tests/support/keyed_test_support.h"
#include "vrnlib/base/file_errors.h"

namespace {

using namespace keyed_test;

struct Reported {
  int16_t code;
  std::string title;
};
std::vector<Reported> g_reports;
void record_report(int16_t code, const char* title) { g_reports.push_back({code, title}); }

class KeyedOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    vrn::set_file_error_reporter(&record_report);
    g_reports.clear();
    build_two_level(base, {{"A1", "A2", "A3"}, {"B1", "B2"}, {"C1", "C2"}});
    sound_index = index_with_free_page(base);
    write_bytes(base + ".IDX", sound_index);
    // Every record holds more than its key, as a list's records do.
    sound_data = file_bytes(base + ".DAT");
    for (size_t r = 0; r + kLength <= sound_data.size(); r += kLength) sound_data[r + 60] = 'x';
    write_bytes(base + ".DAT", sound_data);
  }
  void TearDown() override { vrn::set_file_error_reporter(nullptr); }

  bool exists(const char* extension) const { return std::filesystem::exists(base + extension); }

  Scratch scratch;
  std::string base = scratch.base();
  Bytes sound_index, sound_data;
};

Bytes with_word(Bytes bytes, size_t offset, uint16_t value) {
  vrn::put_word_le(bytes.data(), static_cast<int>(offset), value);
  return bytes;
}

TEST_F(KeyedOpenTest, DamagedPairsAreRefusedUnchanged) {
  struct Case {
    const char* name;
    Bytes index;      // empty: no index file
    bool data = true;  // false: no data file
    const char* file;  // the file the box names
  };
  const Bytes& s = sound_index;
  Bytes cut(s.begin(), s.begin() + 600);
  Bytes no_signature = s;
  no_signature[vrn::kHeaderSignature] = 0;
  Bytes root_count = s;
  root_count[512 + 249] = 255;
  Bytes header_only(s.begin(), s.begin() + 512);
  const Case cases[] = {
      {"index cut to 600 bytes", cut, true, ".IDX"},
      {"index cut to its header", header_only, true, ".IDX"},
      {"index cut inside its header", Bytes(s.begin(), s.begin() + 200), true, ".IDX"},
      {"signature missing", no_signature, true, ".IDX"},
      {"root key count 255", root_count, true, ".IDX"},
      {"root beyond the next page", with_word(s, vrn::kHeaderKeyRoots, 7), true, ".IDX"},
      {"root page 1", with_word(s, vrn::kHeaderKeyRoots, 1), true, ".IDX"},
      {"root far out", with_word(s, vrn::kHeaderKeyRoots, 0x7000), true, ".IDX"},
      {"alternate root out of range", with_word(s, vrn::kHeaderKeyRoots + 6, 40), true, ".IDX"},
      {"root is a leaf of the tree", with_word(s, vrn::kHeaderKeyRoots, 3), true, ".IDX"},
      {"next page 0", with_word(s, vrn::kHeaderNextPage, 0), true, ".IDX"},
      {"next page past 32767", with_word(s, vrn::kHeaderNextPage, 40000), true, ".IDX"},
      {"next record 0", with_word(s, vrn::kHeaderNextRecord, 0), true, ".IDX"},
      {"free page head out of range", with_word(s, vrn::kHeaderFreePage, 9), true, ".IDX"},
      {"free page head names a leaf", with_word(s, vrn::kHeaderFreePage, 3), true, ".IDX"},
      {"free record head past the next record", with_word(s, vrn::kHeaderFreeRecord, 8), true, ".IDX"},
      {"index zero-filled beside records", Bytes(512, 0), true, ".IDX"},
      {"index empty beside records", Bytes{}, true, ".IDX"},
      {"data file missing, records named", s, false, ".DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(base + ".IDX");
    std::filesystem::remove(base + ".DAT");
    write_bytes(base + ".IDX", c.index);
    if (c.data) write_bytes(base + ".DAT", sound_data);
    g_reports.clear();
    Pair p;
    EXPECT_EQ(p.open(base), vrn::kOpenDamaged);
    EXPECT_FALSE(p.file().open);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].code, vrn::kReportDamaged);
    EXPECT_EQ(g_reports[0].title, "DAMAGED FILE - " + base + c.file);
    EXPECT_EQ(file_bytes(base + ".IDX"), c.index);
    EXPECT_EQ(exists(".DAT"), c.data);
    if (c.data) {
      EXPECT_EQ(file_bytes(base + ".DAT"), sound_data);
    }
    EXPECT_EQ(host::dos_open_handle_count(), 0);
  }
  // An index missing beside a data file that holds records is not made
  // afresh either: the records would be given out again.
  std::filesystem::remove(base + ".IDX");
  write_bytes(base + ".DAT", sound_data);
  Pair p;
  EXPECT_EQ(p.open(base), vrn::kOpenDamaged);
  EXPECT_FALSE(exists(".IDX"));
  EXPECT_EQ(file_bytes(base + ".DAT"), sound_data);
}

TEST_F(KeyedOpenTest, OnlyMissingOrBlankPairsAreMadeFresh) {
  struct Case {
    const char* name;
    int index;  // -1 missing, else that many zero bytes
    int data;
  };
  const Case cases[] = {
      {"both missing", -1, -1},         {"index missing, data blank", -1, 512},
      {"both empty", 0, 0},             {"both one zero block", 512, 512},
      {"data missing, index blank", 512, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(base + ".IDX");
    std::filesystem::remove(base + ".DAT");
    if (c.index >= 0) write_bytes(base + ".IDX", Bytes(static_cast<size_t>(c.index), 0));
    if (c.data >= 0) write_bytes(base + ".DAT", Bytes(static_cast<size_t>(c.data), 0));
    g_reports.clear();
    Pair p;
    ASSERT_EQ(p.open(base), 0);
    EXPECT_GT(p.store("K1", "one"), 0);
    EXPECT_EQ(p.close(), 0);
    EXPECT_TRUE(g_reports.empty());
    vrn::KeyedCheck report;
    EXPECT_TRUE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << report.message;
    EXPECT_EQ(report.keys[0], 1u);
  }
}

// Damage below the root is met by the commands: the first one that meets
// it reports it, the slot then takes no change, and neither file changes.
TEST_F(KeyedOpenTest, DamageMetByACommandIsReportedAndStopsChanges) {
  struct Case {
    const char* name;
    size_t offset;
    Bytes bytes;
  };
  const Case cases[] = {
      {"leaf key count 255", 2 * 512 + 249, {255}},
      {"leaf kind 7", 3 * 512, {7}},
      {"child page 0", 512 + 84 + 2, {0, 0}},
      {"child beyond the file", 512 + 84 + 2, {0x00, 0x70}},
      {"leaf next page cut off", 3 * 512 + 254, {0x00, 0x70}},
      {"free record head names a live record", vrn::kHeaderFreeRecord, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes idx = sound_index;
    std::copy(c.bytes.begin(), c.bytes.end(), idx.begin() + static_cast<long>(c.offset));
    write_bytes(base + ".IDX", idx);
    write_bytes(base + ".DAT", sound_data);
    g_reports.clear();
    Pair p;
    ASSERT_EQ(p.open(base), 0);
    const Bytes opened = file_bytes(base + ".IDX");  // the open stamps date and time only
    for (int r = p.call('F'), i = 0; r > 0 && i < 10; r = p.call('N'), ++i) {
    }
    for (const char* k : {"A1", "B2", "C2"}) p.call('G', k);
    // Stores of new keys (A0 goes into the first leaf, the root splits
    // nothing) and of existing ones, deletes, numbered writes.
    p.store("A0", "new");
    p.store("Z9", "new");
    p.store("B1", "changed");
    p.call('D', "C1");
    p.call('U', "", 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].code, vrn::kReportDamaged);
    EXPECT_EQ(g_reports[0].title, "DAMAGED FILE - " + base + ".IDX");
    EXPECT_EQ(p.call('S', "B1"), 0);
    EXPECT_EQ(p.close(), 0);
    EXPECT_EQ(file_bytes(base + ".IDX"), opened);
    EXPECT_EQ(file_bytes(base + ".DAT"), sound_data);
  }
}

}  // namespace
