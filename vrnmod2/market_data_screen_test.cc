// Market data maintenance driven by key scripts on the headless machine:
// what is saved (file bytes built by hand), the Dow Jones check, the END
// OF DAY question and flag, the date step, and a set that cannot open.
#include "vrnmod2/market_data_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/price_test_support.h"
#include "vrnlib/base/byte_fields.h"

namespace vrnmod2 {
namespace {

using price_test::Bytes;
using price_test::day_of;
using price_test::file_bytes;
using price_test::put16;
using price_test::put32;
using vrn::DayNumber;

class MarketScreenTest : public ::testing::Test {
 protected:
  price_test::ScratchPackage package;
  const DayNumber first = day_of(1993, 7, 9);     // Friday
  const DayNumber current = day_of(1993, 7, 23);  // Friday
  std::vector<std::string> screens;               // the screen at every key wait

  void SetUp() override {
    std::filesystem::create_directory(package.dir + "/M");
    std::snprintf(vrn::settings.market_data_path, 32, "%s/M/", package.dir.c_str());
    vrn::settings.current_date = current;
    vrn::settings.screen_colours = {7, 0};
    vrn::settings.field_colours = {15, 1};
    vrn::settings.input_colours = {0, 7};
    vrn::settings.window_colours = {14, 1, 15};
    for (const char* symbol : vrn::kIndexSymbols) {
      price_test::TickerBuffers t(symbol, 'I', 'D', 'D', first);
      int16_t handle = -1;
      ASSERT_EQ(vrn::create_ticker_file(0, t.buffers, first, &handle), 0);
      host::dos_close(handle);
    }
    Bytes header(512, 0);
    put16(header, 0, static_cast<uint16_t>(first));
    put16(header, 2, static_cast<uint16_t>(first));
    put16(header, 4, static_cast<uint16_t>(first));
    price_test::write_bytes(market_file(), header);
    host::set_key_wait_hook([this] { screens.push_back(host::screen_text()); });
  }

  std::string market_file() const { return package.dir + "/M/MKTDATA.DAT"; }
  std::string index_file(int i) const {
    return package.ticker(std::string(vrn::kIndexSymbols[i]) + ".DTA");
  }
  std::vector<Bytes> all_files() const {
    return {file_bytes(market_file()), file_bytes(index_file(0)), file_bytes(index_file(1)),
            file_bytes(index_file(2))};
  }

  // Types the script one key per wait, as a user does (the field editor
  // discards keys typed ahead).
  void run(std::string_view script) {
    size_t i = 0;
    while (i < script.size()) {
      size_t n = 1;
      if (script[i] == '<' && script.find('>', i) != std::string_view::npos)
        n = script.find('>', i) - i + 1;
      vrn::form_test::push_keys(script.substr(i, n));
      i += n;
    }
    market_data_maintenance();
  }

  // Row r of the screen at wait i.
  std::string row_at(size_t wait, int r) const {
    if (wait >= screens.size()) return "";
    return screens[wait].substr(static_cast<size_t>(r) * 81, 80);
  }
  bool any_screen_has(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // The message line of the wait at which `typed` first shows on a row.
  std::string prompt_after(int row, const std::string& typed) const {
    for (size_t i = 0; i < screens.size(); ++i)
      if (row_at(i, row).find(typed) != std::string::npos && i + 1 < screens.size()) {
        // Skip the waits of this field: the next prompt that differs.
        const std::string here = row_at(i, 24);
        for (size_t j = i + 1; j < screens.size(); ++j)
          if (row_at(j, 24) != here) return row_at(j, 24);
      }
    return "";
  }

  static uint16_t word_at(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  }
};

constexpr const char* kTwelvePrices =
    "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";

TEST_F(MarketScreenTest, BalancedFiguresAreSavedWithEndOfDay) {
  const std::vector<Bytes> before = all_files();
  run(std::string("<Enter>3512.65<Enter>3530<Enter>3501.5<Enter>3520<Enter>") +
      "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"  // NYSE and S&P left at 0
      "1200<Enter><Enter>900<Enter><Enter>300<Enter><Enter>"      // total becomes 2400
      "2300<Enter><Left>2500<Enter><Left>1000<Enter>"             // 200, 400, then 1000,0,0
      "<Enter>7<Enter>3<Enter>y<Esc>");
  EXPECT_TRUE(any_screen_has(" Market Data Maintenance "));
  EXPECT_TRUE(any_screen_has("Is this END OF DAY data Y/N?"));

  // Slot of 07-23 from a 07-09 first date: 10, in block 1 at byte 320.
  Bytes market = before[0];
  const size_t at = 320;
  const uint16_t counts[6] = {1000, 0, 0, 1000, 7, 3};
  for (int i = 0; i < 6; ++i) put16(market, at + 2 * i, counts[i]);
  put16(market, 2, static_cast<uint16_t>(current));
  put16(market, 4, static_cast<uint16_t>(current));  // Y: the day is final
  const std::vector<Bytes> after = all_files();
  EXPECT_EQ(after[0], market);

  // INDU: 'D' record 10 in block 3 (16 bytes each): 3512 65, 3530 0, 3501 50, 3520 0.
  Bytes indu = before[1];
  const size_t r = 2 * 512 + 10 * 16;
  const uint16_t wholes[4] = {3512, 3530, 3501, 3520};
  const uint8_t hundredths[4] = {65, 0, 50, 0};
  for (int i = 0; i < 4; ++i) {
    put16(indu, r + 3 * i, wholes[i]);
    indu[r + 3 * i + 2] = hundredths[i];
  }
  put16(indu, 74, static_cast<uint16_t>(current));
  put16(indu, 76, static_cast<uint16_t>(current));
  EXPECT_EQ(after[1], indu);
  // NYA and SPX: zeros written, only the header dates move.
  for (int i = 2; i <= 3; ++i) {
    Bytes expected = before[i];
    put16(expected, 74, static_cast<uint16_t>(current));
    put16(expected, 76, static_cast<uint16_t>(current));
    EXPECT_EQ(after[i], expected) << i;
  }
}

// Where each key leads in the figures: the fields' links, PgUp and PgDn,
// Enter across, and the edges that leave for the date.  The prompt at the
// first wait after the script names the field the cursor is in.
TEST_F(MarketScreenTest, KeysMoveAlongTheLinksAndLeaveAtTheEdges) {
  const struct {
    const char* script;
    const char* prompt;
  } cases[] = {
      // Enter goes on by the right link, from the end of a row to the next.
      {"<Enter>", "Enter DJIA intraday high,"},
      {"<Enter><Enter><Enter><Enter>", "Enter NYSE Index intraday open,"},
      {"<Left>", "Enter DJIA intraday open,"},
      {"<Down>", "Enter NYSE Index intraday open,"},
      {"<Down><Up>", "Enter DJIA intraday open,"},
      {"<Down><Down><Down>", "Enter number of NYSE advancing issues,"},
      {"<Down><Down><Down><Down>", "Enter number of NYSE declining issues,"},
      {"<Down><Down><Down><Left><Up>", "Enter NYSE Index closing value,"},
      {"<PgDn>", "Enter number of securities making new lows"},
      {"<PgDn><Up>", "Enter number of securities making new highs"},
      {"<PgDn><Left>", "Enter number of securities making new highs"},
      {"<PgDn><PgUp>", "Enter DJIA intraday open,"},
      {"<Down><CtrlEnd>", "Enter NYSE Index intraday open,"},
      // Up with nothing above, Down and Enter on the new lows, and Esc
      // leave for the date.
      {"<Up>", "Enter data date"},
      {"<PgDn><Down>", "Enter data date"},
      {"<PgDn><Enter>", "Enter data date"},
      {"<Down><Esc>", "Enter data date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    screens.clear();
    SetUp();
    std::string prompt;
    host::set_key_wait_hook([&prompt] {
      if (prompt.empty() && host::keys_left() == 0) prompt = host::screen_text().substr(24 * 81, 80);
    });
    run(std::string("<Enter>") + c.script);
    EXPECT_NE(prompt.find(c.prompt), std::string::npos) << prompt;
  }
}

TEST_F(MarketScreenTest, DowJonesRowThatDoesNotFitGoesBackAndIsNotSaved) {
  const struct {
    const char* open;
    const char* expected_prompt;
  } cases[] = {
      {"105", "Enter DJIA intraday low"},   // close below low
      {"100", "Enter DJIA intraday open"},  // open below low
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    screens.clear();
    SetUp();
    const std::vector<Bytes> before = all_files();
    const int beeps = host::beep_count(500);
    run(std::string("<Enter>") + c.open + "<Enter>110<Enter>104<Enter>103<Enter><Esc><Esc>");
    EXPECT_NE(prompt_after(6, "103").find(c.expected_prompt), std::string::npos)
        << prompt_after(6, "103");
    EXPECT_EQ(host::beep_count(500) - beeps, 1);
    EXPECT_FALSE(any_screen_has("END OF DAY"));
    EXPECT_EQ(all_files(), before);  // nothing saved; the header keeps its dates
  }
}

TEST_F(MarketScreenTest, EndOfDayFlagFollowsTheEntryAndTheAnswer) {
  const struct {
    const char* name;
    const char* script;
    bool asked;
    DayNumber expected_final;
  } cases[] = {
      {"empty entry", "<Enter><PgDn>0<Enter><Esc>", false, 0},
      {"answer N", "<Enter><PgDn>5<Enter>n<Esc>", true, 0},
      {"answer Y", "<Enter><PgDn>5<Enter>y<Esc>", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.clear();
    SetUp();
    run(c.script);
    EXPECT_EQ(any_screen_has("Is this END OF DAY data Y/N?"), c.asked);
    const Bytes market = file_bytes(market_file());
    EXPECT_EQ(word_at(market, 2), static_cast<uint16_t>(current));
    // Flag clear: the last end-of-day date stays the last date before this run's.
    EXPECT_EQ(word_at(market, 4), static_cast<uint16_t>(c.expected_final ? current : first));
    const Bytes spx = file_bytes(index_file(vrn::kSp500));
    EXPECT_EQ(word_at(spx, 76), static_cast<uint16_t>(c.expected_final ? current : first));
  }
}

TEST_F(MarketScreenTest, DateStepMovesWeekendsBackAndOffersTheNextTradingDay) {
  // Sunday 07-18 edits Friday 07-16 and offers 07-19 after it; 07-22
  // offers 07-23, and 07-23 offers itself again.
  run("071893<Esc>072293<Esc><Enter><Esc><Esc>");
  std::vector<std::string> offers;
  bool in_date = false;
  for (size_t i = 0; i < screens.size(); ++i) {
    const bool date_prompt = row_at(i, 24).find("Enter data date") != std::string::npos;
    if (date_prompt && !in_date) offers.push_back(row_at(i, 4).substr(12, 8));
    in_date = date_prompt;
  }
  const std::vector<std::string> expected = {"07/23/93", "07/19/93", "07/23/93", "07/23/93"};
  EXPECT_EQ(offers, expected);
  EXPECT_TRUE(any_screen_has("Date    07/16/93"));
  const Bytes market = file_bytes(market_file());
  EXPECT_EQ(word_at(market, 2), static_cast<uint16_t>(current));
}

// A market file kept since 1978: a day of 1979's last 256 cannot be held
// by its date words, so it is refused and offered again; nothing is written.
TEST_F(MarketScreenTest, DayTheDateWordsCannotHoldIsRefused) {
  Bytes header = file_bytes(market_file());
  uint8_t word[2] = {};
  vrn::put_word(word, 0, day_of(1978, 1, 3));
  header[0] = word[0];
  header[1] = word[1];
  price_test::write_bytes(market_file(), header);
  const std::vector<Bytes> before = all_files();
  run("050879 <Esc>");
  EXPECT_TRUE(any_screen_has("The data files cannot store the date 05/08/79."));
  EXPECT_TRUE(any_screen_has("The earliest date after it that they can store is 12/31/79."));
  EXPECT_EQ(all_files(), before);
}

TEST_F(MarketScreenTest, MissingOrDamagedFileEndsAndChangesNothing) {
  const struct {
    const char* name;
    bool missing_nya;  // else MKTDATA.DAT shorter than its header block
    bool box;
  } cases[] = {
      {"NYA.DTA missing", true, true},
      {"MKTDATA.DAT of 100 bytes", false, true},  // a damaged header is shown too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.clear();
    SetUp();
    if (c.missing_nya) std::filesystem::remove(index_file(vrn::kNyseIndex));
    else price_test::write_bytes(market_file(), Bytes(100, 0x41));
    const int handles = host::dos_open_handle_count();
    const Bytes market = file_bytes(market_file());
    const Bytes indu = file_bytes(index_file(vrn::kDowJones));
    run("<Esc>");
    EXPECT_EQ(any_screen_has("FILE"), c.box);
    EXPECT_FALSE(any_screen_has("Enter data date"));
    EXPECT_EQ(file_bytes(market_file()), market);
    EXPECT_EQ(file_bytes(index_file(vrn::kDowJones)), indu);
    EXPECT_EQ(host::dos_open_handle_count(), handles);
  }
}

}  // namespace
}  // namespace vrnmod2
