// Find by name in the list maintenance: the text comparison, the search
// over a list (start, wrap-around, nothing found, a start key that has
// gone), and F3 / Shift-F3 in the master ticker list and the account list
// on the headless back end.
#include "vrnmod1/list_find.h"

#include <gtest/gtest.h>

#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/list_test_support.h"
#include "vrnmod1/ticker_list_rules.h"

namespace vrnmod1 {
namespace {

using testing::ScreenRun;

TEST(ListFind, TextIsFoundWithoutCase) {
  struct Case {
    const char* within;
    const char* text;
    bool found;
  } cases[] = {
      {"Acme Corp", "corp", true},  {"Acme Corp", "ACME C", true}, {"aBc", "AbC", true},
      {"Acme Corp", "", true},      {"", "", true},                {"", "a", false},
      {"Acme", "Acme Corp", false}, {"Corp", "orpx", false},       {"Big-Bank #2", "-bank #", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(contains_ignoring_case(c.within, c.text), c.found) << c.within << " / " << c.text;
}

class ListSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    vrn::fill_shared_field_numbers();
    testing::put_records(pkg_.tickers(), {{"ACME", "Acme Corp"},
                                          {"BANK", "Big Bank"},
                                          {"CATS", "Cats Corporation"},
                                          {"DELT", "Delta Inc"},
                                          {"ZED", "Zed CORP"}});
    ASSERT_EQ(vrn::keyed_access(kListSlot, 0, 'O', record_.key, record_.map), 0);
  }
  void TearDown() override {
    char key[vrn::kKeyBufferSize] = {};
    vrn::keyed_access(kListSlot, 0, 'C', key, record_.map);
  }
  testing::ListPackage pkg_;
  testing::ListRecord record_{pkg_.tickers(), 16};
};

TEST_F(ListSearch, FromTheStartToTheEndThenOnceAround) {
  struct Case {
    const char* text;
    const char* start;
    bool after;
    const char* found;  // "" when none
  } cases[] = {
      {"corp", "", false, "ACME"},       // no start: the whole list from its first record
      {"corp", "ACME", false, "ACME"},   // the start record itself
      {"corp", "ACME", true, "CATS"},    // after it
      {"corp", "CATS", true, "ZED"},     // "Zed CORP": capitals alike
      {"corp", "ZED", true, "ACME"},     // past the end: around from the first record
      {"CoRp", "BANK", false, "CATS"},
      {"bank", "CATS", true, "BANK"},    // around, up to where it began
      {"bank", "BANK", true, "BANK"},    // the only one: found again after once around
      {"inc", "ZED", true, "DELT"},      // the start is the last record
      {"delta", "GONE", false, "DELT"},  // a start key no longer listed: the whole list
      {"xyz", "CATS", true, ""},         // nowhere
      {"xyz", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + c.start + (c.after ? " (after)" : ""));
    char found[vrn::kKeyBufferSize] = {};
    const bool hit = find_record_containing(record_.map, kTickerNameField, c.text, c.start, c.after, found);
    EXPECT_EQ(hit, c.found[0] != '\0');
    EXPECT_STREQ(hit ? found : "", c.found);
    if (hit) {
      EXPECT_STREQ(record_.storage[1], c.found) << "the buffers hold the record found";
    }
  }
}

TEST_F(ListSearch, EmptyListFindsNothing) {
  TearDown();
  std::filesystem::remove(pkg_.tickers().base + ".DAT");
  std::filesystem::remove(pkg_.tickers().base + ".IDX");
  testing::put_records(pkg_.tickers(), {});
  ASSERT_EQ(vrn::keyed_access(kListSlot, 0, 'O', record_.key, record_.map), 0);
  char found[vrn::kKeyBufferSize] = {};
  EXPECT_FALSE(find_record_containing(record_.map, kTickerNameField, "a", "", false, found));
  EXPECT_FALSE(find_record_containing(record_.map, kTickerNameField, "a", "ACME", true, found));
}

// The list screens: F3 on the symbol (code) field.
class ListFindScreen : public ::testing::Test {
 protected:
  void SetUp() override { vrn::fill_shared_field_numbers(); }
  // The screens at the waits of the key field (row 21, column 1).
  static std::vector<std::string> key_field_screens(const ScreenRun& r) {
    std::vector<std::string> out;
    for (size_t i = 0; i < r.screens.size(); ++i)
      if (r.cursors[i] == std::make_pair(21, 1)) out.push_back(r.screens[i]);
    return out;
  }
  static std::string cells(const std::string& screen, int row, int column, int count) {
    return ScreenRun::row(screen, row).substr(static_cast<size_t>(column), static_cast<size_t>(count));
  }
  testing::ListPackage pkg_;
};

TEST_F(ListFindScreen, TickerIsFoundByNameAndTheNextOneAgain) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 20; ++i) {
    char symbol[8], name[24];
    std::snprintf(symbol, sizeof symbol, "T%02d", i);
    std::snprintf(name, sizeof name, i == 4 || i == 18 ? "Company %d Corp" : "Company %d", i);
    rows.push_back({symbol, name, "S", "D", "D", "NY", "", "N", "A", "4000"});
  }
  testing::put_records(pkg_.tickers(), rows);
  // F3 "corp": T04; F3 with the text offered: T18; Shift-F3: around to
  // T04; F3 "nothing": a beep and the line in the box, Esc (T04 is still
  // offered); Enter opens it; Esc on its name, Esc on the symbol.
  const int beeps = host::beep_count(500);
  const ScreenRun r =
      testing::run_function(master_ticker_list, "<F3>corp<Enter><F3><Enter><ShiftF3><F3><CtrlD>nothing<Enter><Esc><Enter><Esc><Esc>");
  const std::vector<std::string> at_key = key_field_screens(r);
  ASSERT_GE(at_key.size(), 5u);
  struct Step {
    const char* first_row;  // symbol on list row 1
    const char* edit_row;   // the edit row: the ticker offered
  } steps[] = {{"T01", ""}, {"T04", "T04      Company 4 Corp"}, {"T18", "T18      Company 18 Corp"},
               {"T04", "T04      Company 4 Corp"}, {"T04", "T04      Company 4 Corp"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells(at_key[i], 3, 1, 3), steps[i].first_row);
    const std::string edit = cells(at_key[i], 21, 1, std::strlen(steps[i].edit_row));
    EXPECT_EQ(edit, steps[i].edit_row);
  }
  EXPECT_EQ(cells(at_key[1], 17, 1, 3), "T18") << "the window shows 15 tickers from the one found";
  EXPECT_TRUE(r.any_screen_has(" Find by Name "));
  EXPECT_TRUE(r.any_screen_has("No name contains \"nothing\"."));
  EXPECT_EQ(host::beep_count(500) - beeps, 1);
  // Enter on the ticker offered opened it: its name was edited.
  bool name_edited = false;
  for (const auto& [row, column] : r.cursors) name_edited = name_edited || (row == 21 && column == 10);
  EXPECT_TRUE(name_edited);
  EXPECT_EQ(r.help_pages(), std::set<int>{});
}

TEST_F(ListFindScreen, AccountIsFoundByDescription) {
  testing::put_records({pkg_.dir + "/P/COMMIS", kCommissionFieldOffsets, 11}, {{"ABC00"}});
  testing::put_records(pkg_.accounts(), {{"A1", "Retirement", "Broker"},
                                         {"B2", "Savings for the house", "Broker"},
                                         {"C3", "Children's savings", "Broker"}});
  const ScreenRun r = testing::run_function(account_list, "<F3>SAVINGS<Enter><ShiftF3><Esc>");
  const std::vector<std::string> at_key = key_field_screens(r);
  ASSERT_EQ(at_key.size(), 3u);
  EXPECT_EQ(cells(at_key[1], 3, 1, 2), "B2");
  EXPECT_EQ(cells(at_key[1], 21, 1, 24), "B2    Savings for the ho");
  EXPECT_EQ(cells(at_key[2], 3, 1, 2), "C3");
  EXPECT_EQ(cells(at_key[2], 21, 1, 2), "C3");
  EXPECT_TRUE(r.any_screen_has(" Find by Description "));
}

}  // namespace
}  // namespace vrnmod1
