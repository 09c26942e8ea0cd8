// The integrity checker against single damages of a sound pair, and the
// engine's commands on those damaged pairs: each damage is named, and no
// command crashes, loops or reports success where the tree cannot hold.
#include "vrnlib/keyed/keyed_check.h"

#include <gtest/gtest.h>

#include "vrnlib/keyed/keyed_test_support.h"

namespace {

using namespace keyed_test;

// Pages of the built pair: 2 = root, 3 to 5 = leaves.
struct Damage {
  const char* name;
  size_t offset;  // in the index file
  std::vector<uint8_t> bytes;
  const char* message;  // part of the checker's message
};

const Damage kDamages[] = {
    {"signature", 108, {0}, "signature"},
    {"leaf kind", 2 * 512 + 0, {7}, "kind 7"},
    {"count above 81", 2 * 512 + 249, {200}, "key count 200"},
    {"offsets out of order", 2 * 512 + 2, {0x40}, "out of order"},
    {"keys out of order", 2 * 512 + 256, {'Z'}, "out of order"},
    {"next-page cycle", 3 * 512 + 254, {3, 0}, "next page"},
    {"child is the root", 512 + 84 + 2, {2, 0}, "reached twice"},
    {"child beyond the file", 512 + 84 + 2, {0x00, 0x70}, "outside pages"},
    {"parent word", 3 * 512 + 252, {9, 0}, "parent word"},
    {"separator differs", 512 + 259, {'0'}, "separator"},
    {"leaf p[0] not next", 2 * 512 + 84, {5, 0}, "p[0]"},
    {"record beyond next record", 2 * 512 + 86, {0x00, 0x7F}, "next record number"},
    {"free page list cycle", 5 * 512, {6, 0}, "free page"},
    {"free record head in use", 24, {1, 0}, "in use"},
    {"tail not zero", 2 * 512 + 500, {1}, "tail"},
};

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
  Bytes sound = file_bytes(base + ".IDX");
  // One free page after the tree for the free list cases.
  sound.resize(6 * 512, 0);
  vrn::put_word_le(sound.data(), vrn::kHeaderNextPage, 7);
  vrn::put_word_le(sound.data(), vrn::kHeaderFreePage, 6);
  for (const Damage& d : kDamages) {
    Bytes idx = sound;
    std::copy(d.bytes.begin(), d.bytes.end(), idx.begin() + static_cast<long>(d.offset));
    write_bytes(base + ".IDX", idx);
    vrn::KeyedCheck report;
    EXPECT_FALSE(vrn::check_keyed_pair(base.c_str(), kLength, &report)) << d.name;
    EXPECT_NE(std::string(report.message).find(d.message), std::string::npos) << d.name << ": " << report.message;

    host::start_headless();
    Pair p;
    ASSERT_EQ(p.open(base), 0) << d.name;
    for (const char* k : {"A1", "B2", "C2", "Q"}) {
      for (char c : {'G', 'Y', 'S', 'D'}) p.call(c, k);
    }
    for (char c : {'F', 'N', 'N', 'P', 'L', 'P', 'N'}) p.call(c);
    EXPECT_EQ(p.close(), 0) << d.name;
  }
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
    ASSERT_EQ(p.open(base), 0) << c.name;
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
