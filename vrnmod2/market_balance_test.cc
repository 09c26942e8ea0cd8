// Balancing of the breadth figures: the reduce and fill rules, the chain a
// user goes through when entering parts and then totals (texts and the
// right-aligned cells), and a randomized run that no figure leaves its
// range and the parts always add up to the total.
#include "vrnmod2/market_balance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/support/form_test_kit.h"
#include "vrnlib/prices/market_data.h"
#include "vrnmod2/market_data_screen.h"

namespace vrnmod2 {
namespace {

TEST(BalanceParts, ReduceTakesFromUnchangedThenDecliningThenAdvancing) {
  const struct {
    int16_t reduce;
    uint64_t target;
    BreadthParts in, out;
  } cases[] = {
      {kReduce, 2300, {1200, 900, 300}, {1200, 900, 200}},
      {kReduce, 1900, {1200, 900, 300}, {1200, 700, 0}},
      {kReduce, 1000, {1200, 900, 300}, {1000, 0, 0}},
      {kReduce, 0, {1200, 900, 300}, {0, 0, 0}},
      {kReduce, 2400, {1200, 900, 300}, {1200, 900, 300}},  // nothing to take
      {kReduce, 32767, {32767, 32767, 32767}, {32767, 0, 0}},
      {kFill, 2500, {1200, 900, 300}, {1200, 900, 400}},
      {kFill, 2000, {1200, 900, 300}, {1200, 900, 0}},  // never below 0
  };
  for (const auto& c : cases) {
    const uint64_t sum = c.in.advancing + c.in.declining + c.in.unchanged;
    const BreadthParts r = balance_parts(c.reduce, sum, c.target, c.in);
    EXPECT_EQ(r.advancing, c.out.advancing) << c.target;
    EXPECT_EQ(r.declining, c.out.declining) << c.target;
    EXPECT_EQ(r.unchanged, c.out.unchanged) << c.target;
  }
}

TEST(FigureOfText, ReadsLeadingDigitsOnly) {
  EXPECT_EQ(figure_of_text("  2400"), 2400u);
  EXPECT_EQ(figure_of_text(""), 0u);
  EXPECT_EQ(figure_of_text("-5"), 0u);
  EXPECT_EQ(figure_of_text("99999999999999999999"), 4294967295u);
}

class BalanceOnScreen : public ::testing::Test {
 protected:
  MarketForm form;
  void SetUp() override {
    vrn::form_test::start_form_test();
    set_up_market_form(&form);
  }
  void TearDown() override { release_market_form(&form); }
  void enter(int16_t field, const char* text) {
    std::snprintf(form.texts[field], form.fields[field].length, "%s", text);
    balance_after_field(&form, field);
  }
  std::string cells(int16_t field) const {
    const vrn::FieldDef& f = form.fields[field];
    return vrn::form_test::field_cells(f.row, f.column, f.length);
  }
  std::string counts() const {
    return std::string(form.texts[kAdvancingField]) + "," + form.texts[kDecliningField] + "," +
           form.texts[kUnchangedField] + "=" + form.texts[kTotalField];
  }
};

TEST_F(BalanceOnScreen, PartsThenTotalsAsAUserEntersThem) {
  enter(kAdvancingField, "1200");
  enter(kDecliningField, "900");
  enter(kUnchangedField, "300");
  EXPECT_EQ(counts(), "1200,900,300=2400");
  EXPECT_EQ(cells(kTotalField), " 2400");
  EXPECT_EQ(host::cell_attr(15, 41), vrn::form_test::kFieldAttr);

  const struct {
    const char* total;
    const char* expected;
    const char* unchanged_cells;
  } steps[] = {
      {"2300", "1200,900,200=2300", "  200"},
      {"2500", "1200,900,400=2500", "  400"},
      {"1000", "1000,0,0=1000", "    0"},
  };
  for (const auto& s : steps) {
    enter(kTotalField, s.total);
    EXPECT_EQ(counts(), s.expected);
    EXPECT_EQ(cells(kUnchangedField), s.unchanged_cells);
  }
  EXPECT_EQ(cells(kAdvancingField), " 1000");
  EXPECT_EQ(cells(kDecliningField), "    0");
}

TEST_F(BalanceOnScreen, SumsAboveTheLimitAreReducedNotWrapped) {
  // 3 x 32767 is 98301, which wraps to 32765 in 16 bits.
  enter(kAdvancingField, "32767");
  enter(kDecliningField, "32767");
  enter(kUnchangedField, "32767");
  EXPECT_EQ(counts(), "32767,0,0=32767");

  enter(kAdvancingVolumeField, "999999999");
  enter(kDecliningVolumeField, "999999999");
  enter(kUnchangedVolumeField, "999999999");
  EXPECT_STREQ(form.texts[kAdvancingVolumeField], "999999999");
  EXPECT_STREQ(form.texts[kDecliningVolumeField], "0");
  EXPECT_STREQ(form.texts[kUnchangedVolumeField], "0");
  EXPECT_STREQ(form.texts[kTotalVolumeField], "999999999");
}

// Random figures as typed (within each field's bounds) and as read from
// damaged files, random fields left: every figure stays in range and, after
// a balancing, the parts add up to the total.
TEST_F(BalanceOnScreen, RandomEntriesStayInRangeAndAddUp) {
  std::mt19937 random(20240611);
  const int16_t parts[] = {kAdvancingField, kDecliningField, kUnchangedField, kTotalField,
                           kAdvancingVolumeField, kDecliningVolumeField, kUnchangedVolumeField,
                           kTotalVolumeField};
  for (int round = 0; round < 300; ++round) {
    vrn::MarketDay day;
    vrn::Breadth& b = day.breadth;
    b.advancing = static_cast<int16_t>(random());
    b.declining = static_cast<int16_t>(random());
    b.unchanged = static_cast<int16_t>(random());
    b.total = static_cast<int16_t>(random());
    b.advancing_volume = static_cast<uint32_t>(random());
    b.declining_volume = static_cast<uint32_t>(random());
    b.unchanged_volume = static_cast<uint32_t>(random());
    b.total_volume = static_cast<uint32_t>(random());
    fill_market_texts(&form, day);
    for (int step = 0; step < 40; ++step) {
      const int16_t field = parts[random() % 8];
      const bool volume = field == kAdvancingVolumeField || field == kDecliningVolumeField ||
                          field == kUnchangedVolumeField || field == kTotalVolumeField;
      const uint64_t limit = volume ? kMaximumVolume : kMaximumIssueCount;
      const uint64_t value = random() % 4 == 0 ? limit : random() % (limit + 1);
      enter(field, std::to_string(value).c_str());
      const int16_t kind[4] = {
          volume ? kAdvancingVolumeField : kAdvancingField,
          volume ? kDecliningVolumeField : kDecliningField,
          volume ? kUnchangedVolumeField : kUnchangedField,
          volume ? kTotalVolumeField : kTotalField,
      };
      uint64_t sum = 0;
      for (int i = 0; i < 3; ++i) {
        const uint64_t v = figure_of_text(form.texts[kind[i]]);
        ASSERT_LE(v, limit);
        sum += v;
      }
      ASSERT_LE(figure_of_text(form.texts[kind[3]]), limit);
      ASSERT_EQ(sum, figure_of_text(form.texts[kind[3]])) << "round " << round << " step " << step;
    }
  }
}

}  // namespace
}  // namespace vrnmod2
