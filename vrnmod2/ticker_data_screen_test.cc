// Ticker data maintenance on the headless back end: the screen, the date
// corrections, writing a day field by field, the list moves, and the
// ticker data file's bytes after each session.
//
// The file TEST.DTA starts on Tuesday 1993-06-01 and has a record for each
// of its 26 trading days up to the current date, Wednesday 1993-07-07
// (Monday 1993-07-05 is a holiday): day i has open 10 + i, high 11 + i,
// low 9 + i, close 10.5 + i and volume 100 + i.
#include "vrnmod2/ticker_data_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrnmod2/ticker_test_support.h"

namespace vrnmod2 {
namespace {

using testing::cells;
using testing::day_of;
using testing::type_keys;
using testing::WaitRecorder;
using testing::WaitView;

class TickerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    package_.set_up_settings(day_of(1993, 7, 7));
    package_.make_ticker("TEST", day_of(1993, 6, 1), day_of(1993, 7, 7));
    before_ = price_test::file_bytes(package_.ticker("TEST.DTA"));
    host::clear_sounds();
  }
  // Runs the function with the script; the views of every key wait.
  std::vector<WaitView> run(const std::string& script) {
    type_keys(script);
    WaitRecorder recorder;
    ticker_data_maintenance();
    EXPECT_EQ(host::keys_left(), 0u) << "keys left over";
    EXPECT_EQ(host::exhausted_reads(), 0);
    return recorder.views();
  }
  static bool in_field(const WaitView& v, int16_t field) {
    return v.row == kTickerFields[field].row && v.column == kTickerFields[field].column;
  }
  // The first view whose cursor stands at the start of the field.
  static const WaitView* view_in_field(const std::vector<WaitView>& views, int16_t field) {
    for (const WaitView& v : views)
      if (in_field(v, field)) return &v;
    return nullptr;
  }
  // The last one: the field as the last edit of it began.
  static const WaitView* last_view_in_field(const std::vector<WaitView>& views, int16_t field) {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
      if (in_field(*it, field)) return &*it;
    return nullptr;
  }
  // The views at the waits for the keys of a run of list-moving keys typed
  // into the date field: the waits with the cursor at its start.
  static std::vector<WaitView> date_field_views(const std::vector<WaitView>& views) {
    std::vector<WaitView> out;
    for (const WaitView& v : views)
      if (in_field(v, kDateField)) out.push_back(v);
    return out;
  }
  // The dates shown on list rows 1 to 13.
  static std::vector<std::string> list_dates(const WaitView& v) {
    std::vector<std::string> dates;
    for (int r = kListFirstRow; r < kListFirstRow + kListRows; ++r)
      dates.push_back(cells(v.row_text(r), 2, 8));
    return dates;
  }
  price_test::Bytes file_now() const { return price_test::file_bytes(package_.ticker("TEST.DTA")); }
  testing::TickerPackage package_;
  price_test::Bytes before_;
};

// A ticker data file whose header is not sound is shown as damaged and
// left as it is: browsing it would grow it to the blocks of dates its
// header does not really hold.
TEST_F(TickerScreen, DamagedHeaderIsReportedAndTheFileNotGrown) {
  const price_test::Bytes header(before_.begin(), before_.begin() + 512);
  price_test::Bytes unsigned_header = header;
  unsigned_header[67] = 0;
  price_test::Bytes unknown_storage = header;
  unknown_storage[44] = 'Q';
  const struct {
    const char* name;
    price_test::Bytes bytes;
  } cases[] = {
      {"100 bytes", price_test::Bytes(header.begin(), header.begin() + 100)},
      {"no signature", unsigned_header},
      {"unknown storage type", unknown_storage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    price_test::write_bytes(package_.ticker("TEST.DTA"), c.bytes);
    // The symbol, a key for the box, Esc from the symbol field.
    const auto views = run("TEST<Enter><Enter><Esc>");
    bool boxed = false;
    for (const WaitView& v : views)
      for (int r = 8; r <= 14; ++r) boxed = boxed || v.row_text(r).find("DAMAGED FILE - ") != std::string::npos;
    EXPECT_TRUE(boxed);
    EXPECT_EQ(file_now(), c.bytes);
  }
}

TEST_F(TickerScreen, ListsThirteenTradingDaysNewestFirst) {
  const auto views = run("TEST<Enter><Esc><Esc>");
  ASSERT_EQ(views.size(), 7u);
  const WaitView& v = views[5];
  EXPECT_EQ(cells(v.row_text(0), 27, 25), " Ticker Data Maintenance ");
  EXPECT_EQ(cells(v.row_text(1), 2, 55),
            "symbol TEST           name Example Industries Inc      ");
  EXPECT_EQ(cells(v.row_text(3), 2, 73), kColumnHeading);
  EXPECT_EQ(v.row_text(5).substr(1, 78),
            " 07/07/93   35.00         36.00         34.00         35.50         125       ");
  EXPECT_EQ(list_dates(v), (std::vector<std::string>{
                               "07/07/93", "07/06/93", "07/02/93", "07/01/93", "06/30/93",
                               "06/29/93", "06/28/93", "06/25/93", "06/24/93", "06/23/93",
                               "06/22/93", "06/21/93", "06/18/93"}));
  // The cursor waits in the date field with its prompt.
  EXPECT_EQ(v.row, 21);
  EXPECT_EQ(v.column, 2);
  EXPECT_NE(v.row_text(24).find("Enter date of price change or press the CTRL P keys"),
            std::string::npos);
  EXPECT_EQ(file_now(), before_) << "closing without update leaves the file as it was";
}

// The date typed and the day the entry row then shows with its prices.
TEST_F(TickerScreen, DatesAreMovedToTradingDaysWithinTheFile) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* open;
  };
  const Case cases[] = {
      {"070393", "07/02/93", "33.00"},  // Saturday: the Friday before
      {"070593", "07/02/93", "33.00"},  // holiday Monday
      {"080293", "07/07/93", "35.00"},  // after the current date
      {"050393", "06/01/93", "10.00"},  // before the first date
      {"062393", "06/23/93", "26.00"},
  };
  for (const Case& c : cases) {
    const auto views = run(std::string("TEST<Enter>") + c.typed + "<Esc><Esc><Esc>");
    const WaitView* v = view_in_field(views, kOpenField);
    ASSERT_NE(v, nullptr) << c.typed;
    EXPECT_EQ(cells(v->row_text(21), 2, 8), c.shown) << c.typed;
    EXPECT_EQ(cells(v->row_text(21), 13, 5), c.open) << c.typed;
  }
  EXPECT_EQ(file_now(), before_);
}

TEST_F(TickerScreen, EnterOnEachFieldWritesTheDayAndTheDateAdvances) {
  const auto views =
      run("TEST<Enter>070293" "10.25<Enter>11<Enter>9.5<Enter>10.75<Enter>1500<Enter>"
          "<Esc><Esc>");
  price_test::Bytes expected = before_;
  testing::put_day_record(expected, day_of(1993, 6, 1), day_of(1993, 7, 2),
                          {10.25, 11, 9.5, 10.75, 1500});
  EXPECT_EQ(file_now(), expected);

  // Back in the date field: the next trading day after the holiday.
  const WaitView* v = last_view_in_field(views, kDateField);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(cells(v->row_text(21), 2, 8), "07/06/93");
  // The day's list row shows what was written.
  EXPECT_EQ(v->row_text(7).substr(2, 71),
            "07/02/93   10.25         11.00         9.50          10.75         1500");
}

TEST_F(TickerScreen, DateStopsAtTheCurrentDate) {
  const auto views = run("TEST<Enter>070793<Esc><Esc><Esc>");
  const WaitView* v = last_view_in_field(views, kDateField);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(cells(v->row_text(21), 2, 8), "07/07/93");
}

TEST_F(TickerScreen, EscOnAPriceFieldWritesNothing) {
  const auto views = run("TEST<Enter>070293" "99<Esc><Esc><Esc>");
  EXPECT_EQ(file_now(), before_);
  const WaitView* v = last_view_in_field(views, kDateField);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(cells(v->row_text(21), 2, 8), "07/06/93");
}

// A field left with an arrow key keeps its value with the day; the next
// ordinary key writes the whole day.
TEST_F(TickerScreen, ArrowKeptValueIsWrittenWithTheDay) {
  run("TEST<Enter>070293" "20<Right>21<Enter><Esc><Esc><Esc>");
  price_test::Bytes expected = before_;
  testing::put_day_record(expected, day_of(1993, 6, 1), day_of(1993, 7, 2),
                          {20, 21, 32, 33.5, 123});
  EXPECT_EQ(file_now(), expected);
}

TEST_F(TickerScreen, DateNotListedRedrawsTheListWithItOnTop) {
  const auto views = run("TEST<Enter>060893<Esc><Esc><Esc>");
  const WaitView* v = view_in_field(views, kOpenField);
  ASSERT_NE(v, nullptr);
  const auto dates = list_dates(*v);
  EXPECT_EQ(dates[0], "06/08/93");
  EXPECT_EQ(dates[1], "06/07/93");
  EXPECT_EQ(dates[2], "06/04/93");
  EXPECT_EQ(dates[5], "06/01/93");
  EXPECT_EQ(dates[6], "        ");
}

// Down, Up, PgDn and Ctrl-End move the list; the row map follows, so the
// move after Ctrl-End starts from the day on the top row.
TEST_F(TickerScreen, ListMoves) {
  const auto views = run("TEST<Enter><Down><Up><Up><PgDn><PgDn><CtrlEnd><Up><Down><CtrlHome>"
                         "<Esc><Esc>");
  const auto waits = date_field_views(views);
  ASSERT_EQ(waits.size(), 10u);
  auto top_and_bottom = [&](size_t i) {
    const auto d = list_dates(waits[i - 1]);
    return d[0] + " " + d[12];
  };
  EXPECT_EQ(top_and_bottom(1), "07/07/93 06/18/93");
  EXPECT_EQ(top_and_bottom(2), "07/06/93 06/17/93");  // Down
  EXPECT_EQ(top_and_bottom(3), "07/07/93 06/18/93");  // Up
  EXPECT_EQ(top_and_bottom(4), "07/07/93 06/18/93");  // Up at the current date
  EXPECT_EQ(top_and_bottom(5), "06/17/93 06/01/93");  // PgDn
  EXPECT_EQ(top_and_bottom(6), "06/17/93 06/01/93");  // PgDn at the first date
  EXPECT_EQ(top_and_bottom(7), "06/17/93 06/01/93");  // Ctrl-End
  EXPECT_EQ(top_and_bottom(8), "06/18/93 06/02/93");  // Up
  EXPECT_EQ(top_and_bottom(9), "06/17/93 06/01/93");  // Down
  EXPECT_EQ(top_and_bottom(10), "07/07/93 06/18/93");  // Ctrl-Home
  EXPECT_EQ(file_now(), before_);
}

TEST_F(TickerScreen, FewerThanThirteenDaysDownDoesNothing) {
  package_.make_ticker("SHORT", day_of(1993, 7, 1), day_of(1993, 7, 7));
  const auto waits = date_field_views(run("SHORT<Enter><Down><PgDn><Esc><Esc>"));
  ASSERT_EQ(waits.size(), 3u);
  const auto dates = list_dates(waits[0]);
  EXPECT_EQ(dates[0] + dates[3] + dates[4], "07/07/9307/01/93        ");
  EXPECT_EQ(waits[1].screen, waits[0].screen);
  EXPECT_EQ(waits[2].screen, waits[0].screen);
}

TEST_F(TickerScreen, NyaSkipsTheVolume) {
  package_.make_ticker("NYA", day_of(1993, 6, 1), day_of(1993, 7, 7));
  const auto views = run("NYA<Enter>070293" "<Enter><Enter><Enter><Enter><Esc><Esc>");
  EXPECT_EQ(view_in_field(views, kVolumeField), nullptr);
  const WaitView* v = last_view_in_field(views, kDateField);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(cells(v->row_text(21), 2, 8), "07/06/93");
}

TEST_F(TickerScreen, CtrlPPrintsTheReportAndTheFieldStays) {
  // The report says what it printed until a key (the blank) is pressed.
  const auto views = run("TEST<Enter><CtrlP> <Esc><Esc>");
  const auto waits = date_field_views(views);
  const std::vector<uint8_t>& p = host::printed_bytes();
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(std::string(p.begin(), p.begin() + 2), "\x1b@");
  EXPECT_EQ(p.back(), '\f');
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[1].screen, waits[0].screen) << "the dialog's area is restored";
  bool said = false;
  for (const WaitView& v : views) said = said || v.row_text(7).find("Report printed: 1 page,") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(TickerScreen, MissingSymbolIsReportedAndAskedAgain) {
  const auto views = run("NONE<Enter><Enter><Esc>");
  ASSERT_EQ(views.size(), 7u);
  EXPECT_NE(views[5].screen.find("FILE OPEN ERROR - NONE"), std::string::npos);
  EXPECT_EQ(views[6].row, 1);
  EXPECT_EQ(views[6].column, 9);
}

}  // namespace
}  // namespace vrnmod2
