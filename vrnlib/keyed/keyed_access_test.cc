// The commands of keyed_access on small pairs: file layouts, the browse
// commands, splits and merges at their exact thresholds, the preconditions.
#include "vrnlib/keyed/keyed_access.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "host/clock.h"
#include "host/dos_files.h"
#include "tests/support/keyed_test_support.h"
#include "vrnlib/keyed/keyed_page.h"

namespace {

using namespace keyed_test;
using vrn::get_uword;

class KeyedAccess : public ::testing::Test {
 protected:
  void SetUp() override { host::start_headless(); }
  void TearDown() override {
    for (uint16_t s = 0; s < vrn::kSlotCount; ++s) {
      if (vrn::keyed_slot(s).open) {
        Pair p;
        p.slot = s;
        p.close();
      }
    }
  }
  void expect_sound(Pair& p) {
    vrn::KeyedCheck report;
    EXPECT_TRUE(p.check(&report)) << report.message;
  }
  Scratch scratch;
  std::string base = scratch.base();
};

TEST_F(KeyedAccess, OpenCreatesHeaderAndZeroDataFile) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  Bytes idx = file_bytes(base + ".IDX");
  Bytes dat = file_bytes(base + ".DAT");
  ASSERT_EQ(idx.size(), 512u);
  EXPECT_EQ(dat, Bytes(512, 0));
  EXPECT_EQ(std::string(idx.begin(), idx.begin() + 8), "07/02/93");
  EXPECT_EQ(std::string(idx.begin() + 10, idx.begin() + 18), "12:00:00");
  EXPECT_EQ(std::string(idx.begin() + 114, idx.begin() + 122), "07/02/93");
  EXPECT_EQ(get_uword(idx.data(), 18), 2);
  EXPECT_EQ(get_uword(idx.data(), 20), 0);
  EXPECT_EQ(get_uword(idx.data(), 22), 1);
  EXPECT_EQ(get_uword(idx.data(), 24), 0);
  EXPECT_EQ(Bytes(idx.begin() + 108, idx.begin() + 114), Bytes({0xF6, 0xB7, 0xDB, 0x9A, 0xC6, 0xFB}));
  Bytes zeros_expected = idx;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22}) zeros_expected[i] = 0;
  for (int i = 108; i < 122; ++i) zeros_expected[i] = 0;
  EXPECT_EQ(zeros_expected, Bytes(512, 0)) << "every other header byte is zero";
  expect_sound(p);
}

TEST_F(KeyedAccess, BadSignatureIsRefusedAndReopenRestamps) {
  // An index without its signature beside data is damage, never a new
  // header over the old pages: both files stay as they are.
  Bytes junk(1024, 0x5A);
  write_bytes(base + ".IDX", junk);
  write_bytes(base + ".DAT", Bytes(300, 0x11));
  Pair p;
  EXPECT_EQ(p.open(base), vrn::kOpenDamaged);
  EXPECT_EQ(file_bytes(base + ".IDX"), junk);
  EXPECT_EQ(file_bytes(base + ".DAT"), Bytes(300, 0x11));

  std::remove((base + ".IDX").c_str());
  std::remove((base + ".DAT").c_str());
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('F'), 0);
  p.close();
  host::set_clock(host::DateTime{1994, 12, 31, 6, 23, 59, 58, 0});
  ASSERT_EQ(p.open(base), 0);
  Bytes idx = file_bytes(base + ".IDX");
  EXPECT_EQ(std::string(idx.begin(), idx.begin() + 8), "12/31/94");
  EXPECT_EQ(std::string(idx.begin() + 10, idx.begin() + 18), "23:59:58");
  EXPECT_EQ(std::string(idx.begin() + 114, idx.begin() + 122), "07/02/93") << "creation date kept";
}

TEST_F(KeyedAccess, RecordsAndPagesSitAtTheirOffsets) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  p.set_fields("THIRD", "record three");
  for (int16_t r : {1, 2, 3}) EXPECT_EQ(vrn::keyed_access(0, 0, 'U', p.key, 2, p.buffers, kOffsets, kNumbers, kLength), r);
  Bytes dat = file_bytes(base + ".DAT");
  ASSERT_GE(dat.size(), 384u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dat[256])), "THIRD");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dat[316])), "record three");
  EXPECT_EQ(file_bytes(base + ".IDX").size(), 512u) << "\"U\" leaves the index alone";

  // "U" with a number rewrites only the transferred field of that record.
  p.count = 1;
  p.set_fields("3RD", "ignored");
  EXPECT_EQ(vrn::keyed_access(0, 3, 'U', p.key, 1, p.buffers, kOffsets, kNumbers, kLength), 3);
  dat = file_bytes(base + ".DAT");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dat[256])), "3RD");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dat[316])), "record three");

  // The first search of a never-used index makes page 2 its root, at byte 512.
  EXPECT_EQ(p.call('G', "X"), 0);
  Bytes idx = file_bytes(base + ".IDX");
  EXPECT_EQ(idx.size(), 1024u);
  EXPECT_EQ(get_uword(idx.data(), 28), 2);
  EXPECT_EQ(get_uword(idx.data(), 18), 3);
  p.count = 2;
  for (int i = 0; i < 300; ++i) p.store("K" + std::to_string(1000 + i), "");
  idx = file_bytes(base + ".IDX");
  ASSERT_GE(idx.size(), 1536u);
  EXPECT_EQ(vrn::page_parent(idx.data() + 1024), get_uword(idx.data(), 28)) << "page 3 at byte 1024";
}

TEST_F(KeyedAccess, FreeRecordListIsLastInFirstOut) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  for (int i = 1; i <= 7; ++i) ASSERT_EQ(p.store("KEY" + std::to_string(i), "data"), i);
  EXPECT_EQ(p.call('D', "KEY4"), 0);
  EXPECT_EQ(p.call('D', "KEY7"), 0);
  Bytes dat = file_bytes(base + ".DAT");
  Bytes record7(dat.begin() + 6 * 128, dat.begin() + 7 * 128);
  Bytes expected(128, 0);
  expected[0] = 4;
  EXPECT_EQ(record7, expected);
  EXPECT_EQ(get_uword(file_bytes(base + ".IDX").data(), 24), 7);
  EXPECT_EQ(p.store("NEW", "x"), 7);
  EXPECT_EQ(get_uword(file_bytes(base + ".IDX").data(), 24), 4);
  EXPECT_EQ(p.call('D', "ABSENT"), 0);
  EXPECT_EQ(p.call('G', "KEY4"), 0);
  expect_sound(p);
}

TEST_F(KeyedAccess, StoreTwiceKeepsRecordAndIndex) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  int16_t r = p.store("IBM", "International");
  Bytes idx_before = file_bytes(base + ".IDX");
  host::set_clock(host::DateTime{1995, 1, 2, 1, 3, 4, 5, 0});
  p.count = 1;
  p.set_fields("IBM2", "not written");
  EXPECT_EQ(p.call('S', "IBM"), r);
  EXPECT_EQ(file_bytes(base + ".IDX"), idx_before) << "index untouched, not even restamped";
  p.count = 2;
  EXPECT_EQ(p.call('G', "IBM"), r);
  EXPECT_STREQ(p.field1, "IBM2");
  EXPECT_STREQ(p.field2, "International");
}

TEST_F(KeyedAccess, FirstOnNoRootAndOnEmptiedIndex) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  std::memcpy(p.key, "UNCHANGED", 10);
  EXPECT_EQ(vrn::keyed_access(0, 0, 'F', p.key, 2, p.buffers, kOffsets, kNumbers, kLength), 0);
  EXPECT_STREQ(p.key, "UNCHANGED");
  EXPECT_EQ(file_bytes(base + ".IDX").size(), 512u);
  p.store("A", "");
  p.call('D', "A");
  std::memcpy(p.key, "UNCHANGED", 10);
  EXPECT_EQ(vrn::keyed_access(0, 0, 'F', p.key, 2, p.buffers, kOffsets, kNumbers, kLength), 0);
  EXPECT_STREQ(p.key, "");
  EXPECT_EQ(p.call('L'), 0);
}

TEST_F(KeyedAccess, BrowseStopsAtBothEnds) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  std::vector<std::string> keys = numbered_keys("B", 200, 12);
  for (const auto& k : keys) p.store(k, "v" + k);
  std::vector<std::string> seen;
  for (int16_t r = p.call('F'); r != 0; r = p.call('N')) {
    seen.push_back(p.key_text());
    EXPECT_EQ(std::string(p.field2), "v" + p.key_text());
  }
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(p.call('L'), 200);
  EXPECT_EQ(p.key_text(), keys.back());
  EXPECT_EQ(p.call('N'), 0) << "past the last key";
  EXPECT_GT(p.call('F'), 0);
  EXPECT_EQ(p.call('P'), 0) << "before the first key";
  std::vector<std::string> back;
  for (int16_t r = p.call('L'); r != 0; r = p.call('P')) back.push_back(p.key_text());
  EXPECT_EQ(back, std::vector<std::string>(keys.rbegin(), keys.rend()));
  // Repositioned by "G", then a step each way.
  EXPECT_GT(p.call('G', keys[100]), 0);
  EXPECT_GT(p.call('N'), 0);
  EXPECT_EQ(p.key_text(), keys[101]);
  EXPECT_GT(p.call('G', keys[100]), 0);
  EXPECT_GT(p.call('P'), 0);
  EXPECT_EQ(p.key_text(), keys[99]);
}

TEST_F(KeyedAccess, NearestIsTheLastKeyCompared) {
  struct Case {
    std::vector<std::string> keys;
    std::string sought;
    std::string nearest;
  };
  const Case cases[] = {
      {{"B", "D"}, "C", "D"},          // compares B, then D
      {{"B", "D", "F"}, "C", "B"},     // compares D, then B
      {{"B", "D", "F"}, "E", "F"},     // compares D, then F
      {{"B", "D", "F"}, "A", "B"},
      {{"B", "D", "F"}, "Z", "F"},
  };
  for (const Case& c : cases) {
    Scratch s;
    Pair p;
    ASSERT_EQ(p.open(s.base()), 0);
    for (const auto& k : c.keys) p.store(k, "");
    EXPECT_EQ(p.call('Y', c.sought), 0);
    EXPECT_EQ(p.key_text(), c.nearest) << c.sought;
    EXPECT_EQ(p.call('Y', "D"), 2) << "an exact key is found as by \"G\"";
    p.close();
  }
}

TEST_F(KeyedAccess, LeafSplitsAt81KeysWhateverTheirLength) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  std::vector<std::string> keys = numbered_keys("", 81, 2);  // "00".."80": 162 bytes
  for (int i = 0; i < 80; ++i) p.store(keys[i], "");
  uint16_t root = p.file().key_roots[0];
  p.store(keys[80], "");
  EXPECT_EQ(p.file().key_roots[0], root) << "the 81st key goes in place";
  Bytes idx = file_bytes(base + ".IDX");
  EXPECT_EQ(vrn::page_count(idx.data() + (root - 1) * 512), 81);
  p.store("9", "");
  EXPECT_NE(p.file().key_roots[0], root) << "the 82nd splits the full leaf";
  expect_sound(p);
}

TEST_F(KeyedAccess, TenByteKeysSplitAtFourteen) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  std::vector<std::string> keys = numbered_keys("K", 23, 10);
  for (const auto& k : keys) p.store(k, "");  // 22 fill the leaf, the 23rd splits it
  Bytes idx = file_bytes(base + ".IDX");
  uint16_t root = p.file().key_roots[0];
  const uint8_t* r = idx.data() + (root - 1) * 512;
  ASSERT_EQ(vrn::page_kind(r), vrn::kInternal);
  ASSERT_EQ(vrn::page_count(r), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vrn::key_bytes(r, 1)), 10), keys[12]);
  const uint8_t* left = idx.data() + (vrn::page_pointer(r, 0) - 1) * 512;
  const uint8_t* right = idx.data() + (vrn::page_pointer(r, 1) - 1) * 512;
  EXPECT_EQ(vrn::page_count(left), 12);
  EXPECT_EQ(vrn::key_offset(left, 13), 121);
  EXPECT_EQ(vrn::page_count(right), 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vrn::key_bytes(right, 1)), 10), keys[12]);
  expect_sound(p);
}

TEST_F(KeyedAccess, TinyKeysSplitInTheMiddle) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  for (int c = 'A'; c < 'A' + 82; ++c) p.store(std::string(1, static_cast<char>(c)), "");
  Bytes idx = file_bytes(base + ".IDX");
  const uint8_t* r = idx.data() + (p.file().key_roots[0] - 1) * 512;
  ASSERT_EQ(vrn::page_kind(r), vrn::kInternal);
  EXPECT_EQ(vrn::page_count(idx.data() + (vrn::page_pointer(r, 0) - 1) * 512), 40);
  EXPECT_EQ(vrn::page_count(idx.data() + (vrn::page_pointer(r, 1) - 1) * 512), 42);
  expect_sound(p);
}

TEST_F(KeyedAccess, DeletingFirstKeyOfLaterLeafReplacesSeparator) {
  build_two_level(base, {{"A1", "A2"}, {"B1", "B2", "B3"}, {"C1", "C2"}});
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('D', "B1"), 0);
  Bytes idx = file_bytes(base + ".IDX");
  const uint8_t* root = idx.data() + 512;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vrn::key_bytes(root, 1)), 2), "B2");
  for (const char* k : {"A1", "A2", "B2", "B3", "C1", "C2"}) EXPECT_GT(p.call('G', k), 0) << k;
  expect_sound(p);
}

TEST_F(KeyedAccess, LeafMergesOnlyBelowTheLimit) {
  // The leaf under test holds 17 keys of 7 bytes and one of 10: deleting the
  // 10-byte key leaves end offset 120.
  std::vector<std::string> middle = numbered_keys("M", 17, 7);
  middle.push_back("MZZZZZZZZZ");
  struct Case {
    int right_keys, right_length;  // right neighbour: end offset 1 + keys x length
    bool merged;
  };
  const Case cases[] = {{19, 6, false}, {11, 9, true}};  // end offsets 115 and 100
  for (const Case& c : cases) {
    Scratch s;
    std::string b = s.base();
    std::vector<std::string> left = numbered_keys("A", 19, 6);  // end offset 115, too full as well
    build_two_level(b, {left, middle, numbered_keys("R", c.right_keys, c.right_length)});
    Pair p;
    ASSERT_EQ(p.open(b), 0);
    EXPECT_EQ(p.call('D', "MZZZZZZZZZ"), 0);
    Bytes idx = file_bytes(b + ".IDX");
    const uint8_t* leaf = idx.data() + (4 - 1) * 512;
    EXPECT_EQ(vrn::page_count(leaf), c.merged ? 17 + c.right_keys : 17);
    EXPECT_EQ(vrn::page_end_offset(leaf), c.merged ? 219 : 120);
    EXPECT_EQ(vrn::page_count(idx.data() + 512), c.merged ? 1 : 2) << "root keys";
    if (c.merged) {
      EXPECT_EQ(get_uword(idx.data(), 20), 5) << "the absorbed page is free";
    }
    vrn::KeyedCheck report;
    EXPECT_TRUE(p.check(&report)) << report.message;
    p.close();
  }
}

TEST_F(KeyedAccess, MergeIntoSingleLeafCollapsesRoot) {
  build_two_level(base, {numbered_keys("A", 10, 9), numbered_keys("B", 10, 9)});
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('D', "A00000003"), 0);
  EXPECT_EQ(p.file().key_roots[0], 3);
  Bytes idx = file_bytes(base + ".IDX");
  EXPECT_EQ(vrn::page_parent(idx.data() + 2 * 512), 0) << "the new root has no parent";
  EXPECT_EQ(vrn::page_count(idx.data() + 2 * 512), 19);
  expect_sound(p);
}

TEST_F(KeyedAccess, MergeNeedsRoomForTheKeyCount) {
  // 45 + 44 two-byte keys fit by bytes (end offsets 89 and 91) but not in 81 slots.
  build_two_level(base, {numbered_keys("", 45, 2), numbered_keys("", 45, 2, 45)});
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('D', "03"), 0);
  expect_sound(p);
  EXPECT_EQ(p.call('G', "89"), 90);
}

TEST_F(KeyedAccess, EmptiedFirstLeafHandsOverToTheNext) {
  build_two_level(base, {{"A"}, {"B", "C"}, {"D", "E"}});
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('D', "A"), 0);
  EXPECT_GT(p.call('F'), 0);
  EXPECT_EQ(p.key_text(), "B");
  expect_sound(p);
  EXPECT_EQ(p.call('D', "B"), 0);
  EXPECT_EQ(p.call('D', "C"), 0);
  EXPECT_GT(p.call('F'), 0);
  EXPECT_EQ(p.key_text(), "D");
  expect_sound(p);
}

TEST_F(KeyedAccess, LongerSeparatorSplitsAFullParent) {
  // The root holds 228 key bytes; its 1-byte separator "B" is replaced by a
  // 59-byte key when "B" goes.
  std::string long_b = "B" + std::string(58, 'x');
  std::vector<std::vector<std::string>> leaves = {{"A"}, {"B", long_b}};
  for (char c : {'C', 'D', 'E'}) leaves.push_back({c + std::string(56, c)});
  leaves.push_back({"F" + std::string(55, 'F')});
  build_two_level(base, leaves);
  Bytes idx = file_bytes(base + ".IDX");
  ASSERT_EQ(vrn::page_end_offset(idx.data() + 512), 229);
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('D', "B"), 0);
  vrn::KeyedCheck report;
  EXPECT_TRUE(p.check(&report)) << report.message;
  EXPECT_EQ(report.depth[0], 3) << "the root split";
  for (const auto& leaf : leaves)
    for (const auto& k : leaf)
      if (k != "B") {
        EXPECT_GT(p.call('G', k), 0) << k;
      }
}

TEST_F(KeyedAccess, FailedOpenLeavesTheSlotClosed) {
  Pair p;
  EXPECT_EQ(p.open(scratch.dir + "/missing/PAIR"), 1);
  EXPECT_GT(host::exhausted_reads(), 0) << "the open failure was shown";
  EXPECT_EQ(vrn::keyed_slot(0).open, 0);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
  EXPECT_EQ(p.open(scratch.dir + "/" + std::string(56, 'N')), -2) << "no room for the extension";
  EXPECT_EQ(vrn::keyed_slot(0).open, 0);
}

TEST_F(KeyedAccess, AlternateKeysShareRecords) {
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  int16_t r = p.store("IBM", "International");
  p.set_fields("BIGBLUE", "");
  EXPECT_EQ(p.call('Q', "IBM", 1), r);
  EXPECT_EQ(p.call('Q', "IBM", 1), r) << "already there";
  EXPECT_EQ(p.call('Q', "NONE", 1), 0);
  EXPECT_EQ(p.call('G', "BIGBLUE", 1), r);
  EXPECT_STREQ(p.field2, "International");
  EXPECT_EQ(p.call('Z', "BIGBLUE", 1), 0);
  EXPECT_EQ(p.call('G', "BIGBLUE", 1), 0);
  EXPECT_EQ(p.call('G', "IBM"), r) << "\"Z\" keeps the record";
  expect_sound(p);
}

TEST_F(KeyedAccess, PreconditionsRefuseQuietly) {
  Pair p;
  EXPECT_EQ(p.call('C'), 0) << "close of a closed slot";
  EXPECT_EQ(p.call('G', "X"), 0);
  ASSERT_EQ(p.open(base), 0);
  vrn::KeyedFile before = p.file();
  EXPECT_EQ(p.open(scratch.base("OTHER")), 0) << "open of an open slot";
  EXPECT_EQ(std::memcmp(&before, &p.file(), sizeof before), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.base("OTHER") + ".IDX"));
  char key[60] = "X";
  EXPECT_EQ(vrn::keyed_access(3, 0, 'G', key, 0, nullptr, kOffsets, kNumbers, kLength), 0);
  EXPECT_EQ(p.call('X', "K"), 0) << "unknown letter";
  for (char c : {'G', 'R', 'Y', 'S', 'D', 'Q', 'Z'}) EXPECT_EQ(p.call(c, ""), 0) << c;
  EXPECT_EQ(file_bytes(base + ".IDX").size(), 512u) << "nothing was searched";
  EXPECT_EQ(p.close(), 0);
  EXPECT_EQ(vrn::keyed_slot(0).open, 0);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

// A page read is used only when its kind, count and every key length
// (1 to 59 bytes, from the offsets) are sound; one bad key anywhere in a
// full page makes the whole page unsound.
TEST(KeyedPage, SoundnessByKindCountAndEveryKeyLength) {
  struct Case {
    const char* what;
    uint8_t kind;
    int count;
    int bad_key;      // 0: every key 2 bytes long; else this key gets `bad_length`
    int bad_length;
    bool sound;
  };
  const Case cases[] = {
      {"empty leaf", vrn::kLeaf, 0, 0, 0, true},
      {"full internal page", vrn::kInternal, 81, 0, 0, true},
      {"kind 2", 2, 3, 0, 0, false},
      {"82 keys", vrn::kLeaf, 82, 0, 0, false},
      {"first key 59 bytes", vrn::kLeaf, 3, 1, 59, true},
      {"first key 60 bytes", vrn::kLeaf, 3, 1, 60, false},
      {"middle key 1 byte", vrn::kLeaf, 40, 20, 1, true},
      {"middle key 0 bytes", vrn::kLeaf, 40, 20, 0, false},
      {"last key of a full page 0 bytes", vrn::kLeaf, 81, 81, 0, false},
      {"last key of a full page 60 bytes", vrn::kLeaf, 81, 81, 60, false},
      {"offsets going back", vrn::kLeaf, 3, 2, -1, false},
  };
  for (const Case& c : cases) {
    uint8_t page[512] = {};
    page[vrn::kPageKind] = c.kind;
    page[vrn::kPageCount] = static_cast<uint8_t>(c.count);
    // Offsets are bytes: lay them out modulo 256 as a damaged page may.
    int offset = 1;
    for (int k = 1; k <= c.count + 1 && k < 83; ++k) {
      page[vrn::kPageOffsets + k] = static_cast<uint8_t>(offset);
      offset += k == c.bad_key ? c.bad_length : 2;
    }
    EXPECT_EQ(vrn::page_is_sound(page), c.sound) << c.what;
  }
}

}  // namespace
