// The two chart indicator screens on the headless machine: what they draw,
// where each key takes the cursor, the period switch with its two files,
// the market index names and blank cycling, the ways of ending and what is
// saved, refused keys and required fields.
#include "vrnmod9d/chart_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_picture.h"
#include "vrnlib/diag/heap.h"
#include "vrnmod9d/chart_test_support.h"

namespace vrnmod9d {
namespace {

using testing::cells_at;
using testing::ChartTest;
using testing::kFieldAttr;
using testing::kFrameAttr;
using testing::kMarketDailyDefault;
using testing::kMarketWeeklyDefault;
using testing::kScreenAttr;
using testing::kTickerDailyDefault;
using testing::kTickerWeeklyDefault;
using testing::type_keys;
using testing::WaitRecorder;

using ChartFunction = void (*)();

using pictures::attribute_picture;
using pictures::picture_is;
using pictures::screen_picture;

// Runs both chart forms from scripted keys and checks the screen, the cursor, the beeps and the
// choice files they leave. The keys are queued before a form starts, a WaitRecorder keeps a view
// of the screen and cursor at each wait for a key, and the files are read after the form returns.
// In the record strings position 0 is the current mark and field i is at position i + 1. Choice
// files outlast start_headless, so later runs in a test see what earlier ones saved.
// live_heap_blocks passes its counter through the callback's context pointer and serves the check
// that field buffers are freed.
int live_heap_blocks() {
  int count = 0;
  vrn::for_each_live_block(
      [](const void*, uint32_t, uint32_t, void* context) { ++*static_cast<int*>(context); },
      &count);
  return count;
}

// With no choice file put in place, the form shows the daily defaults. Esc is the first key, so
// there is a single wait, on field 0, and what is saved must equal what was loaded.
TEST_F(ChartTest, TickerScreenShowsItsWindowLabelsAndDefaultsAndEscSavesThem) {
  WaitRecorder waits;
  type_keys("<Esc>");
  choose_ticker_chart_indicators();

  // Stops the test here if there is no view, since the lines below index the first one.
  ASSERT_EQ(waits.views().size(), 1u);
  EXPECT_EQ(waits.views()[0].row, 4);
  EXPECT_EQ(waits.views()[0].column, 38);
  // Frame style 3 over rows 1 to 21, columns 1 to 79, the title centred
  // in the field colours; the labels with their trailing blanks, then the
  // fields: D and six Y.
  EXPECT_TRUE(picture_is(screen_picture({}, U'␀'), R"(

 ╒══════════════════════ Choose Ticker Chart Indicators ═══════════════════════╕
 │                                                                             │
 │                                                                             │
 │  Daily or Weekly data              D    MACDI Oscillator       [MD Osc]   N │
 │  Mov. Avg. Con. Div. Indx. [MACDI] Y    Avg. Dir. Movement      [Adx/R]   N │
 │  Directional Movement     [Dirmov] Y    Money Flow Oscillator  [MF Osc]   N │
 │  Money Flow               [MnyFlw] Y    Accumulation Distrib.  [AcmDis]   N │
 │  Volume Accumulation Pct.  [VApct] Y    On Balance Volume         [OBV]   N │
 │  On Balance Volume Pct.   [OBVPct] Y    Negative Volume Index   [N-Vol]   N │
 │  Positive Volume Index     [P-Vol] Y    Relative Strength Ind.    [RSI]   N │
 │  Money Flow RSI           [MF RSI] N    Volume Oscillator      [VolOsc]   N │
 │  Volume                   [Volume] N    Volume Price Trend     [VPTrnd]   N │
 │  Trading Channel Index       [TCI] N    Split Volume           [SptVol]   N │
 │  Split Volume Mov. Avg.     [SVMA] N    Bollinger Bands        [B-Band]   N │
 │  Moving Average           [MovAvg] N    Stochastic               [Stoc]   N │
 │  SK-SD                     [SK-SD] N    Index Plot                [???]   N │
 │  Relative Strength Index  [RS ???] N    Group Plot                [???]   N │
 │  Relative Strength Group   [RS???] N    ZigZag                 [ZigZag]   N │
 │                                                                             │
 │                                                                             │
 ╘═════════════════════════════════════════════════════════════════════════════╛


)"));
  // The same screen as colours, one letter for each attribute. F marks the title and the choices
  // in columns 38 and 77; the labels do not show because they share the screen attribute with the
  // empty cells.
  EXPECT_TRUE(picture_is(attribute_picture({{kScreenAttr, ' '}, {kFieldAttr, 'F'}, {kFrameAttr, 'f'}}), R"(

 fffffffffffffffffffffffFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFffffffffffffffffffffffff
 f                                                                             f
 f                                                                             f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                                                             f
 f                                                                             f
 fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff


)"));
  // The prompt is looked for in the view taken while the form waited, because it is no longer on
  // the screen once the form has returned, as the picture above shows.
  EXPECT_NE(waits.views()[0].screen.find(
                "Enter (D)aily or (W)eekly time period for Ticker Chart on printer or Esc.."),
            std::string::npos);

  // The period did not change, so switch_period was not called and just the daily file was
  // written; nullopt stands for a file that is not there.
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kTickerDailyDefault));
  EXPECT_EQ(file_bytes("WTICKER.CTR"), std::nullopt);
}

// The market form differs in three places worth checking: the index shown as a name, the period at
// the top of the right column, and field 30 on row 19 with nothing to its left.
TEST_F(ChartTest, MarketScreenShowsTheIndexByNameAndItsRightColumnToRow19) {
  WaitRecorder waits;
  type_keys("<Esc>");
  choose_market_chart_indicators();

  // The frame reaches row 22; the right column runs to row 19.
  EXPECT_TRUE(picture_is(screen_picture({}, U'␀'), R"(

 ╒══════════════════════ Choose Market Chart Indicators ═══════════════════════╕
 │                                                                             │
 │                                                                             │
 │  Index to plot:            Dow Jones    Daily or Weekly data              D │
 │  Mov. Avg. Con. Div. Indx. [MACDI] Y    MACDI Oscillator       [MD Osc]   N │
 │  Directional Movement     [Dirmov] Y    Avg. Dir. Movement      [ADX/R]   N │
 │  Volume Accumulation Pct.  [Vapct] Y    Accumulation Dist.     [AcmDis]   N │
 │  On Balance Volume Pct.   [ObvPct] Y    On Balance Volume         [OBV]   N │
 │  Positive Volume Index     [P-Vol] Y    Negative Volume Index   [N-Vol]   N │
 │  Money Flow RSI           [MF RSI] Y    Relative Strength Ind.    [RSI]   N │
 │  Volume                   [Volume] N    Volume Oscillator      [VolOsc]   N │
 │  Split Volume Mov. Avg.     [SVMA] N    Up Down Volume Osc.    [UD Osc]   N │
 │  Moving Average           [MovAvg] N    Bollinger Bands        [B-Band]   N │
 │  Advance-Decline Line     [AD Lne] N    Advance Decline Ind.   [Ad Ind]   N │
 │  Advance-Decline Osc.     [AD Osc] N    SK-SD                   [SK-SD]   N │
 │  Summation Index          [SumInd] N    Stochastic               [Stoc]   N │
 │  High/Low Indicator        [HI/LO] N    Trader's Index           [Trin]   N │
 │  Relative Strength S&P    [RS S&P] N    Rel. Strength NYSE     [RS NYS]   N │
 │                                         ZigZag                 [ZigZag]   N │
 │                                                                             │
 │                                                                             │
 ╘═════════════════════════════════════════════════════════════════════════════╛

)"));
  // Row 4 has nine field cells, columns 30 to 38, as "Dow Jones" fills the whole space for the
  // name. Row 19 has a field cell in column 77 alone.
  EXPECT_TRUE(picture_is(attribute_picture({{kScreenAttr, ' '}, {kFieldAttr, 'F'}, {kFrameAttr, 'f'}}), R"(

 fffffffffffffffffffffffFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFffffffffffffffffffffffff
 f                                                                             f
 f                                                                             f
 f                            FFFFFFFFF                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                    F                                      F f
 f                                                                           F f
 f                                                                             f
 f                                                                             f
 fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff

)"));
  // The cursor waits in column 30 and not 38: index_name_column('D') is 38 + 1 - 9, the first
  // letter of the name.
  ASSERT_EQ(waits.views().size(), 1u);
  EXPECT_EQ(waits.views()[0].row, 4);
  EXPECT_EQ(waits.views()[0].column, 30);
  EXPECT_EQ(file_bytes("DMARKET.CTR"), with_nul(kMarketDailyDefault));
}

// The script starts from field 0. To read a result as a field number, take row - 4 in columns 30
// and 38 and row + 11 in column 77: (18, 77) is field 29 and (19, 77) is field 30.
struct MoveCase {
  ChartFunction run;
  const char* script;
  int row, column;  // where the cursor stands when the script is done
};

// Follows the link tables through real key presses, so a change in build_ticker_fields or
// build_market_fields shows up here. The same keys can differ by form: two Rights give 0, 15, 16
// on the ticker form but stop at 15 on the market form.
TEST_F(ChartTest, KeysMoveAlongTheLinksOfEachForm) {
  const auto ticker = choose_ticker_chart_indicators;
  const auto market = choose_market_chart_indicators;
  const MoveCase cases[] = {
      {ticker, "<Up>", 4, 38},
      {ticker, "<Left>", 4, 38},
      {ticker, "<Right>", 4, 77},
      {ticker, "<Right><Right>", 5, 77},  // the right column runs on
      {ticker, "<Right><Up>", 18, 38},    // field 15 goes up to 14
      {ticker, "<Down><Down><Right><Left>", 6, 38},
      {ticker, "<Enter><Enter>", 6, 38},
      {ticker, "<Down>y", 6, 38},         // a full field moves on
      {ticker, "<PgDn>", 18, 77},
      {ticker, "<PgDn><Right>", 18, 77},
      {ticker, "<PgDn><PgUp>", 4, 38},
      {ticker, "<Down><CtrlEnd><CtrlPgUp>", 5, 38},  // other ending keys stay
      {market, "<Right>", 4, 77},
      {market, "<Right><Right>", 4, 77},  // the period field stays on Right
      {market, "<Right><Down><Right>", 5, 77},
      {market, "<Right><Down><Left>", 5, 38},
      {market, "<Down><Left>", 5, 38},    // the left column stays on Left
      {market, "<PgDn>", 19, 77},
      {market, "<PgDn><Left>", 18, 38},   // field 30 goes across to 14
      {market, "<PgDn><Up>", 18, 77},
      {market, "<Down><Up>", 4, 30},
  };
  for (const MoveCase& c : cases) {
    // Each case gets a fresh machine before its recorder and keys are set up, so neither keys nor
    // cursor carry over. The choice files do carry over, but no script here changes a period or
    // leaves a choice that would alter a later move.
    host::start_headless();
    WaitRecorder waits;
    type_keys(c.script);
    c.run();
    // back() on an empty list is undefined, so a run without a wait has to stop the test first.
    ASSERT_FALSE(waits.views().empty()) << c.script;
    EXPECT_EQ(waits.views().back().row, c.row) << c.script;
    EXPECT_EQ(waits.views().back().column, c.column) << c.script;
  }
}

// Follows the choices through both files over two runs: the first goes from daily to weekly, the
// second starts on weekly and goes back.
TEST_F(ChartTest, ChangingTheTickerPeriodSavesTheOldAndShowsTheOther) {
  // The leading 0 marks the weekly file as not current, so the first run still opens on the daily
  // choices. The Y at position 30 belongs to field 29 and shows later that this file was read and
  // not the default taken.
  constexpr char kWeekly[] = "0WNNNNNNNNNNNNNNNNNNNNNNNNNNNNYN";
  put_record("WTICKER.CTR", kWeekly);
  {
    // The block ends the recorder's life before the machine is started again for the second run.
    WaitRecorder waits;
    // w changes the period and moves on to field 1, n confirms the N already there and moves to
    // field 2, and Esc ends the form there: three waits.
    type_keys("wn<Esc>");
    choose_ticker_chart_indicators();
    ASSERT_EQ(waits.views().size(), 3u);
    // After w: the weekly choices, the cursor on field 1.
    EXPECT_EQ(waits.views()[1].row, 5);
    EXPECT_EQ(waits.views()[1].column, 38);
    EXPECT_EQ(host::cell_char(4, 38), 'W');
    // Field 29, the Y from the prepared file. It shows that switch_period redraws all fields and
    // not just the period.
    EXPECT_EQ(host::cell_char(18, 77), 'Y');
  }
  // The period here is D although W had been typed by then: switch_period puts the old letter back
  // into the record before it writes the file.
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul("0DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"));
  EXPECT_EQ(file_bytes("WTICKER.CTR"), with_nul("1WNNNNNNNNNNNNNNNNNNNNNNNNNNNNYN"));

  // The next start shows the weekly choices; going back to daily there
  // brings the daily ones and marks the weekly file not current.
  host::start_headless();
  // Opens on weekly because that file is now marked 1. y sets field 1, PgUp returns to the period,
  // and d makes switch_period save the weekly record, new Y included, before the daily one is
  // read.
  type_keys("<Down>y<PgUp>d<Esc>");
  choose_ticker_chart_indicators();
  EXPECT_EQ(file_bytes("WTICKER.CTR"), with_nul("0WYNNNNNNNNNNNNNNNNNNNNNNNNNNNYN"));
  // The daily choices are those of the first run; just the mark has gone from 0 back to 1, so the
  // record equals the default again.
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kTickerDailyDefault));
  EXPECT_EQ(host::cell_char(5, 38), 'Y');
}

// The period is field 15 on this form, one Right from the index. There is no weekly file, so
// switch_period falls back on default_choices for the new period.
TEST_F(ChartTest, ChangingTheMarketPeriodKeepsTheIndexShownByName) {
  type_keys("<Right>w<Esc>");
  choose_market_chart_indicators();
  // Two Ds with different meanings: position 1 is the index, Dow Jones, and position 16 (field 15
  // + 1) the period, put back to D for this file.
  EXPECT_EQ(file_bytes("DMARKET.CTR"), with_nul("0DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN"));
  EXPECT_EQ(file_bytes("WMARKET.CTR"), with_nul(kMarketWeeklyDefault));
  // The switch redraws the index field as well, and show_field must send it through
  // show_index_name; the plain path would show the letter alone.
  EXPECT_EQ(cells_at(4, 30, 9), "Dow Jones");
  EXPECT_EQ(host::cell_char(4, 77), 'W');
}

// The names are padded on the left to nine cells, the way they stand on the screen, and each
// column is that of the name's first letter.
struct CycleCase {
  char index;             // the index in the daily market file
  const char* names[3];   // row 4, columns 30-38, after each of three blanks
  int columns[3];         // where the cursor then stands
};

// The cycle counter starts at 0 in each run, so the first blank aims at S. With S in the file that
// letter is skipped and N comes first; with X nothing matches, so it runs S, N, D just as from D.
TEST_F(ChartTest, BlanksCycleTheMarketIndexAndKeepTheCursorOnIt) {
  const CycleCase cases[] = {
      {'D', {"  S&P 500", "     NYSE", "Dow Jones"}, {32, 35, 30}},
      {'S', {"     NYSE", "Dow Jones", "  S&P 500"}, {35, 30, 32}},
      {'X', {"  S&P 500", "     NYSE", "Dow Jones"}, {32, 35, 30}},  // damaged file
  };
  for (const CycleCase& c : cases) {
    std::string record = kMarketDailyDefault;
    // Position 1 is field 0, the index; the rest of the record stays at its default.
    record[1] = c.index;
    put_record("DMARKET.CTR", record);
    host::start_headless();
    WaitRecorder waits;
    type_keys("   <Esc>");
    choose_market_chart_indicators();
    // One view before the first blank and one after each of the three. A blank keeps the cursor on
    // the index field, so Esc too is typed there.
    ASSERT_EQ(waits.views().size(), 4u);
    for (int i = 0; i < 3; ++i) {
      // View 0 was taken before any blank, hence the + 1.
      const testing::WaitView& v = waits.views()[static_cast<size_t>(i + 1)];
      // Each row takes 81 characters in the recorded text, so row 4, column 30 begins at 4 * 81 +
      // 30 = 354.
      EXPECT_EQ(v.screen.substr(4 * 81 + 30, 9), c.names[i]) << c.index << i;
      EXPECT_EQ(v.row, 4) << c.index << i;
      EXPECT_EQ(v.column, c.columns[i]) << c.index << i;
    }
    // The cells a shorter name leaves are blank in the screen colours.
    EXPECT_EQ(host::cell_attr(4, 31), c.columns[2] == 30 ? kFieldAttr : kScreenAttr);
  }
  // A damaged index letter is shown as it stands, in column 38.
  std::string record = kMarketDailyDefault;
  record[1] = 'X';
  put_record("DMARKET.CTR", record);
  host::start_headless();
  WaitRecorder waits;
  type_keys("<Esc>");
  choose_market_chart_indicators();
  // A code without a name is shown as its own letter: one character long, so its column is 38 + 1
  // - 1 = 38.
  EXPECT_EQ(cells_at(4, 30, 9), "        X");
  EXPECT_EQ(waits.views().back().column, 38);
}

// Unlike a blank, a letter fills the field and the cursor goes on to field 1. The small s is kept
// as S, which index_name_of needs to find the name.
TEST_F(ChartTest, TypingAnIndexLetterShowsItsNameAndMovesOn) {
  WaitRecorder waits;
  type_keys("s<Esc>");
  choose_market_chart_indicators();
  ASSERT_EQ(waits.views().size(), 2u);
  EXPECT_EQ(waits.views()[1].row, 5);
  EXPECT_EQ(waits.views()[1].column, 38);
  EXPECT_EQ(cells_at(4, 30, 9), "  S&P 500");
  EXPECT_EQ(file_bytes("DMARKET.CTR"), with_nul("1SYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN"));
}

// The last key of each script is a surplus y that the form must leave unread; `saved` is the whole
// record expected in the file.
struct EndCase {
  ChartFunction run;
  const char* script;   // ends the form before its last key
  const char* file;
  const char* saved;
};

// Covers the ways out of the loop in run_chart_form: Down, Enter or a typed choice on the last
// field, and Esc on others. In "<PgDn>yy" the first y fills field 29, or 30 on the market form,
// and ends the form.
TEST_F(ChartTest, TheLastFieldEndsTheFormAndEveryEndingSaves) {
  const auto ticker = choose_ticker_chart_indicators;
  const auto market = choose_market_chart_indicators;
  const EndCase cases[] = {
      {ticker, "<PgDn><Down>y", "DTICKER.CTR", kTickerDailyDefault},
      {ticker, "<PgDn><Enter>y", "DTICKER.CTR", kTickerDailyDefault},
      {ticker, "<PgDn>yy", "DTICKER.CTR", "1DYYYYYYNNNNNNNNNNNNNNNNNNNNNNYN"},
      {ticker, "<Down>n<Esc>y", "DTICKER.CTR", "1DNYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {market, "<PgDn><Down>y", "DMARKET.CTR", kMarketDailyDefault},
      {market, "<PgDn>yy", "DMARKET.CTR", "1DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNYN"},
      {market, "n<PgDn><PgUp><Esc>y", "DMARKET.CTR", "1NYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN"},
  };
  for (const EndCase& c : cases) {
    // A file saved by an earlier case would be loaded as the starting choices, and the expected
    // records all start from the defaults.
    std::remove(path_of(c.file).c_str());
    host::start_headless();
    type_keys(c.script);
    // Counted after the keys are queued, so the two counts enclose the run of the form and nothing
    // else.
    const int blocks_before = live_heap_blocks();
    c.run();
    EXPECT_EQ(live_heap_blocks(), blocks_before) << c.script << ": field buffers given back";
    // One key left means the form ended exactly where expected. Had it gone on waiting, it would
    // have read the last y too.
    EXPECT_EQ(host::keys_left(), 1u) << c.script;
    EXPECT_EQ(file_bytes(c.file), with_nul(c.saved)) << c.script;
  }
}

// Checks the field editor together with the rule that a choice in the record is not overwritten by
// an empty value.
TEST_F(ChartTest, RefusedKeysBeepAndARequiredFieldIsLeftEmptyOnlyWithEsc) {
  WaitRecorder waits;
  // x is refused; an emptied field beeps on every key but Esc (Ctrl-D
  // that empties it included) and stays.
  type_keys("<Down>x<CtrlD><Enter><Down>n<CtrlD><Esc>");
  choose_ticker_chart_indicators();
  // x, the first Ctrl-D, Enter and Down on field 1 make four beeps, and the second Ctrl-D, on
  // field 2, makes the fifth. Neither n nor Esc beeps.
  EXPECT_EQ(host::beep_count(500), 5);
  ASSERT_EQ(waits.views().size(), 8u);
  // View 1 follows the first Down; views 2 to 5 follow the four keys that beeped and left the
  // cursor on field 1. View 6 comes after n, which was accepted and moved on to field 2.
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(waits.views()[i].row, 5) << i;
  EXPECT_EQ(waits.views()[6].row, 6);
  // Esc on the emptied field 2 keeps its choice.
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul("1DNYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"));
  // The field was empty on the screen when Esc came; show_field draws the choice still in the
  // record again.
  EXPECT_EQ(host::cell_char(6, 38), 'Y');

  // The index field refuses letters other than D, S, N and the blank.
  host::start_headless();
  // w is a valid period letter but not an index letter, so each field is seen to use its own list
  // of allowed codes.
  type_keys("xw<Esc>");
  choose_market_chart_indicators();
  EXPECT_EQ(host::beep_count(500), 2);
  EXPECT_EQ(file_bytes("DMARKET.CTR"), with_nul(kMarketDailyDefault));
}

// A failed write must not stop the program or put a message on the form, and must leave the
// earlier file whole.
TEST_F(ChartTest, AChoiceFileThatCannotBeWrittenLosesOnlyThatRunsChoices) {
  constexpr char kSaved[] = "1DNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN";
  put_record("DTICKER.CTR", kSaved);
  // Without write permission the save fails. This needs an ordinary user, since root may write to
  // the file regardless of its mode.
  ASSERT_EQ(::chmod(path_of("DTICKER.CTR").c_str(), 0444), 0);
  type_keys("<Down>y<Esc>");
  choose_ticker_chart_indicators();
  // Field 1 is still N here although y was typed, so the new record did not reach the file.
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kSaved));
  EXPECT_EQ(host::screen_text().find("ERROR"), std::string::npos);

  // Write permission has to be back before the second run, which saves on Esc like any other.
  ASSERT_EQ(::chmod(path_of("DTICKER.CTR").c_str(), 0644), 0);
  host::start_headless();
  type_keys("<Esc>");
  choose_ticker_chart_indicators();
  // The new run reads field 1 from the file again, so the Y of the first run is gone with that
  // run's record.
  EXPECT_EQ(host::cell_char(5, 38), 'N');
}

}  // namespace
}  // namespace vrnmod9d
