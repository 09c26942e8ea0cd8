// The master ticker list on the headless back end: new tickers with their
// defaults and data files, the market index rules, the rebuild from a data
// file, the first data date checks, discarding and storing, deleting and
// the list window.  Stored records are read back from TICLIST after the
// integrity checker has passed the pair.
//
// The current date and the clock stand on Wednesday 1993-07-07.
#include "vrnmod1/ticker_list_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "host/faults.h"
#include "vrnmod1/list_test_support.h"

namespace vrnmod1 {
namespace {

using testing::day_of;
using testing::ScreenRun;

std::string day_text(vrn::DayNumber d) { return std::to_string(d); }

class TickerList : public ::testing::Test {
 protected:
  void SetUp() override { vrn::fill_shared_field_numbers(); }
  ScreenRun run(std::string_view script) { return testing::run_function(master_ticker_list, script); }
  // A listed ticker: symbol, name, type, storage, display, market, urc,
  // options flag, status, first date.
  void list(const std::vector<std::vector<std::string>>& rows) {
    testing::put_records(pkg_.tickers(), rows);
  }
  std::vector<std::string> record(const char* symbol) {
    return testing::get_record(pkg_.tickers(), symbol);
  }
  // The symbols on list rows 1 to 15 of a screen.
  static std::vector<std::string> listed(const std::string& screen) {
    std::vector<std::string> out;
    for (int r = 3; r <= 17; ++r) {
      std::string s = ScreenRun::row(screen, r).substr(1, 8);
      s.erase(s.find_last_not_of(' ') + 1);
      if (!s.empty()) out.push_back(s);
    }
    return out;
  }
  testing::ListPackage pkg_;
};

const std::vector<std::string> kIndu = {"INDU", "Dow Jones Industrials", "I", "D", "D", "DJ",
                                       "",     "N",  "A", "4000"};

TEST_F(TickerList, NewTickersTakeDefaultsAndGetDataFiles) {
  struct Case {
    const char* symbol;
    const char* type_keys;  // typed into the type field ("" keeps the default)
    const char* storage, *display;
    const char* file;
  } cases[] = {
      {"NEW", "", "I", "F", "NEW.DTA"},  // S: the settings' default storage and display
      {"IDX", "I", "D", "D", "IDX.DTA"},  // I: D, and display as storage
      {"PRN", "", "I", "F", "PRNXX.DTA"}, // device names get XX before the extension
  };
  testing::put_records(pkg_.tickers(), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // symbol, name, type, storage, display, market, urc (skipped for I),
    // options, status, then the date fills the field and ends the form.
    std::string script = std::string(c.symbol) + "<Enter>Name of " + c.symbol + "<Enter>";
    script += c.type_keys[0] ? std::string(c.type_keys) : "<Enter>";
    script += "<Enter><Enter>NY<Enter>";
    if (std::strcmp(c.type_keys, "I") != 0) script += "<Enter>";
    script += "<Enter><Enter>060192<Esc>";
    const ScreenRun r = run(script);
    const auto rec = record(c.symbol);
    ASSERT_EQ(rec.size(), 16u);
    EXPECT_EQ(rec[1], std::string("Name of ") + c.symbol);
    EXPECT_EQ(rec[3], c.storage);
    EXPECT_EQ(rec[4], c.display);
    EXPECT_EQ(rec[7], "N");
    EXPECT_EQ(rec[8], "A");
    EXPECT_EQ(rec[9], day_text(day_of(1992, 6, 1)));
    ASSERT_TRUE(pkg_.exists(pkg_.ticker(c.file)));
    const auto header = price_test::file_bytes(pkg_.ticker(c.file));
    ASSERT_GE(header.size(), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()), std::strlen(c.symbol)),
              c.symbol);
    EXPECT_EQ(header[44], static_cast<uint8_t>(c.storage[0]));
    EXPECT_TRUE(r.help_pages().empty());
  }
  EXPECT_EQ(listed(testing::run_function(master_ticker_list, "<Esc>").last),
            (std::vector<std::string>{"IDX", "NEW", "PRN"}));
}

const std::set<int> kTickerColumns = {1, 10, 48, 50, 52, 54, 58, 66, 68, 70};

TEST_F(TickerList, MarketIndexSkipsTypeStorageAndStatusAndIsNotDeleted) {
  list({kIndu});
  pkg_.make_ticker_file("INDU", day_of(1993, 6, 1), day_of(1993, 7, 7));
  // Enter through the form, then Ctrl-Backspace on INDU (help, a key to
  // close it) and Esc.
  const ScreenRun r = run("INDU<Enter><Enter><Enter><Enter><Enter><Enter>INDU<CtrlBS><Enter><Esc>");
  const std::vector<int> fields = r.edit_row_fields({10, 48, 50, 52, 54, 58, 66, 68, 70});
  // name, display, market, options, date: type, storage, report code and
  // status passed over.
  EXPECT_EQ(fields, (std::vector<int>{10, 52, 54, 66, 70}));
  EXPECT_EQ(r.help_pages(), (std::set<int>{33}));
  const auto rec = record("INDU");
  ASSERT_EQ(rec.size(), 16u);
  EXPECT_EQ(rec[8], "A");
  EXPECT_EQ(rec[9], day_text(day_of(1993, 6, 1)));
  EXPECT_TRUE(pkg_.exists(pkg_.ticker("INDU.DTA")));
}

TEST_F(TickerList, SymbolWithDataFileButNoRecordIsRebuiltFromTheHeader) {
  pkg_.make_ticker_file("ABC", day_of(1993, 6, 1), day_of(1993, 7, 7));
  // The header's storage type D cannot be changed (the ticker has data):
  // name, type, display, market, urc, options, status, date.
  // A new list first explains itself (help page 1, closed by a key).
  const ScreenRun r =
      run("<Enter>ABC<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Esc>");
  EXPECT_EQ(r.help_pages(), (std::set<int>{1}));
  EXPECT_EQ(ScreenRun::row(r.screens[5], 21).substr(10, 22), "Example Industries Inc");
  const auto rec = record("ABC");
  ASSERT_EQ(rec.size(), 16u);
  EXPECT_EQ(rec[1], "Example Industries Inc");
  EXPECT_EQ(rec[2], "S");
  EXPECT_EQ(rec[3], "D");
  EXPECT_EQ(rec[5], "NY");
  EXPECT_EQ(rec[6], "GROWTH");
  EXPECT_EQ(rec[9], day_text(day_of(1993, 6, 1)));
  EXPECT_EQ(rec[10], "");  // the base without an option data file goes with the flag N
}

// A read-only data file (copied from a CD) is only read for its header:
// the record is rebuilt from it as from any other, and the file keeps its
// bytes.
TEST_F(TickerList, ReadOnlyDataFileIsRebuiltFromItsHeader) {
  pkg_.make_ticker_file("ABC", day_of(1993, 6, 1), day_of(1993, 7, 7));
  const std::string path = pkg_.ticker("ABC.DTA");
  const auto before = price_test::file_bytes(path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const ScreenRun r =
      run("<Enter>ABC<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Esc>");
  // (Storing the record then shows that its header cannot be brought up to
  // date: the file is read-only.)
  EXPECT_NE(ScreenRun::row(r.screens[5], 21).find("Example Industries Inc"), std::string::npos);
  const auto rec = record("ABC");
  ASSERT_EQ(rec.size(), 16u);
  EXPECT_EQ(rec[1], "Example Industries Inc");
  EXPECT_EQ(rec[9], day_text(day_of(1993, 6, 1)));
  EXPECT_EQ(price_test::file_bytes(path), before);
}

TEST_F(TickerList, FirstDataDateOnAWeekendOrHolidayMovesToTheNextTradingDay) {
  struct Case {
    const char* typed;
    vrn::DayNumber stored;
  } cases[] = {
      {"060692", day_of(1992, 6, 8)},  // Saturday -> Monday
      {"070392", day_of(1992, 7, 6)},  // Friday 3rd observed for the 4th -> Monday
      {"060892", day_of(1992, 6, 8)},
  };
  list({{"XYZ", "Xyz Corp", "S", "D", "D", "NY", "", "N", "A", ""}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    run(std::string("XYZ<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>") +
        c.typed + "<Esc>");
    EXPECT_EQ(record("XYZ")[9], day_text(c.stored));
    std::filesystem::remove(pkg_.ticker("XYZ.DTA"));
  }
}

TEST_F(TickerList, FirstDataDateOfATickerWithData) {
  list({{"TST", "Test", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1993, 6, 1))}});
  pkg_.make_ticker_file("TST", day_of(1993, 6, 1), day_of(1993, 7, 7));
  // Earlier: help 31 (and 30, within ten months) and the old date stays.
  // name, type, display, market, urc, options, status; then the date.
  const std::string to_date = "TST<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  ScreenRun r = run(to_date + "052593<Enter><Enter><Enter><Esc>");
  EXPECT_EQ(r.help_pages(), (std::set<int>{30, 31}));
  EXPECT_EQ(record("TST")[9], day_text(day_of(1993, 6, 1)));
  // Later: the reduce question; No keeps the old date and the file.
  const auto before = price_test::file_bytes(pkg_.ticker("TST.DTA"));
  r = run(to_date + "061593<Enter>N<Enter><Esc>");
  EXPECT_TRUE(r.any_screen_has("REDUCE TICKER DATA FILE"));
  EXPECT_EQ(record("TST")[9], day_text(day_of(1993, 6, 1)));
  EXPECT_EQ(price_test::file_bytes(pkg_.ticker("TST.DTA")), before);
  // A date after the current date is edited again.
  r = run(to_date + "080193<CtrlD>060193<Esc>");
  EXPECT_EQ(record("TST")[9], day_text(day_of(1993, 6, 1)));
}

// A ticker without data takes its new first data date into its data file:
// the file is byte for byte one created with that date, and days are placed
// by it.  Days found beyond the header's dates keep the file as it was.
TEST_F(TickerList, FirstDataDateOfATickerWithoutDataMovesItsFile) {
  const vrn::DayNumber old_first = day_of(1992, 6, 1);
  struct Case {
    const char* typed;
    vrn::DayNumber first;
  } cases[] = {{"010392", day_of(1992, 1, 3)}, {"080392", day_of(1992, 8, 3)}};
  // name, type, storage, display, market, urc, options, status; the date.
  const std::string to_date = "NOD<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    list({{"NOD", "No Data Inc", "S", "D", "D", "NY", "", "N", "A", day_text(old_first)}});
    pkg_.make_ticker_file("NOD", old_first, old_first);
    const ScreenRun r = run(to_date + c.typed + "<Esc>");
    EXPECT_FALSE(r.any_screen_has("REDUCE TICKER DATA FILE"));
    EXPECT_TRUE(r.help_pages().empty());
    const auto rec = record("NOD");
    ASSERT_EQ(rec.size(), 16u);
    EXPECT_EQ(rec[9], day_text(c.first));
    const auto moved = price_test::file_bytes(pkg_.ticker("NOD.DTA"));

    // The same ticker created afresh with the new date.
    std::filesystem::remove(pkg_.ticker("NOD.DTA"));
    char fields[17][40] = {};
    char* buffers[17];
    for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
    for (int f = 1; f <= 16; ++f) std::snprintf(fields[f], sizeof fields[f], "%s", rec[f - 1].c_str());
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, buffers, c.first, &handle), 0);
    vrn::close_checked(handle);
    EXPECT_EQ(moved, price_test::file_bytes(pkg_.ticker("NOD.DTA")));

    // The day after the new first date is record 1 of block 3.
    price_test::write_bytes(pkg_.ticker("NOD.DTA"), moved);
    vrn::PriceFile file;
    ASSERT_EQ(vrn::open_price_file("NOD", 0, &file, &handle), 0);
    EXPECT_EQ(file.first_date, c.first);
    const vrn::DayNumber next = static_cast<vrn::DayNumber>(c.first + (c.first % 7 == 4 ? 3 : 1));
    ASSERT_EQ(vrn::write_price_day(&file, 1, handle, next, vrn::PriceRecord{7, 7, 7, 7, 7, 0}), 0);
    vrn::close_price_file(&file, handle, 0, 0);
    const auto bytes = price_test::file_bytes(pkg_.ticker("NOD.DTA"));
    ASSERT_GE(bytes.size(), 3 * 512u);
    EXPECT_EQ(bytes[1024 + 16], 7);
    EXPECT_EQ(bytes[1024 + 16 + 12], 7);  // the volume
    std::filesystem::remove(pkg_.ticker("NOD.DTA"));
  }

  // A day written after the header's dates (by a program that left them):
  // the file keeps its first date and its days.
  list({{"NOD", "No Data Inc", "S", "D", "D", "NY", "", "N", "A", day_text(old_first)}});
  pkg_.make_ticker_file("NOD", old_first, old_first);
  auto hidden = price_test::file_bytes(pkg_.ticker("NOD.DTA"));
  hidden[1024 + 5 * 16] = 42;
  price_test::write_bytes(pkg_.ticker("NOD.DTA"), hidden);
  run(to_date + "010392<Esc>");
  EXPECT_EQ(record("NOD")[9], day_text(day_of(1992, 1, 3)));
  const auto kept = price_test::file_bytes(pkg_.ticker("NOD.DTA"));
  ASSERT_EQ(kept.size(), hidden.size());
  EXPECT_EQ(std::vector<uint8_t>(kept.begin() + 72, kept.end()),
            std::vector<uint8_t>(hidden.begin() + 72, hidden.end()));
}

TEST_F(TickerList, OnlyTheEndOfTheFormStores) {
  struct Case {
    const char* ending;  // typed after changing the name
    const char* stored_name;
  } cases[] = {
      {"<Esc><Esc>", "Old name"},                                               // Esc discards
      {"<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><End><Right><Esc>", "Old name"},
      {"<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Esc>", "New name"},
      {"<Up><Esc>", "Old name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    list({{"OLD", "Old name", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1992, 6, 1))}});
    run(std::string("OLD<Enter>New name") + c.ending);
    EXPECT_EQ(record("OLD")[1], c.stored_name);
  }
}

// Twenty tickers T01..T20 without data files.
class TickerWindow : public TickerList {
 protected:
  void SetUp() override {
    TickerList::SetUp();
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 20; ++i) {
      char s[8];
      std::snprintf(s, sizeof s, "T%02d", i);
      rows.push_back({s, "Name", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1992, 6, 1))});
      symbols_.push_back(s);
    }
    list(rows);
  }
  std::vector<std::string> symbols(int from, int to) const {
    return {symbols_.begin() + from - 1, symbols_.begin() + to};
  }
  std::vector<std::string> symbols_;
};

TEST_F(TickerWindow, KeysMoveTheWindow) {
  struct Case {
    const char* keys;
    int first, last;
  } cases[] = {
      {"", 1, 15},
      {"<Down><Down>", 3, 17},
      {"<CtrlEnd>", 6, 20},
      {"<CtrlEnd><Up>", 5, 19},
      {"<PgDn>", 6, 20},
      {"<CtrlEnd><CtrlHome>", 1, 15},
      {"<CtrlEnd><PgUp>", 1, 15},
      {"T18<Enter><Esc>", 18, 20},  // a record out of view: the window starts at it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const ScreenRun r = run(std::string(c.keys) + "<Esc>");
    EXPECT_EQ(listed(r.screens.back()), symbols(c.first, c.last));
  }
}

TEST_F(TickerWindow, DeletingARowRefillsTheWindow) {
  pkg_.make_ticker_file("T15", day_of(1992, 6, 1), day_of(1992, 6, 1));  // no data
  // Row 15 deleted: T16 moves up into it, not the deleted ticker.
  ScreenRun r = run("T15<CtrlBS><Esc>");
  EXPECT_FALSE(pkg_.exists(pkg_.ticker("T15.DTA")));
  std::vector<std::string> expected = symbols(1, 14);
  expected.push_back("T16");
  EXPECT_EQ(listed(r.last), expected);
  EXPECT_TRUE(record("T15").empty());
  // Deleting the only ticker shown fills the window from the end.
  r = run("<CtrlEnd><Down>T20<CtrlBS><Esc>");
  auto keys = testing::all_keys(pkg_.tickers());
  EXPECT_EQ(keys.size(), 18u);
  // With data, the warning asks first; No keeps it.
  pkg_.make_ticker_file("T01", day_of(1993, 6, 1), day_of(1993, 7, 7));
  r = run("T01<CtrlBS>N<Enter><Esc>");
  EXPECT_TRUE(r.any_screen_has("DELETE TICKER DATA FILE"));
  EXPECT_FALSE(record("T01").empty());
  EXPECT_TRUE(pkg_.exists(pkg_.ticker("T01.DTA")));
  // A single day on the first date leaves the header's dates equal; the
  // warning asks all the same.
  pkg_.make_ticker_file("T02", day_of(1993, 6, 1), day_of(1993, 6, 1));
  auto one_day = price_test::file_bytes(pkg_.ticker("T02.DTA"));
  one_day[1024 + 12] = 1;  // volume 1 in record 0
  price_test::write_bytes(pkg_.ticker("T02.DTA"), one_day);
  r = run("T02<CtrlBS>N<Enter><Esc>");
  EXPECT_TRUE(r.any_screen_has("DELETE TICKER DATA FILE"));
  EXPECT_FALSE(record("T02").empty());
  EXPECT_EQ(price_test::file_bytes(pkg_.ticker("T02.DTA")), one_day);
}

TEST_F(TickerList, GroupNameIsRefusedAsSymbol) {
  price_test::write_bytes(pkg_.group("GRP.IDD"), price_test::Bytes(512, 0));
  testing::put_records(pkg_.tickers(), {});
  const ScreenRun r = run("GRP<Enter><Enter><Esc>");
  EXPECT_EQ(r.help_pages(), (std::set<int>{28}));
  EXPECT_TRUE(testing::all_keys(pkg_.tickers()).empty());
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// ABCDEFG owns the base XYZ; its option data file's owner field reads
// "ABCDEF", as it would for ABCDEFH.
TEST_F(TickerList, OptionBaseOfASevenCharacterSymbolStaysWithItsTicker) {
  const std::vector<std::string> owner = {"ABCDEFG", "Long Symbol Co", "S", "D", "D", "NY", "",
                                          "Y", "A", day_text(day_of(1992, 6, 1)), "XYZ", "", "",
                                          "20", "4000", "H"};
  list({owner});
  price_test::Bytes option_file(1024, 0);
  option_file[7] = 1;  // option data
  price_test::put_chars(option_file, 492, "ABCDEF", 6);
  price_test::put16(option_file, 498, 20);
  option_file[500] = 'H';
  price_test::put16(option_file, 501, 4000);
  const std::string option_path = pkg_.dir + "/O/DO_XYZ.DAT";
  price_test::write_bytes(option_path, option_file);

  // ABCDEFH asks for XYZ: the duplicate box names ABCDEFG (a key closes
  // it); Esc leaves the option form, which turns the options flag to N.
  ScreenRun r = run("ABCDEFH<Enter>Other Co<Enter><Enter><Enter><Enter>NY<Enter>Y"
                    "XYZ<Enter><Esc><Enter>060192<Esc>");
  EXPECT_TRUE(r.any_screen_has("Error - The tickers ABCDEFG and ABCDEFH share the same option"));
  std::vector<std::string> rec = record("ABCDEFH");
  ASSERT_EQ(rec.size(), 16u);
  EXPECT_EQ(rec[7], "N");
  for (int f = 11; f <= 16; ++f) EXPECT_EQ(rec[f - 1], "") << f;
  EXPECT_EQ(record("ABCDEFG"), owner);
  EXPECT_EQ(price_test::file_bytes(option_path), option_file);
  EXPECT_EQ(names_in(pkg_.dir + "/O"), (std::vector<std::string>{"DO_XYZ.DAT"}));

  // A record of ABCDEFH that names XYZ all the same (left by an older
  // program): deleting ABCDEFH leaves ABCDEFG's option data file alone.
  std::vector<std::string> taken = owner;
  taken[0] = "ABCDEFH";
  list({taken});
  r = run("ABCDEFH<CtrlBS><Esc>");
  EXPECT_TRUE(record("ABCDEFH").empty());
  EXPECT_EQ(record("ABCDEFG"), owner);
  EXPECT_EQ(price_test::file_bytes(option_path), option_file);
  EXPECT_EQ(testing::all_keys(pkg_.tickers()), (std::vector<std::string>{"ABCDEFG"}));
}

TEST_F(TickerList, OptionBaseThatWouldLeaveTheOptionDirectoryIsRefused) {
  testing::put_records(pkg_.tickers(), {});
  // "../" fills the base field and is refused with the base's help page (a
  // key closes it); the field offers the default ABC again, which is taken.
  const ScreenRun r = run(
      "ABC<Enter>Abc Co<Enter><Enter><Enter><Enter>NY<Enter>Y"
      "<CtrlD>../<Enter><Enter><Enter><Enter><Enter><Enter>"
      "<Enter>060192<Esc>");
  EXPECT_EQ(r.help_pages(), (std::set<int>{22}));
  const auto rec = record("ABC");
  ASSERT_EQ(rec.size(), 16u);
  EXPECT_EQ(rec[7], "Y");
  EXPECT_EQ(rec[10], "ABC");
  std::vector<std::string> option_files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pkg_.dir)) {
    const std::string name = e.path().filename();
    if (name.rfind("DO_", 0) == 0 || name.rfind("OPT.") != std::string::npos)
      option_files.push_back(e.path().lexically_relative(pkg_.dir));
  }
  EXPECT_EQ(option_files, (std::vector<std::string>{"O/DO_ABC.DAT"}));
  price_test::Bytes header(512, 0);
  price_test::put_chars(header, 492, "ABC", 6);
  header[500] = 'C';
  price_test::put16(header, 501, vrn::settings.current_date);
  price_test::put16(header, 503, vrn::settings.current_date);
  price_test::put16(header, 505, 1);
  EXPECT_EQ(price_test::file_bytes(pkg_.dir + "/O/DO_ABC.DAT"), header);
}

// A store whose record write fails: the file error box, then the form goes
// on with the typed values in the last field; the list window and the
// files keep the stored record.
TEST_F(TickerList, FailedStoreKeepsTheFormAndLeavesTheListAsItWas) {
  list({{"OLD", "Old name", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1992, 6, 1))}});
  pkg_.make_ticker_file("OLD", day_of(1992, 6, 1), day_of(1992, 6, 1));
  const price_test::Bytes list_before = price_test::file_bytes(pkg_.ticker("TICLIST.DAT"));
  const price_test::Bytes data_before = price_test::file_bytes(pkg_.ticker("OLD.DTA"));
  // The fault is armed when the first data date (the last field) waits for
  // its Enter: the next write is the store's.
  testing::type_keys("OLD<Enter>New name<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
                     "<Enter><Enter><Esc><Esc>");
  std::vector<vrn::test_support::WaitView> waits;
  bool armed = false;  // once: the open that reads the list back afterwards writes its stamp
  host::set_key_wait_hook([&waits, &armed] {
    const host::VirtualPc& pc = host::pc();
    const int row = pc.cursor[pc.active_page].row, column = pc.cursor[pc.active_page].column;
    if (row == 21 && column == 70 && !armed) {
      host::fail_nth(host::FaultKind::write, 1);
      armed = true;
    }
    waits.push_back({host::screen_text(), row, column});
  });
  waits.push_back({});
  master_ticker_list();
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(host::keys_left(), 0u);
  // ... the last field; the box; the last field again, still showing the
  // new name; after Esc the symbol field.
  waits.erase(waits.begin());
  ASSERT_GE(waits.size(), 4u);
  const auto& box = waits[waits.size() - 3];
  EXPECT_NE(box.screen.find("A file write error has occurred"), std::string::npos) << box.screen;
  const auto& again = waits[waits.size() - 2];
  EXPECT_EQ(std::make_pair(again.row, again.column), std::make_pair(21, 70));
  EXPECT_EQ(again.row_text(21).substr(10, 8), "New name");
  for (const auto& w : waits) {
    for (int row = 3; row <= 17; ++row)
      EXPECT_EQ(w.row_text(row).find("New name"), std::string::npos) << w.screen;
  }
  EXPECT_EQ(record("OLD")[1], "Old name");
  EXPECT_EQ(price_test::file_bytes(pkg_.ticker("TICLIST.DAT")), list_before);
  EXPECT_EQ(price_test::file_bytes(pkg_.ticker("OLD.DTA")), data_before);
}

// A list with no record number left (next record 32768) refuses a new
// ticker before anything is made: the box says the list is full, the form
// goes on with the ticker as typed, the ticker is never in the window and
// gets no data file.
TEST_F(TickerList, FullListRefusesANewTickerAndMakesNoDataFile) {
  list({{"OLD", "Old name", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1992, 6, 1))}});
  const std::string index = pkg_.ticker("TICLIST.IDX");
  price_test::Bytes full = price_test::file_bytes(index);
  price_test::put16(full, 22, 32768);
  price_test::write_bytes(index, full);
  const price_test::Bytes data_before = price_test::file_bytes(pkg_.ticker("TICLIST.DAT"));
  // The fields as for a new ticker; the date ends the form; a key for the
  // box, Esc, Esc.
  const ScreenRun r = run("NEW<Enter>Name of NEW<Enter><Enter><Enter><Enter>NY<Enter><Enter><Enter>"
                          "<Enter>060192<Enter><Esc><Esc>");
  EXPECT_TRUE(r.any_screen_has("The list is full: it holds 32,767 tickers"));
  EXPECT_TRUE(r.help_pages().empty());
  ASSERT_GE(r.screens.size(), 3u);
  const size_t again = r.screens.size() - 2;
  EXPECT_EQ(r.cursors[again], std::make_pair(21, 70));
  EXPECT_EQ(ScreenRun::row(r.screens[again], 21).substr(10, 11), "Name of NEW");
  for (const std::string& screen : r.screens) {
    for (int row = 3; row <= 17; ++row)
      EXPECT_EQ(ScreenRun::row(screen, row).find("Name of NEW"), std::string::npos) << screen;
  }
  EXPECT_FALSE(pkg_.exists(pkg_.ticker("NEW.DTA")));
  EXPECT_EQ(price_test::file_bytes(pkg_.ticker("TICLIST.DAT")), data_before);
  // The index as it was but for the stamp of the opens (bytes 0 to 17).
  const price_test::Bytes after = price_test::file_bytes(index);
  ASSERT_EQ(after.size(), full.size());
  EXPECT_TRUE(std::equal(after.begin() + 18, after.end(), full.begin() + 18));
}

// A damaged list is neither shown empty nor taken for a new one: the box
// names the file, the function returns, and no file is made or changed.
TEST_F(TickerList, DamagedListShowsItsBoxAndChangesNothing) {
  list({{"OLD", "Old name", "S", "D", "D", "NY", "", "N", "A", day_text(day_of(1992, 6, 1))}});
  const std::string index = pkg_.ticker("TICLIST.IDX");
  const price_test::Bytes sound = price_test::file_bytes(index);
  const price_test::Bytes data = price_test::file_bytes(pkg_.ticker("TICLIST.DAT"));
  struct Case {
    const char* name;
    bool index_there;
    price_test::Bytes index;
  };
  price_test::Bytes count_255 = sound;
  count_255[512 + 249] = 255;
  const Case cases[] = {
      {"index cut", true, price_test::Bytes(sound.begin(), sound.begin() + 600)},
      {"root key count 255", true, count_255},
      {"index gone", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(index);
    if (c.index_there) price_test::write_bytes(index, c.index);
    const ScreenRun r = run("<Enter>");  // a key for the box
    EXPECT_TRUE(r.any_screen_has("DAMAGED FILE - "));
    EXPECT_TRUE(r.help_pages().empty());
    EXPECT_EQ(pkg_.exists(index), c.index_there);
    if (c.index_there) {
      EXPECT_EQ(price_test::file_bytes(index), c.index);
    }
    EXPECT_EQ(price_test::file_bytes(pkg_.ticker("TICLIST.DAT")), data);
  }
}

TEST(TickerDates, TenMonthsBackKeepsTheDayOfTheMonth) {
  testing::ListPackage pkg;
  EXPECT_EQ(months_before(day_of(1993, 7, 7), 10), day_of(1992, 9, 7));
  EXPECT_EQ(months_before(day_of(1993, 12, 31), 10), day_of(1993, 3, 3));  // Feb 31st
  EXPECT_EQ(months_before(day_of(2000, 3, 15), 10), day_of(1999, 5, 15));
  EXPECT_TRUE(is_market_index_symbol("INDUX"));
  EXPECT_TRUE(is_market_index_symbol("SPX"));
  EXPECT_FALSE(is_market_index_symbol("IND"));
  EXPECT_FALSE(is_market_index_symbol("NY"));
}

}  // namespace
}  // namespace vrnmod1
