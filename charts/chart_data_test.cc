// The numbers of `vrn chart --values` on the demo package: the bars are the
// stored days exactly as `vrn export` gives them, one column per line, and
// weekly bars one row per week.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "charts/chart_data.h"
#include "charts/chart_values.h"
#include "data_io/csv.h"
#include "data_io/data_io_test_support.h"
#include "host/dos_files.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::charts {
namespace {

std::vector<std::vector<std::string>> rows_of(const std::string& csv) {
  data_io::CsvReader reader(csv, ',');
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  int line = 0;
  bool open = false;
  while (reader.next(&fields, &line, &open)) rows.push_back(fields);
  return rows;
}

class ChartValuesTest : public data_io::DataIoTest {};

TEST_F(ChartValuesTest, TickerBarsAreTheExportedDaysWithOneColumnPerLine) {
  make_package("pkg", true);
  for (const char* symbol : {"ACME", "BOLT", "DELT"}) {
    std::vector<Bar> bars, index;
    char storage = 0;
    char index_storage = 0;
    ASSERT_EQ(load_ticker_bars("SPX", &index, &index_storage), 0);
    ASSERT_EQ(load_ticker_bars(symbol, &bars, &storage), 0) << symbol;
    const std::vector<Line> lines = ticker_lines(bars, index);
    const auto rows = rows_of(ticker_values_csv(bars, storage, lines));
    const auto exported = rows_of(this->exported("prices", {symbol}));
    ASSERT_EQ(rows.size(), exported.size()) << symbol;
    ASSERT_GT(rows.size(), 200u);
    ASSERT_EQ(rows[0].size(), 6 + lines.size());
    for (const char* name : {"macd_12_26", "macd_signal_9", "rsi_14", "adx_14", "obv", "rel_strength"}) {
      EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), name), rows[0].end()) << name;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
      // Date, Open .. Volume as export writes them (after its Symbol).
      for (int c = 0; c < 6; ++c) ASSERT_EQ(rows[r][c], exported[r][c + 1]) << symbol << " row " << r << " col " << c;
    }
    // rsi_14 is empty on the first 14 bars and a number from the 15th.
    const size_t rsi_column = std::find(rows[0].begin(), rows[0].end(), "rsi_14") - rows[0].begin();
    EXPECT_EQ(rows[14][rsi_column], "");
    EXPECT_NE(rows[15][rsi_column], "");
  }
}

TEST_F(ChartValuesTest, WeeklyBarsOneRowPerWeekAndMarketRowsAsExported) {
  make_package("pkg", true);
  std::vector<Bar> bars;
  char storage = 0;
  ASSERT_EQ(load_ticker_bars("ACME", &bars, &storage), 0);
  const std::vector<Bar> weeks = weekly_bars(bars);
  for (size_t i = 1; i < weeks.size(); ++i) {
    EXPECT_GT(weeks[i].day - weekday_of_day(weeks[i].day), weeks[i - 1].day) << i;
  }
  double volume = 0, weekly_volume = 0;
  for (const Bar& b : bars) volume += is_exchange_closed(b.day) ? 0 : b.volume;
  for (const Bar& w : weeks) weekly_volume += w.volume;
  EXPECT_EQ(volume, weekly_volume);

  std::vector<BreadthDay> days;
  ASSERT_TRUE(load_breadth_days(&days));
  const auto rows = rows_of(market_values_csv(days, market_lines(days)));
  const auto exported = rows_of(this->exported("market"));
  ASSERT_EQ(rows.size(), exported.size());
  ASSERT_GT(rows.size(), 100u);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 11; ++c) ASSERT_EQ(rows[r][c], exported[r][c]) << r << " " << c;
  }
  EXPECT_EQ(rows[0][11], "ad_line");
  EXPECT_EQ(rows[0].back(), "trin");
}

int missing_ticker(std::vector<Bar>* bars) {
  char storage = 0;
  return load_ticker_bars("NOSUCH", bars, &storage);
}

// A group has no ticker data file: its bars come from its group/sector
// data file, day for day as the price file reader gives them, and it
// serves as the group of a ticker chart.
TEST_F(ChartValuesTest, GroupBarsComeFromTheGroupFile) {
  make_package("pkg", true);
  std::vector<Bar> group, bars, none;
  char storage = 0, group_storage = 0;
  ASSERT_EQ(load_ticker_bars("$TECH", &group, &group_storage), 0);
  EXPECT_EQ(group_storage, 'D');
  ASSERT_GT(group.size(), 200u);
  PriceFile file;
  int16_t handle = 0;
  ASSERT_EQ(open_price_file("$TECH", 1, &file, &handle), 0);
  ASSERT_EQ(file.kind, kGroupDataFile);
  for (size_t i = 0; i < group.size(); ++i) {
    if (i > 0) {
      ASSERT_GT(group[i].day, group[i - 1].day);
    }
    PriceRecord r;
    ASSERT_EQ(read_price_day(i == 0, handle, file.security_type[0], 'D', file.first_date,
                             static_cast<DayNumber>(group[i].day), &r), 0);
    ASSERT_EQ(group[i].close, r.close) << i;
    ASSERT_EQ(group[i].high, r.high) << i;
    ASSERT_EQ(group[i].volume, static_cast<double>(static_cast<uint32_t>(r.volume))) << i;
  }
  EXPECT_EQ(group.back().day, file.last_date);
  host::dos_close(handle);

  ASSERT_EQ(load_ticker_bars("ACME", &bars, &storage), 0);
  const std::vector<Line> lines = ticker_lines(bars, none, group);
  const auto named = [&](const char* name) {
    return std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.name == name; });
  };
  ASSERT_NE(named("group_close"), lines.end());
  ASSERT_NE(named("rel_strength_group"), lines.end());
  EXPECT_EQ(named("rel_strength"), lines.end());
  const Line& close = *named("group_close");
  const Line& rs = *named("rel_strength_group");
  size_t same_days = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (is_missing(close.values[i])) continue;
    ++same_days;
    EXPECT_NEAR(rs.values[i], bars[i].close / close.values[i], 1e-12);
  }
  EXPECT_GT(same_days, 200u);
}

TEST_F(ChartValuesTest, MissingTickerFileIsReported) {
  make_package("pkg", true);
  std::vector<Bar> bars;
  EXPECT_EQ(missing_ticker(&bars), -1);
}

}  // namespace
}  // namespace vrn::charts
