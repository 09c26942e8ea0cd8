// Tests of the list reports: page breaks, an empty list, the printer
// sequences of the 132-column report, Esc at the question, the account
// line layout and the list position put back afterwards.
#include "vrnmod1/list_reports.h"

#include "vrnmod1/housekeeping.h"
#include "vrnmod1/housekeeping_test_support.h"

namespace vrnmod1 {
namespace {

using testing::type_keys;

// The record maps are built from b.buffers, so b has to stay declared above them. A test that
// opens the account list closes it itself, because TearDown closes with the ticker map only.
struct ListReport : ::testing::Test {
  testing::Package pkg;
  testing::Buffers b;
  vrn::RecordMap tickers = testing::ticker_map(b.buffers);
  vrn::RecordMap accounts = testing::account_map(b.buffers);
  char key[vrn::kKeyBufferSize] = {};
  void SetUp() override { reset_list_report_line(); }
  void TearDown() override { testing::close_list(tickers); }

  // Stores n tickers under the keys S000, S001 and so on. The three digits make key order the same
  // as storing order, which the position test relies on. Field 10 holds day number 4000, the date
  // that the narrow line test expects in print.
  void make_tickers(int n) {
    testing::open_list(pkg.ticker("TICLIST"), tickers);
    for (int i = 0; i < n; ++i) {
      b.clear();
      char symbol[9];
      std::snprintf(symbol, sizeof symbol, "S%03d", i);
      b.set(1, symbol);
      b.set(2, "Name");
      b.set(10, "4000");
      testing::store_record(tickers, symbol);
    }
  }
  // Built from the byte range and not from a C string, so a zero byte in the printer data would
  // not cut the text short.
  std::string printed() const {
    const std::vector<uint8_t>& p = host::printed_bytes();
    return std::string(p.begin(), p.end());
  }
  // Row 7 of the report dialog (columns 15 to 64, trimmed) at every key
  // wait; the last is what the report says it did.
  std::vector<std::string> dialog_rows;
  // The hook replaces any earlier one and starts with no rows. On a blank row the first erase
  // empties the string; find_last_not_of then gives npos, npos + 1 wraps to 0, and the second
  // erase does nothing, so an empty string is recorded.
  void watch_dialog() {
    dialog_rows.clear();
    host::set_key_wait_hook([this] {
      std::string row = host::screen_row(7).substr(15, 50);
      row.erase(0, row.find_first_not_of(' '));
      row.erase(row.find_last_not_of(' ') + 1);
      dialog_rows.push_back(row);
    });
  }
  std::string outcome() const { return dialog_rows.empty() ? "" : dialog_rows.back(); }
  // The hook captures this fixture, so it must be taken out before the fixture's memory goes away.
  ~ListReport() override { host::set_key_wait_hook(nullptr); }
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
};

// The record counts stand on both sides of each page break: 51 and 52, 102 and 103. An empty list
// still gives one page with its heading.
TEST_F(ListReport, PageHoldsFiftyOneRecords) {
  struct Case {
    int records, pages;
    const char* outcome;  // said at the end, until a key
  } cases[] = {{0, 1, "Report printed: 1 page, 0 tickers."},
               {1, 1, "Report printed: 1 page, 1 ticker."},
               {51, 1, "Report printed: 1 page, 51 tickers."},
               {52, 2, "Report printed: 2 pages, 52 tickers."},
               {102, 2, "Report printed: 2 pages, 102 tickers."},
               {103, 3, "Report printed: 3 pages, 103 tickers."}};
  for (const Case& c : cases) {
    host::start_headless();
    reset_list_report_line();
    // Both files of the pair go, or the keys of the case before would still be in the list. They
    // were closed at the end of that case.
    std::filesystem::remove(pkg.ticker("TICLIST.DAT"));
    std::filesystem::remove(pkg.ticker("TICLIST.IDX"));
    make_tickers(c.records);
    // The n answers the width question and the blank is the key that the closing message waits
    // for.
    type_keys("n ");
    watch_dialog();
    print_list_report(kTickerListKind, tickers, key);
    const std::string out = printed();
    EXPECT_EQ(count(out, "QOR Marquell"), c.pages) << c.records;
    EXPECT_EQ(count(out, "\f"), c.pages) << c.records;
    EXPECT_EQ(count(out, "Page "), c.pages);
    // Each page has five heading lines and each record one line, so 103 records on 3 pages give 15
    // + 103 = 118 line ends.
    EXPECT_EQ(count(out, "\r\n"), 5 * c.pages + c.records);
    EXPECT_EQ(outcome(), c.outcome);
    EXPECT_EQ(host::keys_left(), 0u) << "the end waits for a key";
    testing::close_list(tickers);
  }
}

TEST_F(ListReport, NarrowTickerLinesAndHeading) {
  make_tickers(1);
  type_keys("N");
  print_list_report(kTickerListKind, tickers, key);
  const std::string out = printed();
  // The expected line is blank to the full 80 columns, so finding it with CR LF behind it also
  // proves that trailing blanks are printed.
  std::string line(80, ' ');
  line.replace(4, 4, "S000");
  line.replace(13, 4, "Name");
  line.replace(69, 8, vrn::format_date(4000));
  EXPECT_NE(out.find(line + "\r\n"), std::string::npos);
  std::string heading(80, ' ');
  heading.replace(4, 13, "symbol   name");
  heading.replace(49, 24, "t s d mk urc    o s date");
  EXPECT_NE(out.find(heading + "\r\n"), std::string::npos);
  EXPECT_EQ(out.substr(0, 2), "\x1b@");
  const size_t page = out.find("Page 1   \r\n");  // "Page " at 71, the number at 76
  ASSERT_NE(page, std::string::npos);
  // The last CR LF before the text ends the previous line; 2 more steps over it, which leaves the
  // 0-based column. "Page " takes columns 71 to 75, the number 76, and three blanks fill the line
  // to 80.
  EXPECT_EQ(page - (out.rfind("\r\n", page) + 2), 71u);
}

TEST_F(ListReport, WideReportPrinterSequences) {
  // The last closing sequence is written as two literals because E is a hex digit and would
  // otherwise be taken into the \x1b escape.
  struct Case {
    const char* printer;
    std::string start, end;
  } cases[] = {{"OTH", "\x1b@\x0f", "\f\x12"},
               {"HPD", "\x1b@\x1b(s16.66H", "\f\x1b" "E"}};
  for (const Case& c : cases) {
    host::start_headless();
    reset_list_report_line();
    std::strcpy(vrn::settings.printer_type, c.printer);
    // The list of the case before is still open here and must be closed before its files are
    // removed. The last one is left to TearDown.
    testing::close_list(tickers);
    std::filesystem::remove(pkg.ticker("TICLIST.DAT"));
    std::filesystem::remove(pkg.ticker("TICLIST.IDX"));
    make_tickers(1);
    type_keys("Y");
    print_list_report(kTickerListKind, tickers, key);
    const std::string out = printed();
    EXPECT_EQ(out.substr(0, c.start.size()), c.start) << c.printer;
    EXPECT_EQ(out.substr(out.size() - c.end.size()), c.end) << c.printer;
    // Lines are 132 characters wide.
    const size_t first_end = out.find("\r\n");
    // The start sequence is sent ahead of the first line without a line end, so its length is
    // taken off: 3 + 132 = 135 for OTH and 11 + 132 = 143 for HPD.
    EXPECT_EQ(first_end - c.start.size(), 132u) << c.printer;
  }
}

TEST_F(ListReport, EscAtTheQuestionPrintsNothingAndRestoresTheScreen) {
  make_tickers(3);
  const std::string before = host::screen_text();
  type_keys("<Esc>");
  watch_dialog();
  print_list_report(kTickerListKind, tickers, key);
  EXPECT_TRUE(host::printed_bytes().empty());
  EXPECT_EQ(host::screen_text(), before);
  EXPECT_EQ(dialog_rows.size(), 1u) << "nothing printed, nothing to say";
}

// Esc while printing stops after the current line: the end says so, with
// what went out, and the screen is restored after the key.
TEST_F(ListReport, EscWhilePrintingIsSaidAtTheEnd) {
  make_tickers(5);
  const std::string before = host::screen_text();
  dialog_rows.clear();
  // A typed script gives one key per wait, which would hold the Esc back until the closing
  // message. Pushing both keys at the first wait has the Esc ready while the lines are printed.
  // The row recorded below makes dialog_rows non-empty, so this happens once.
  host::set_key_wait_hook([this] {
    if (dialog_rows.empty()) {
      host::push_char('n');  // the question
      host::push_char(27);   // seen by the poll after the first line
    }
    std::string row = host::screen_row(7).substr(15, 50);
    row.erase(0, row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    dialog_rows.push_back(row);
  });
  type_keys(" ");
  print_list_report(kTickerListKind, tickers, key);
  EXPECT_EQ(outcome(), "Report stopped by Esc: 1 page, 1 ticker.");
  // The heading's five lines and the one record printed before the stop.
  EXPECT_EQ(count(printed(), "\r\n"), 5 + 1);
  EXPECT_EQ(host::screen_text(), before);
  EXPECT_EQ(host::keys_left(), 0u);
}

TEST_F(ListReport, ListPositionAndFieldBuffersArePutBack) {
  make_tickers(5);
  std::strcpy(key, "S002");
  // Puts the engine on S002 and loads its fields. The report then reads through the list, so the
  // S003 expected from N below proves that the position came back, not just the key text.
  ASSERT_GT(vrn::keyed_access(0, 0, 'G', key, tickers), 0);
  type_keys("N");
  print_list_report(kTickerListKind, tickers, key);
  EXPECT_STREQ(key, "S002");
  EXPECT_STREQ(b.storage[1], "S002");
  ASSERT_GT(vrn::keyed_access(0, 0, 'N', key, tickers), 0);
  EXPECT_STREQ(b.storage[1], "S003");
}

TEST_F(ListReport, AccountLineWithALongBrokerGetsAGapAtColumn48) {
  testing::close_list(tickers);
  testing::open_list(pkg.dir + "/P/ACCLIST", accounts);
  b.clear();
  // Indexed by field number; entry 0 is a filler because fields count from 1.
  const char* values[11] = {"", "A1", "Retirement", "Broker With A Long Name", "10", "20",
                            "30", "ABC", "5", "100000", "50"};
  for (int f = 1; f <= 10; ++f) b.set(f, values[f]);
  testing::store_record(accounts, "A1");
  watch_dialog();
  print_list_report(kAccountListKind, accounts, key);  // no question for accounts
  EXPECT_EQ(outcome(), "Report printed: 1 page, 1 account.");
  std::string line(80, ' ');
  line.replace(4, 2, "A1");
  line.replace(10, 10, "Retirement");
  // 23 characters from column 30 reach column 52, past column 49 where the codes begin. The blanks
  // and then the codes are laid over the broker, so the order of these replacements matters.
  line.replace(30, 23, "Broker With A Long Name");
  line.replace(48, 2, "  ");
  for (int f = 4; f <= 10; ++f) {
    // Start column of each field, indexed by field number. Each replacement has the length of its
    // value, so the line stays 80 wide.
    const int at[11] = {0, 4, 10, 30, 49, 53, 57, 60, 66, 69, 77};
    line.replace(at[f], std::strlen(values[f]), values[f]);
  }
  line.resize(80);
  EXPECT_NE(printed().find(line + "\r\n"), std::string::npos) << printed();
  testing::close_list(accounts);
}

}  // namespace
}  // namespace vrnmod1
