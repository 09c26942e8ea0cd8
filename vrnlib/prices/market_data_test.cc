// The market data set on disk: slot placement, the trading-day rule for
// breadth records, growth beyond the end of the file, the NYSE volume, the
// end-of-day rule at close, and failed opens that leave nothing open.
// Expected bytes are built by hand from the layout tables.
#include "vrnlib/prices/market_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_files.h"
#include "tests/support/price_test_support.h"

namespace vrn {
namespace {

using price_test::Bytes;
using price_test::day_of;
using price_test::file_bytes;
using price_test::put16;
using price_test::put32;
using price_test::write_bytes;

class MarketDataTest : public ::testing::Test {
 public:
  price_test::ScratchPackage package;
  const DayNumber first = day_of(1993, 7, 9);  // a Friday

  void SetUp() override {
    std::filesystem::create_directory(package.dir + "/M");
    std::snprintf(settings.market_data_path, 32, "%s/M/", package.dir.c_str());
    for (const char* symbol : kIndexSymbols) {
      price_test::TickerBuffers t(symbol, 'I', 'D', 'D', first);
      int16_t handle = -1;
      ASSERT_EQ(create_ticker_file(0, t.buffers, first, &handle), 0);
      host::dos_close(handle);
    }
    write_bytes(market_file(), header_block(first, first, first));
  }

  std::string market_file() const { return package.dir + "/M/MKTDATA.DAT"; }
  std::string index_file(int i) const { return package.ticker(std::string(kIndexSymbols[i]) + ".DTA"); }

  static Bytes header_block(DayNumber f, DayNumber last, DayNumber final_date) {
    Bytes b(512, 0);
    put16(b, 0, static_cast<uint16_t>(f));
    put16(b, 2, static_cast<uint16_t>(last));
    put16(b, 4, static_cast<uint16_t>(final_date));
    return b;
  }

  static MarketDay sample_day(int16_t seed) {
    MarketDay m;
    m.breadth = {static_cast<int16_t>(1200 + seed), 900, 300, static_cast<int16_t>(2400 + seed),
                 45, 12, 81000, 52000, 17000, 153000};
    for (int i = 0; i < kIndexCount; ++i) {
      m.indices[i].open = 3500.25 + i;
      m.indices[i].high = 3520.5 + i;
      m.indices[i].low = 3490.75 + i;
      m.indices[i].close = 3510.0 + i;
      m.indices[i].volume = 777;
    }
    return m;
  }

  // The 32 bytes a breadth record of the sample day has on disk.
  static Bytes breadth_bytes(const Breadth& b) {
    Bytes r(32, 0);
    const int16_t counts[6] = {b.advancing, b.declining, b.unchanged, b.total, b.new_highs, b.new_lows};
    for (int i = 0; i < 6; ++i) put16(r, 2 * i, static_cast<uint16_t>(counts[i]));
    const uint32_t volumes[4] = {b.advancing_volume, b.declining_volume, b.unchanged_volume,
                                 b.total_volume};
    for (int i = 0; i < 4; ++i) put32(r, 12 + 4 * i, volumes[i]);
    return r;
  }

  // Opens, writes the days, closes with the flag; returns the close result.
  int16_t write_session(std::initializer_list<std::pair<DayNumber, MarketDay>> days,
                        DayNumber working, int16_t final) {
    MarketDataSet set;
    EXPECT_EQ(open_market_data(&set, 0), 0);
    for (const auto& [day, m] : days) EXPECT_EQ(write_market_day(&set, day, 1, m), 0);
    return close_market_data(&set, working, final);
  }
};

TEST_F(MarketDataTest, SlotsFollowWeekdaysFromTheFirstDate) {
  const struct {
    DayNumber day;
    int32_t slot;
    size_t file_offset;
  } cases[] = {
      {day_of(1993, 7, 12), 1, 32},         // the Monday after a Friday first date
      {day_of(1993, 7, 16), 5, 160},        // that Friday
      {day_of(1993, 7, 30), 15, 480},       // the last slot of block 1
      {day_of(1993, 8, 2), 16, 512},        // three weeks on: block 2, byte 0
      {day_of(1993, 8, 10), 22, 512 + 192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(market_slot_of(first, c.day), c.slot);
    const MarketDay m = sample_day(static_cast<int16_t>(c.slot));
    ASSERT_EQ(write_session({{c.day, m}}, c.day, 1), 0);
    const Bytes bytes = file_bytes(market_file());
    ASSERT_GE(bytes.size(), c.file_offset + 32);
    EXPECT_EQ(Bytes(bytes.begin() + c.file_offset, bytes.begin() + c.file_offset + 32),
              breadth_bytes(m.breadth));

    MarketDataSet set;
    ASSERT_EQ(open_market_data(&set, 0), 0);
    MarketDay back;
    ASSERT_EQ(read_market_day(&set, c.day, 1, &back), 0);
    EXPECT_EQ(back.breadth.advancing, m.breadth.advancing);
    EXPECT_EQ(back.breadth.total_volume, m.breadth.total_volume);
    EXPECT_DOUBLE_EQ(back.indices[kSp500].high, m.indices[kSp500].high);
    EXPECT_EQ(back.indices[kNyseIndex].volume, 1530000);
    EXPECT_EQ(back.indices[kDowJones].volume, 777);
    close_market_data(&set, c.day, 1);
  }
}

TEST_F(MarketDataTest, FirstDateReadsTheHeaderAsItsFigures) {
  write_bytes(market_file(), header_block(first, day_of(1993, 8, 2), day_of(1993, 7, 30)));
  MarketDataSet set;
  ASSERT_EQ(open_market_data(&set, 0), 0);
  EXPECT_EQ(set.first_date, first);
  EXPECT_EQ(set.last_date, day_of(1993, 8, 2));
  EXPECT_EQ(set.last_final_date, day_of(1993, 7, 30));
  MarketDay m;
  ASSERT_EQ(read_market_day(&set, first, 1, &m), 0);
  EXPECT_EQ(m.breadth.advancing, first);
  EXPECT_EQ(m.breadth.declining, day_of(1993, 8, 2));
  // Writing the first date leaves the header alone.
  ASSERT_EQ(write_market_day(&set, first, 1, sample_day(0)), 0);
  close_market_data(&set, day_of(1993, 8, 2), 1);
  EXPECT_EQ(file_bytes(market_file()), header_block(first, day_of(1993, 8, 2), day_of(1993, 8, 2)));
}

TEST_F(MarketDataTest, WeekendsAndHolidaysWriteNoBreadthButTheIndexFiles) {
  const DayNumber days[] = {day_of(1993, 7, 17), day_of(1993, 9, 6)};  // Saturday, Labor Day
  for (DayNumber day : days) {
    SCOPED_TRACE(day);
    write_bytes(market_file(), header_block(first, first, first));
    const Bytes market_before = file_bytes(market_file());
    const Bytes indu_before = file_bytes(index_file(kDowJones));
    MarketDataSet set;
    ASSERT_EQ(open_market_data(&set, 0), 0);
    ASSERT_EQ(write_market_day(&set, day, 1, sample_day(1)), 0);
    // Only the header is written back by the close; the last date moves.
    ASSERT_EQ(close_market_data(&set, day, 1), 0);
    Bytes expected = market_before;
    put16(expected, 2, static_cast<uint16_t>(day));
    put16(expected, 4, static_cast<uint16_t>(day));
    EXPECT_EQ(file_bytes(market_file()), expected);
    EXPECT_NE(file_bytes(index_file(kDowJones)), indu_before);
  }
}

TEST_F(MarketDataTest, BlocksBeyondTheEndAreCreated) {
  // Writing slot 40 (block 3) into a file of one block.
  const DayNumber written = day_of(1993, 9, 3);
  ASSERT_EQ(market_slot_of(first, written), 40);
  const MarketDay m = sample_day(7);
  ASSERT_EQ(write_session({{written, m}}, written, 1), 0);
  Bytes expected = header_block(first, written, written);
  expected.resize(3 * 512, 0);
  const Bytes record = breadth_bytes(m.breadth);
  std::copy(record.begin(), record.end(), expected.begin() + 2 * 512 + 8 * 32);
  EXPECT_EQ(file_bytes(market_file()), expected);

  // Reading slot 70 (block 5) appends zero blocks 4 and 5 and gives zeros.
  MarketDataSet set;
  ASSERT_EQ(open_market_data(&set, 0), 0);
  MarketDay back = m;
  ASSERT_EQ(read_market_day(&set, day_of(1993, 10, 15), 1, &back), 0);
  EXPECT_EQ(back.breadth.advancing, 0);
  EXPECT_EQ(back.breadth.total_volume, 0u);
  close_market_data(&set, written, 1);
  expected.resize(5 * 512, 0);
  EXPECT_EQ(file_bytes(market_file()), expected);
}

TEST_F(MarketDataTest, CloseAppliesTheEndOfDayRule) {
  const DayNumber mon = day_of(1993, 7, 12), tue = day_of(1993, 7, 13), wed = day_of(1993, 7, 14);
  const struct {
    DayNumber working;
    int16_t final;
    DayNumber expected_final;
  } cases[] = {
      {tue, 0, mon},  // f clear, L = w, L newer than at open: the last date before L
      {tue, 1, tue},  // f set: L
      {wed, 0, tue},  // L before w: L
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.working);
    write_bytes(market_file(), header_block(first, mon, mon));
    {
      MarketDataSet set;
      ASSERT_EQ(open_market_data(&set, 0), 0);
      ASSERT_EQ(write_market_day(&set, tue, 1, sample_day(0)), 0);
      EXPECT_EQ(set.previous_last_date, mon);
      EXPECT_EQ(set.last_date, tue);
      ASSERT_EQ(close_market_data(&set, c.working, c.final), 0);
    }
    const Bytes market = file_bytes(market_file());
    EXPECT_EQ(market[2] | market[3] << 8, tue);
    EXPECT_EQ(market[4] | market[5] << 8, c.expected_final);
    EXPECT_EQ(market[0] | market[1] << 8, first);
  }
}

TEST_F(MarketDataTest, NyseVolumeIsTenTimesTheTotalAndSaturates) {
  const struct {
    uint32_t total;
    uint32_t nyse;
  } cases[] = {
      {153000, 1530000},
      {0, 0},
      {429496729, 4294967290u},
      {429496730, 4294967295u},
      {999999999, 4294967295u},
  };
  const DayNumber day = day_of(1993, 7, 12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(nyse_volume_of_total(c.total), c.nyse);
    MarketDay m = sample_day(0);
    m.breadth.total_volume = c.total;
    ASSERT_EQ(write_session({{day, m}}, day, 1), 0);
    // NYA: 'I' type, 'D' storage, 16-byte records from block 3; slot 1.
    const Bytes nya = file_bytes(index_file(kNyseIndex));
    const size_t at = 2 * 512 + 16 + 12;
    EXPECT_EQ(static_cast<uint32_t>(nya[at] | nya[at + 1] << 8 | nya[at + 2] << 16) |
                  static_cast<uint32_t>(nya[at + 3]) << 24,
              c.nyse);
  }
}

TEST_F(MarketDataTest, FailedOpensLeaveNothingOpenAndNothingChanged) {
  const int handles_before = host::dos_open_handle_count();
  const struct {
    const char* name;
    void (*damage)(MarketDataTest&);
    int16_t quiet;
    int16_t expected;
    bool box;  // the error box waited for a key
  } cases[] = {
      {"market file missing, quiet",
       [](MarketDataTest& t) { std::filesystem::remove(t.market_file()); }, 1, -1, false},
      {"market file missing, shown",
       [](MarketDataTest& t) { std::filesystem::remove(t.market_file()); }, 0, 1, true},
      {"market file shorter than its header",
       [](MarketDataTest& t) { write_bytes(t.market_file(), Bytes(100, 7)); }, 0, 1, true},
      {"market file empty",
       [](MarketDataTest& t) { write_bytes(t.market_file(), Bytes()); }, 1, 1, true},
      {"NYA missing, quiet",
       [](MarketDataTest& t) { std::filesystem::remove(t.index_file(kNyseIndex)); }, 1, -1, false},
      {"SPX missing, shown",
       [](MarketDataTest& t) { std::filesystem::remove(t.index_file(kSp500)); }, 0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.damage(*this);
    Bytes before[4];
    for (int i = 0; i < kIndexCount; ++i) before[i] = file_bytes(index_file(i));
    before[3] = file_bytes(market_file());
    MarketDataSet set;
    const int waits_before = host::exhausted_reads();
    EXPECT_EQ(open_market_data(&set, c.quiet), c.expected);
    EXPECT_EQ(host::exhausted_reads() > waits_before, c.box);
    EXPECT_EQ(host::dos_open_handle_count(), handles_before);
    EXPECT_EQ(set.market_handle, -1);
    for (int i = 0; i < kIndexCount; ++i) {
      EXPECT_EQ(set.index_handles[i], -1);
      EXPECT_EQ(file_bytes(index_file(i)), before[i]);
    }
    EXPECT_EQ(file_bytes(market_file()), before[3]);
  }
}

}  // namespace
}  // namespace vrn
