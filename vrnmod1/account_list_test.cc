// The account list on the headless back end: the commission code list
// read from COMMIS, storing with zeros and a checked commission code,
// accounts whose schedule has gone, listing of long descriptions, and the
// deletion of an account with its portfolio files.
#include "vrnmod1/account_list_rules.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "vrnmod1/list_test_support.h"

namespace vrnmod1 {
namespace {

using testing::ScreenRun;

class AccountList : public ::testing::Test {
 protected:
  void SetUp() override {
    vrn::fill_shared_field_numbers();
    testing::put_records(commis(), {{"ABC00"}, {"ABC01"}, {"XY00"}, {"ZZ01"}});
  }
  testing::ListFile commis() const {
    return {pkg_.dir + "/P/COMMIS", kCommissionFieldOffsets, 11};
  }
  ScreenRun run(std::string_view script) { return testing::run_function(account_list, script); }
  testing::ListPackage pkg_;
};

TEST_F(AccountList, CommissionCodesAreTheFirstLinesOfSchedules) {
  load_commission_codes();
  std::vector<std::string> codes;
  for (const CommissionCode* c = commission_codes(); c != nullptr; c = c->next)
    codes.emplace_back(c->code);
  EXPECT_EQ(codes, (std::vector<std::string>{"ABC", "XY", ""}));  // closed by an empty node
  EXPECT_TRUE(is_commission_code("ABC"));
  EXPECT_FALSE(is_commission_code("ABC01"));
  EXPECT_FALSE(is_commission_code("ZZ"));
  EXPECT_FALSE(is_commission_code(""));
  free_commission_codes();
  EXPECT_EQ(commission_codes(), nullptr);
}

// A damaged account list or commission list stops the function at its
// box: no empty list is shown or stored into, and neither pair changes.
TEST_F(AccountList, DamagedListsShowTheirBoxAndChangeNothing) {
  testing::put_records(pkg_.accounts(), {{"A1", "Savings"}});
  for (const testing::ListFile& damaged : {commis(), pkg_.accounts()}) {
    SCOPED_TRACE(damaged.base);
    const std::string index = damaged.base + ".IDX";
    const price_test::Bytes sound = price_test::file_bytes(index);
    const price_test::Bytes cut(sound.begin(), sound.begin() + 600);
    price_test::write_bytes(index, cut);
    const price_test::Bytes accounts = price_test::file_bytes(pkg_.accounts().base + ".DAT");
    // One key for the box; the function then returns with no form.
    const ScreenRun r = run("<Enter>");
    EXPECT_TRUE(r.any_screen_has("DAMAGED FILE - ")) << damaged.base;
    EXPECT_TRUE(r.any_screen_has("Choose Check and Repair in the main menu"));
    EXPECT_EQ(price_test::file_bytes(index), cut);
    EXPECT_EQ(price_test::file_bytes(pkg_.accounts().base + ".DAT"), accounts);
    price_test::write_bytes(index, sound);
  }
  // A journal beside the commission list that does not read as one is
  // refused the same way: no account form over an empty code list.
  const std::string journal = commis().base + ".JNL";
  const price_test::Bytes garbage(300, 0x5A);
  price_test::write_bytes(journal, garbage);
  const ScreenRun r = run("<Enter>");
  EXPECT_TRUE(r.any_screen_has("DAMAGED FILE - "));
  EXPECT_EQ(price_test::file_bytes(journal), garbage);
  std::remove(journal.c_str());
}

TEST_F(AccountList, StoredAccountHasZerosAndAKnownCommissionCode) {
  // ABC01 fills the field and is refused (help 29, closed by a key); then
  // the field is cleared and ABC typed.
  const ScreenRun r = run(
      "A1<Enter>Savings<Enter>Broker Ltd<Enter><Enter><Enter><Enter>ABC01<Enter>"
      "<CtrlD>ABC<Enter><Enter><Enter><Enter><Esc>");
  EXPECT_EQ(r.help_pages(), (std::set<int>{29}));
  const auto rec = testing::get_record(pkg_.accounts(), "A1");
  EXPECT_EQ(rec, (std::vector<std::string>{"A1", "Savings", "Broker Ltd", "0", "0", "0", "ABC",
                                           "0", "0", "0"}));
  EXPECT_EQ(ScreenRun::row(r.last, 3).substr(1, 20), "A1    Savings       ");
}

TEST_F(AccountList, ListingCutsLongTextsAndDropsAGoneSchedule) {
  testing::put_records(pkg_.accounts(),
                       {{"B1", "Twenty-five characters...", "Broker", "5", "6", "7", "GONE", "10",
                         "5000", "50"},
                        {"B2", "Short", "Broker", "5", "6", "7", "XY", "10", "5000", "50"}});
  const ScreenRun r = run("<Esc>");
  const std::string b1 = ScreenRun::row(r.last, 3), b2 = ScreenRun::row(r.last, 4);
  EXPECT_EQ(b1.substr(7, 21), "Twenty-five characte ");  // 25 in the file, 20 shown
  EXPECT_EQ(b1.substr(49, 10), "5   6   7 ");
  EXPECT_EQ(b1.substr(60, 19), "                   ");  // code, discount, capital, pb emptied
  EXPECT_EQ(b2.substr(60, 19), "XY    10 5000    50");
}

TEST_F(AccountList, DeletingAnAccountRemovesItsPortfolioFiles) {
  testing::put_records(pkg_.accounts(),
                       {{"A1", "One", "B", "0", "0", "0", "ABC", "0", "0", "0"},
                        {"A2", "Two", "B", "0", "0", "0", "ABC", "0", "0", "0"}});
  for (const char* f : {"PFTA1.DAT", "PFTA1.IDX", "PFTA2.DAT"})
    price_test::write_bytes(pkg_.dir + "/P/" + f, price_test::Bytes(512, 1));
  // No keeps it; Yes deletes A1 and its files, and A2 stays.
  const ScreenRun r = run("A1<CtrlBS>N<Enter>A1<CtrlBS>Y<Esc>");
  EXPECT_TRUE(r.any_screen_has("DELETE ACCOUNT LIST FILES"));
  EXPECT_FALSE(pkg_.exists(pkg_.dir + "/P/PFTA1.DAT"));
  EXPECT_FALSE(pkg_.exists(pkg_.dir + "/P/PFTA1.IDX"));
  EXPECT_TRUE(pkg_.exists(pkg_.dir + "/P/PFTA2.DAT"));
  EXPECT_EQ(testing::all_keys(pkg_.accounts()), (std::vector<std::string>{"A2"}));
  EXPECT_EQ(ScreenRun::row(r.last, 3).substr(1, 2), "A2");
}

// An index whose record numbers are all given out (next record 32768):
// the store of a new account is refused without a file error and the box
// says the list is full; the form goes on in the last field with the
// values as typed (the empty ones not turned into zeros) and nothing
// reaches the list.
TEST_F(AccountList, StoreIntoAFullListIsExplainedAndKeepsTheForm) {
  testing::put_records(pkg_.accounts(), {{"A1", "One", "B", "0", "0", "0", "ABC", "0", "0", "0"}});
  const std::string index = pkg_.dir + "/P/ACCLIST.IDX";
  price_test::Bytes full = price_test::file_bytes(index);
  price_test::put16(full, 22, 32768);
  price_test::write_bytes(index, full);
  const price_test::Bytes data_before = price_test::file_bytes(pkg_.dir + "/P/ACCLIST.DAT");
  // code, description, broker, three protect fields, commission code, the
  // last three fields (the store), a key for the page, Esc, Esc.
  const ScreenRun r = run("B2<Enter>Savings<Enter>Broker<Enter><Enter><Enter><Enter>ABC<Enter>"
                          "<Enter><Enter><Enter><Enter><Esc><Esc>");
  EXPECT_TRUE(r.help_pages().empty());
  EXPECT_TRUE(r.any_screen_has("The list is full: it holds 32,767 accounts"));
  ASSERT_GE(r.screens.size(), 3u);
  const size_t again = r.screens.size() - 2;
  EXPECT_EQ(r.cursors[again], std::make_pair(21, 77));
  EXPECT_EQ(ScreenRun::row(r.screens[again], 21).substr(1, 14), "B2    Savings ");
  EXPECT_EQ(ScreenRun::row(r.screens[again], 21).substr(66, 13), "             ");
  for (const std::string& screen : r.screens) {
    for (int row = 3; row <= 17; ++row)
      EXPECT_EQ(ScreenRun::row(screen, row).find("B2"), std::string::npos) << screen;
  }
  EXPECT_EQ(testing::all_keys(pkg_.accounts()), (std::vector<std::string>{"A1"}));
  EXPECT_EQ(price_test::file_bytes(pkg_.dir + "/P/ACCLIST.DAT"), data_before);
  // The index is as it was but for the time stamp of the opens (bytes 0-17).
  price_test::Bytes after = price_test::file_bytes(index);
  ASSERT_EQ(after.size(), full.size());
  EXPECT_TRUE(std::equal(after.begin() + 18, after.end(), full.begin() + 18));
  EXPECT_FALSE(testing::get_record(pkg_.accounts(), "A1").empty());  // after the checker
}

}  // namespace
}  // namespace vrnmod1
