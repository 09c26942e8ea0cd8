// A pair at the end of its 16-bit record and page numbers: a store that
// cannot have every record and page it needs is refused with kStoreFull
// before anything is written; one that can is made as ever.
#include <gtest/gtest.h>

#include <chrono>

#include "host/dos_files.h"
#include "host/memory_file_system.h"
#include "tests/support/keyed_test_support.h"
#include "vrnlib/keyed/keyed_tree.h"

namespace {

using namespace keyed_test;

class KeyedLimit : public ::testing::Test {
 protected:
  void SetUp() override { host::start_headless(); }
  void TearDown() override {
    host::dos_close_all();
    host::set_file_system(nullptr);
    vrn::set_record_limit(vrn::kMaxRecordNumber);
  }
  // Rewrites one word of the index header on disk.
  void put_header_word(int offset, uint16_t value) {
    Bytes idx = file_bytes(base + ".IDX");
    vrn::put_word_le(idx.data(), offset, value);
    write_bytes(base + ".IDX", idx);
  }
  Scratch scratch;
  std::string base = scratch.base();
};

// The store's bytes: both files as they are while the pair is open.
struct PairBytes {
  Bytes index, data;
  bool operator==(const PairBytes&) const = default;
};

TEST_F(KeyedLimit, StoreWithoutItsRecordOrPagesChangesNothing) {
  const std::vector<std::string> full_leaf = numbered_keys("", 81, 2);  // a leaf full by count
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> leaves;
    uint16_t next_page;    // 0: as built
    uint16_t next_record;  // 0: as built
    std::string key;
    bool refused;
  } cases[] = {
      {"no record number left", {{"A", "C"}}, 0, 32768, "B", true},
      {"no page for the split of a full leaf", {full_leaf}, 32768, 0, "5", true},
      {"one page where the root split needs two", {full_leaf}, 32767, 0, "5", true},
      {"two pages for the root split", {full_leaf}, 32766, 0, "5", false},
      {"no page needed: the leaf has room", {{"A", "C"}}, 32768, 0, "B", false},
      {"a key in the list keeps its record", {{"A", "C"}}, 32768, 32768, "C", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_two_level(base, c.leaves);
    if (c.next_page) put_header_word(vrn::kHeaderNextPage, c.next_page);
    if (c.next_record) put_header_word(vrn::kHeaderNextRecord, c.next_record);
    Pair p;
    ASSERT_EQ(p.open(base), 0);
    const PairBytes before{file_bytes(base + ".IDX"), file_bytes(base + ".DAT")};
    EXPECT_EQ(vrn::keyed_store_fits(0, 0, c.key.c_str()), !c.refused);
    const int16_t r = p.store(c.key, "data");
    if (c.refused) {
      EXPECT_EQ(r, vrn::kStoreFull);
      EXPECT_EQ((PairBytes{file_bytes(base + ".IDX"), file_bytes(base + ".DAT")}), before);
      EXPECT_EQ(p.call('G', c.key), 0);
    } else {
      EXPECT_GT(r, 0);
      EXPECT_EQ(p.call('G', c.key), r);
    }
    p.close();
    vrn::KeyedCheck report;
    EXPECT_TRUE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << report.message;
  }
}

// Records freed by deletes are given again when the numbers are used up.
TEST_F(KeyedLimit, FreedRecordIsTakenAtTheLimit) {
  vrn::set_record_limit(2);
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.store("A", "1"), 1);
  EXPECT_EQ(p.store("B", "2"), 2);
  EXPECT_EQ(p.store("C", "3"), vrn::kStoreFull);
  EXPECT_EQ(p.call('D', "A"), 0);
  EXPECT_EQ(p.store("C", "3"), 1);
  EXPECT_EQ(p.store("D", "4"), vrn::kStoreFull);
  p.close();
}

// A list filled to its last record number through the engine, in memory:
// every key is there, and the next new key is refused without a write.
TEST_F(KeyedLimit, ListFilledToTheLastRecordNumber) {
  host::MemoryFileSystem memory;
  ASSERT_TRUE(memory.make_directory("/L").ok());
  host::set_file_system(&memory);
  Pair p;
  ASSERT_EQ(p.open("/L/LIST"), 0);
  char key[8];
  int stored = 0;
  for (int i = 0; i < vrn::kMaxRecordNumber; ++i) {
    std::snprintf(key, sizeof key, "T%05d", i);
    if (p.store(key, "") != i + 1) break;
    ++stored;
  }
  EXPECT_EQ(stored, vrn::kMaxRecordNumber) << host::screen_text();
  const host::FileImage full = memory.image();
  EXPECT_FALSE(vrn::keyed_store_fits(0, 0, "U"));
  EXPECT_EQ(p.store("U", ""), vrn::kStoreFull);
  EXPECT_EQ(memory.image(), full);
  EXPECT_EQ(p.store("T00007", "again"), 8) << "a key in the list is still stored over";
  p.close();
  vrn::KeyedCheck report;
  ASSERT_TRUE(vrn::check_keyed_pair("/L/LIST", kLength, &report)) << report.message;
  EXPECT_EQ(report.keys[0], static_cast<uint32_t>(vrn::kMaxRecordNumber));
}

}  // namespace
