// Tests of the delete warning, the reduce question and Include New Data
// Files: the list built from the data file headers, renamed data files,
// the old list kept aside and put back, and failures that lose nothing.
#include "vrnmod1/housekeeping.h"

#include "vrnlib/keyed/file_errors.h"
#include "vrnmod1/housekeeping_test_support.h"
#include "vrnmod1/options.h"

namespace vrnmod1 {
namespace {

using testing::Bytes;
using testing::file_bytes;
using testing::type_keys;

struct Housekeeping : ::testing::Test {
  testing::Package pkg;
  testing::Buffers b;
  vrn::RecordMap map = testing::ticker_map(b.buffers);
  std::string list_base() const { return pkg.ticker("TICLIST"); }

  // A ticker data file whose header names `header_symbol`, under the file
  // name `file_symbol`.DTA.
  void make_data_file(const char* file_symbol, const char* header_symbol) {
    price_test::TickerBuffers t(header_symbol, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, "N");
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, price_test::day_of(1992, 1, 2), &handle), 0);
    vrn::close_checked(handle);
    if (std::strcmp(file_symbol, header_symbol) != 0) {
      char made[vrn::kPricePathSize], wanted[vrn::kPricePathSize];
      vrn::price_file_name(made, header_symbol, 0);
      std::snprintf(wanted, sizeof wanted, "%s%s.DTA", vrn::settings.ticker_data_path, file_symbol);
      std::filesystem::rename(made, wanted);
    }
  }
  void make_old_list(std::initializer_list<const char*> symbols) {
    testing::open_list(list_base(), map);
    for (const char* s : symbols) {
      b.clear();
      b.set(1, s);
      b.set(2, "Old list entry");
      testing::store_record(map, s);
    }
    testing::close_list(map);
  }
  std::vector<std::string> new_list(int field = 0) {
    testing::open_list(list_base(), map);
    std::vector<std::string> keys = testing::list_keys(map, field);
    testing::close_list(map);
    return keys;
  }
  bool kept_files_gone() const {
    return !pkg.exists(pkg.ticker("XXQORXX.DAT")) && !pkg.exists(pkg.ticker("XXQORXX.IDX"));
  }
};

TEST_F(Housekeeping, DeleteWarningAnswers) {
  struct Case {
    int16_t kind;
    const char* keys;
    int16_t answer;
    const char* echo;  // at row 14, column 68 before the screen is restored
  } cases[] = {{kTickerListKind, "y", 1, "Yes"},
               {kTickerListKind, "n", 0, "No"},
               {kAccountListKind, "Y", 1, "Yes"},
               {kAccountListKind, "<Enter>", -1, "No"}};  // Enter: the default stays, no echo
  for (const Case& c : cases) {
    std::string seen;
    host::set_key_wait_hook([&] { seen = host::screen_row(11); });
    const std::string before = host::screen_text();
    type_keys(c.keys);
    EXPECT_EQ(confirm_delete(c.kind), c.answer) << c.keys;
    EXPECT_NE(seen.find(c.kind == kTickerListKind ? "delete the ticker data file and all"
                                                  : "delete the account file and all associated"),
              std::string::npos);
    EXPECT_EQ(host::screen_text(), before);
  }
  host::set_key_wait_hook(nullptr);
}

TEST_F(Housekeeping, ReduceQuestionEnterCountsAsNoAndLeavesTheFile) {
  make_data_file("IBM", "IBM");
  const Bytes file = file_bytes(pkg.ticker("IBM.DTA"));
  price_test::TickerBuffers t("IBM", 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
  type_keys("<Enter>");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), -1);
  type_keys("N");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), 0);
  EXPECT_EQ(file_bytes(pkg.ticker("IBM.DTA")), file);
  type_keys("Y");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), 1);
  vrn::TickerHeader header;
  int16_t handle = 0;
  ASSERT_EQ(vrn::open_ticker_file("IBM", 0, &handle, &header), 0);
  vrn::close_checked(handle);
  EXPECT_EQ(header.first_date, price_test::day_of(1992, 3, 2));
}

TEST_F(Housekeeping, ListIsBuiltFromTheHeadersAndRenamedFilesTakeTheirSymbol) {
  make_old_list({"GONE", "IBM"});
  make_data_file("IBM", "IBM");
  make_data_file("PRNXX", "PRN");
  make_data_file("ABC", "ABD");
  include_new_data_files();
  EXPECT_EQ(new_list(2), (std::vector<std::string>{"ABD=Example Industries Inc", "IBM=Example Industries Inc",
                                                    "PRN=Example Industries Inc"}));
  EXPECT_TRUE(pkg.exists(pkg.ticker("ABD.DTA")));
  EXPECT_FALSE(pkg.exists(pkg.ticker("ABC.DTA")));
  EXPECT_TRUE(pkg.exists(pkg.ticker("PRNXX.DTA")));
  EXPECT_TRUE(kept_files_gone());
  EXPECT_NE(host::screen_row(0).find(" Include New Data Files "), std::string::npos);
}

TEST_F(Housekeeping, RenameDoesNotMakeTheSearchSkipAFile) {
  // AAA.DTA names ZZZ: renamed while BBB.DTA is still to come.
  make_data_file("AAA", "ZZZ");
  make_data_file("BBB", "BBB");
  include_new_data_files();
  EXPECT_EQ(new_list(), (std::vector<std::string>{"BBB", "ZZZ"}));
}

TEST_F(Housekeeping, OptionBaseIsKeptOnlyWhenItsFileBelongsToTheTicker) {
  for (const char* s : {"OWN", "DUP"}) {
    price_test::TickerBuffers t(s, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, "Y");
    t.set(11, s == std::string("OWN") ? "OWN" : "OWN");  // both name the base OWN
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, price_test::day_of(1992, 1, 2), &handle), 0);
    vrn::close_checked(handle);
  }
  Bytes header(512, 0);
  price_test::put_chars(header, 492, "OWN", 6);
  header[500] = 'C';
  price_test::put16(header, 501, 4000);
  price_test::write_bytes(pkg.option("DO_OWN.DAT"), header);
  include_new_data_files();
  EXPECT_EQ(new_list(8), (std::vector<std::string>{"DUP=N", "OWN=Y"}));
  EXPECT_EQ(new_list(11), (std::vector<std::string>{"DUP=", "OWN=OWN"}));
}

TEST_F(Housekeeping, RestoreAfterEscLeavesTheOldListAsItWas) {
  make_old_list({"OLD1", "OLD2"});
  make_data_file("IBM", "IBM");
  make_data_file("XYZ", "XYZ");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  const Bytes index = file_bytes(pkg.ticker("TICLIST.IDX"));
  std::string question;
  host::set_key_wait_hook([&] { question += host::screen_row(15) + host::screen_row(16); });
  host::push_char(27);  // waiting already: seen by the poll after the first file
  type_keys("y");
  include_new_data_files();
  host::set_key_wait_hook(nullptr);
  EXPECT_NE(question.find("Do you want to restore your Master Ticker List Files Y/N?"), std::string::npos);
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.IDX")), index);
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, FirstUseInterruptionOffersOnlyToStop) {
  make_data_file("IBM", "IBM");
  make_data_file("XYZ", "XYZ");
  std::string question;
  host::set_key_wait_hook([&] { question += host::screen_row(15) + host::screen_row(16); });
  host::push_char(27);  // waiting already: seen by the poll after the first file
  type_keys("y");
  include_new_data_files();
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(question.find("restore"), std::string::npos);
  EXPECT_NE(question.find("Do you want to stop processing Y/N?"), std::string::npos);
  EXPECT_EQ(new_list(), (std::vector<std::string>{"IBM"}));  // stopped after the first file
}

TEST_F(Housekeeping, IndexThatCannotBeMovedAsideLeavesTheOldListInPlace) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  host::fail_nth(host::FaultKind::rename, 2);  // the index
  type_keys("<Esc>");                          // the file error box
  include_new_data_files();
  host::clear_faults();
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_TRUE(kept_files_gone());
  EXPECT_EQ(new_list(), (std::vector<std::string>{"OLD1"}));
}

TEST_F(Housekeeping, LeftoverKeptListIsNeverOverwrittenOrDeleted) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  const Bytes leftover(1024, 'L');
  price_test::write_bytes(pkg.ticker("XXQORXX.DAT"), leftover);
  type_keys("<Esc>");
  include_new_data_files();
  EXPECT_EQ(file_bytes(pkg.ticker("XXQORXX.DAT")), leftover);
  EXPECT_EQ(new_list(), (std::vector<std::string>{"OLD1"}));
}

TEST_F(Housekeeping, NewListThatCannotBeOpenedPutsTheOldOneBack) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  host::fail_from_nth(host::FaultKind::create, 1);
  type_keys("<Esc><Esc>");
  include_new_data_files();
  host::clear_faults();
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, DamagedDataFileHeaderNamesNoPath) {
  make_data_file("EVIL", "EVIL");
  // The header's symbol is overwritten with a path.
  Bytes file = file_bytes(pkg.ticker("EVIL.DTA"));
  std::memcpy(file.data(), "../X\0\0\0\0", 8);
  price_test::write_bytes(pkg.ticker("EVIL.DTA"), file);
  include_new_data_files();
  EXPECT_TRUE(pkg.exists(pkg.ticker("EVIL.DTA")));
  EXPECT_FALSE(pkg.exists(pkg.dir + "/X.DTA"));
  EXPECT_EQ(new_list(), (std::vector<std::string>{"EVIL"}));
}

// A header symbol of bytes no ticker symbol is typed with (control and
// high characters, wildcards, lower case) does not rename the data file:
// the file keeps its name and is listed under it.
TEST_F(Housekeeping, DamagedHeaderSymbolRenamesNothing) {
  const char* damaged[] = {"\x10\xBF\xD0\x9F", "A*B?", "ab", "A B"};
  for (const char* header : damaged) {
    SCOPED_TRACE(header);
    make_data_file("JUNK", "JUNK");
    Bytes file = file_bytes(pkg.ticker("JUNK.DTA"));
    std::memset(file.data(), 0, 8);
    std::memcpy(file.data(), header, std::strlen(header));
    price_test::write_bytes(pkg.ticker("JUNK.DTA"), file);
    include_new_data_files();
    EXPECT_TRUE(pkg.exists(pkg.ticker("JUNK.DTA")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pkg.dir + "/T"),
                            std::filesystem::directory_iterator{}),
              3);  // JUNK.DTA and the list pair
    EXPECT_EQ(new_list(), (std::vector<std::string>{"JUNK"}));
  }
}

}  // namespace
}  // namespace vrnmod1
