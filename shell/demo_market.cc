// The market data file of a new package and its demo figures; see
// demo_market.h.
//
// Demo breadth follows the Dow Jones: on a day it rises most issues
// advance, on a day it falls most decline; volumes split the same way and
// new highs and lows lean with the market.  A seeded generator makes every
// demo package alike.  The figures go through the market data set, so the
// NYSE Composite file gets its volume from the total as the module writes
// it, and the closing rewrites the four headers with the day as final.
#include "shell/demo_market.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/prices/market_data.h"

namespace vrn::shell {

namespace {

constexpr int kDayStepLimit = 14;

// The trading day before `day`, counted in 16 bits: the day before -32768
// is 32767.
DayNumber trading_day_before(int32_t day) {
  const DayNumber from = static_cast<DayNumber>(day);
  int32_t d = previous_trading_day(from, kDayStepLimit);
  if (d < INT16_MIN)
    d = previous_trading_day(INT16_MAX + 1, static_cast<int>(kDayStepLimit - (from - INT16_MIN)));
  return static_cast<DayNumber>(d);
}

struct Generator {
  uint32_t state = 0x5eed1993u;
  double uniform() {  // [0, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state >> 8) / 16777216.0;
  }
};

bool write_new_market_file(DayNumber first, std::string* message) {
  char path[80];
  market_data_path(path, sizeof path);
  // Created new, never over a file that is there.
  const int16_t handle = host::dos_create_new(path).handle();
  if (handle < 0) {
    *message = std::string("cannot create ") + path;
    return false;
  }
  uint8_t header[kMarketBlockSize] = {};
  put_word(header, kMarketFirstDateOffset, first);
  put_word(header, kMarketLastDateOffset, first);
  put_word(header, kMarketLastFinalDateOffset, first);
  const bool ok = write_page(handle, 1, header) == 0;
  if (close_checked(handle) != 0 || !ok) {
    *message = std::string("cannot write ") + path;
    return false;
  }
  return true;
}

// The breadth of a day on which the Dow Jones moved by `change` (a share).
Breadth demo_breadth(double change, Generator* g) {
  Breadth b;
  const int32_t total = 2600 + static_cast<int32_t>(g->uniform() * 250);
  const double lean = std::tanh(change / 0.008);  // -1 .. 1
  const double advancing_share = 0.45 + 0.3 * lean + (g->uniform() - 0.5) * 0.08;
  const double unchanged_share = 0.08 + g->uniform() * 0.06;
  const int32_t unchanged = static_cast<int32_t>(total * unchanged_share);
  int32_t advancing = static_cast<int32_t>((total - unchanged) * advancing_share);
  if (advancing < 0) advancing = 0;
  if (advancing > total - unchanged) advancing = total - unchanged;
  b.advancing = static_cast<int16_t>(advancing);
  b.unchanged = static_cast<int16_t>(unchanged);
  b.declining = static_cast<int16_t>(total - unchanged - advancing);
  b.total = static_cast<int16_t>(total);
  b.new_highs = static_cast<int16_t>(10 + g->uniform() * 60 * (1.2 + lean));
  b.new_lows = static_cast<int16_t>(5 + g->uniform() * 50 * (1.2 - lean));

  const uint32_t volume = 220000 + static_cast<uint32_t>(g->uniform() * 140000);  // thousands
  const double advancing_volume_share =
      advancing_share + (advancing_share - 0.5) * 0.3 + (g->uniform() - 0.5) * 0.05;
  double share = advancing_volume_share < 0.02 ? 0.02 : advancing_volume_share;
  if (share > 0.9) share = 0.9;
  b.unchanged_volume = static_cast<uint32_t>(volume * (unchanged_share * 0.5));
  b.advancing_volume = static_cast<uint32_t>((volume - b.unchanged_volume) * share);
  b.declining_volume = volume - b.unchanged_volume - b.advancing_volume;
  b.total_volume = volume;
  return b;
}

bool write_demo_figures(DayNumber first, DayNumber last, std::string* message) {
  MarketDataSet set;
  if (open_market_data(&set, 1) != 0) {
    *message = "cannot open the market data set";
    return false;
  }
  Generator g;
  double previous_close = 0.0;
  bool ok = true;
  for (int32_t d = first; d <= last && ok; ++d) {
    if (!is_trading_day(d) || is_exchange_closure(static_cast<DayNumber>(d))) continue;
    MarketDay day;
    if (read_market_day(&set, static_cast<DayNumber>(d), 1, &day) != 0) {
      ok = false;
      break;
    }
    const double close = day.indices[kDowJones].close;
    const double change =
        previous_close > 0.0 && close > 0.0 ? close / previous_close - 1.0 : 0.0;
    previous_close = close;
    if (d == first) continue;  // its slot is the header
    day.breadth = demo_breadth(change, &g);
    if (write_market_day(&set, static_cast<DayNumber>(d), 1, day) != 0) ok = false;
  }
  if (close_market_data(&set, last, 1) != 0) ok = false;
  if (!ok) *message = "cannot write the demo market data";
  return ok;
}

}  // namespace

DayNumber market_first_date(DayNumber index_first_date, DayNumber latest, bool demo) {
  DayNumber first = trading_day_before(index_first_date);
  if (demo) {
    const DayNumber demo_start = trading_day_before(latest - kDemoMarketMonths * 30);
    if (demo_start > first) first = demo_start;
  }
  return first;
}

bool create_package_market_file(bool demo, InitReport* report, std::string* message) {
  char path[80];
  market_data_path(path, sizeof path);
  if (host::dos_exists(path)) {
    note_package_file(report, true, path);
    return true;
  }
  TickerHeader header;
  if (!read_ticker_header(kIndexSymbols[kDowJones], &header)) {
    *message = "cannot read the Dow Jones ticker data file";
    return false;
  }
  const DayNumber latest = latest_trading_day();
  const DayNumber first = market_first_date(header.first_date, latest, demo);
  if (!write_new_market_file(first, message)) return false;
  note_package_file(report, false, path);
  return !demo || write_demo_figures(first, latest, message);
}

}  // namespace vrn::shell
