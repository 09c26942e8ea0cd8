// The integrity checker against single damages of a sound pair, and the
// engine's commands on those damaged pairs: each damage is named, and no
// command crashes, loops or reports success where the tree cannot hold.
#include "vrnlib/keyed/keyed_check.h"

#include <gtest/gtest.h>

#include "tests/support/keyed_damage_cases.h"
#include "tests/support/keyed_test_support.h"

namespace {

using namespace keyed_test;

class KeyedCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    build_two_level(base, {{"A1", "A2", "A3"}, {"B1", "B2"}, {"C1", "C2"}});
  }
  Scratch scratch;
  std::string base = scratch.base();
};

TEST_F(KeyedCheckTest, SoundPairPassesWithItsCounts) {
  vrn::KeyedCheck report;
  ASSERT_TRUE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << report.message;
  EXPECT_EQ(report.keys[0], 7u);
  EXPECT_EQ(report.depth[0], 2);
  EXPECT_EQ(report.live_pages, 4u);
}

TEST_F(KeyedCheckTest, EachDamageIsNamedAndCommandsSurviveIt) {
  // One free page after the tree for the free list cases.
  const Bytes sound = index_with_free_page(base);
  for (const Damage& d : kDamages) {
    write_bytes(base + ".IDX", damaged_index(sound, d));
    vrn::KeyedCheck report;
    EXPECT_FALSE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << d.name;
    EXPECT_NE(std::string(report.message).find(d.message), std::string::npos) << d.name << ": " << report.message;

    host::start_headless();
    Pair p;
    // Damage the open sees is refused there (keyed_open_test.cc).
    const int16_t opened = p.open(base);
    ASSERT_TRUE(opened == 0 || opened == vrn::kOpenDamaged) << d.name;
    if (opened != 0) continue;
    for (const char* k : {"A1", "B2", "C2", "Q"}) {
      for (char c : {'G', 'Y', 'S', 'D'}) p.call(c, k);
    }
    for (char c : {'F', 'N', 'N', 'P', 'L', 'P', 'N'}) p.call(c);
    EXPECT_EQ(p.close(), 0) << d.name;
  }
}

// The page image a browse steps into is checked once; one that fails
// stops every later step on it, and a search that reads sound pages
// again lets the browse go on from there.
TEST_F(KeyedCheckTest, ABrowseThatMeetsAnUnsoundLeafStaysStopped) {
  Bytes idx = file_bytes(base + ".IDX");
  idx[3 * 512 + vrn::kPageCount] = 200;  // the middle leaf, page 4
  write_bytes(base + ".IDX", idx);
  Pair p;
  ASSERT_EQ(p.open(base), 0);
  EXPECT_EQ(p.call('F'), 1);
  EXPECT_EQ(p.call('N'), 2);
  EXPECT_EQ(p.call('N'), 3);
  for (char c : {'N', 'N', 'P', 'N', 'P'}) EXPECT_EQ(p.call(c), 0) << c;
  EXPECT_EQ(p.call('G', "C1"), 6);
  EXPECT_EQ(p.call('N'), 7);
  EXPECT_EQ(p.key_text(), "C2");
  EXPECT_EQ(p.call('P'), 6);
  EXPECT_EQ(p.call('P'), 0);  // back into the unsound leaf
  EXPECT_EQ(p.call('N'), 0);
  EXPECT_EQ(p.call('L'), 7);
  EXPECT_EQ(p.call('P'), 6);
  EXPECT_EQ(p.close(), 0);
}

TEST_F(KeyedCheckTest, TruncatedAndCyclicIndexesEndCommandsQuietly) {
  struct Case {
    const char* name;
    size_t keep;      // bytes of the index file kept
    size_t offset;    // then these bytes written
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"root page cut off", 700, 0, {}},
      {"header only", 512, 0, {}},
      {"root names itself as child 0", 2560, 512 + 84, {2, 0}},
      {"root names itself everywhere", 2560, 512 + 84, {2, 0, 2, 0, 2, 0}},
  };
  Bytes sound = file_bytes(base + ".IDX");
  for (const Case& c : cases) {
    Bytes idx(sound.begin(), sound.begin() + static_cast<long>(c.keep));
    std::copy(c.bytes.begin(), c.bytes.end(), idx.begin() + static_cast<long>(c.offset));
    write_bytes(base + ".IDX", idx);
    host::start_headless();
    Pair p;
    const int16_t opened = p.open(base);
    ASSERT_TRUE(opened == 0 || opened == vrn::kOpenDamaged) << c.name;
    if (opened != 0) continue;
    EXPECT_EQ(p.call('G', "A1"), 0) << c.name;
    EXPECT_EQ(p.call('D', "A1"), 0) << c.name;
    p.call('S', "B9");
    p.call('F');
    p.call('L');
    for (int i = 0; i < 10; ++i) p.call('N');
    EXPECT_EQ(p.close(), 0) << c.name;
  }
}

}  // namespace
