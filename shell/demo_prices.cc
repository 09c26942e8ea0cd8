// Price files of a new package and the generated demo data; see
// demo_prices.h.
//
// Demo prices are a seeded random walk (the same package every time), one
// record per trading day from the first date to the latest trading day;
// holidays and weekends stay zero as in every price file.
#include "shell/demo_prices.h"

#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "shell/package_init.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::shell {

namespace {

constexpr uint16_t kOffsets[19] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55,
                                   56, 64, 67, 75, 80, 83, 91, 92, 127};
constexpr uint16_t kFieldCount = 16;
constexpr uint16_t kRecordLength = 128;
constexpr int32_t kDemoYears = 5;

struct DemoTicker {
  const char* symbol;
  const char* name;
  char security, storage, display;
  const char* market;
  double start_price;  // first close
  double volatility;   // daily move as a share of the price
  int32_t volume;      // typical volume in hundreds
};
constexpr DemoTicker kDemoTickers[] = {
    {"ACME", "Acme Manufacturing Co", 'S', 'D', 'D', "NY", 42.50, 0.015, 8200},
    {"BOLT", "Bolt Railway Corp", 'S', 'F', 'F', "NY", 27.25, 0.018, 5400},
    {"CRWN", "Crown Mining Ltd", 'S', '4', '4', "AM", 3.1250, 0.03, 12500},
    {"DELT", "Delta Grain Cooperative", 'S', 'I', 'I', "OT", 1250, 0.01, 300},
    {"EMRW", "Emerald Water Warrants", 'W', 'D', 'F', "AM", 1.75, 0.04, 900},
    {"PRN", "Printers Union Inc", 'S', 'F', 'D', "NY", 61.00, 0.012, 2600},
};
struct DemoIndex {
  const char* symbol;
  double start_value;
  int32_t volume;  // 0: the index carries no volume
};
constexpr DemoIndex kDemoIndices[] = {{"INDU", 3250.0, 2500000}, {"NYA", 240.0, 0},
                                      {"SPX", 440.0, 2500000}};

// A small deterministic generator (xorshift), so demo packages are alike.
struct Walk {
  uint32_t state;
  double uniform() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xFFFFFF) / 16777216.0;
  }
};

// Rounds to the unit of the storage type (thirty-seconds for 'F').
double to_storage_unit(double v, char storage) {
  const double unit = storage == 'F' ? 32 : storage == 'I' ? 1 : storage == '4' ? 10000 : 100;
  return static_cast<int64_t>(v * unit + 0.5) / unit;
}

// Fills the eleven header fields of a ticker as the master ticker list has them.
struct Buffers {
  char fields[kFieldCount + 1][40] = {};
  char* list[kFieldCount + 1];
  Buffers() {
    for (int f = 0; f <= kFieldCount; ++f) list[f] = fields[f];
  }
  void fill(const char* symbol, const char* name, char security, char storage, char display,
            const char* market, DayNumber first) {
    std::memset(fields, 0, sizeof fields);
    std::snprintf(fields[1], 9, "%s", symbol);
    std::snprintf(fields[2], 36, "%s", name);
    fields[3][0] = security;
    fields[4][0] = storage;
    fields[5][0] = display;
    std::snprintf(fields[6], 3, "%s", market);
    fields[8][0] = 'N';
    fields[9][0] = 'A';
    std::snprintf(fields[10], 9, "%d", first);
  }
};

// Writes a random walk of daily prices into the open file from its first
// date to `last`.
int16_t write_demo_days(PriceFile* file, int16_t handle, DayNumber last, double start,
                        double volatility, int32_t volume, Walk* walk) {
  const char storage = file->kind == kGroupDataFile ? 'D' : file->storage_type[0];
  double close = start;
  bool first_write = true;
  for (int32_t d = file->first_date + 1; d <= last; ++d) {
    // The exchange's closures that found no free holiday slot get no
    // prices either: the exchange did not trade.
    if (!is_trading_day(d) || is_exchange_closure(static_cast<DayNumber>(d))) continue;
    const double open = close;
    close = close * (1 + volatility * (walk->uniform() * 2 - 1.0) + 0.0002);
    if (close < 0.5) close = 0.5;
    double high = (open > close ? open : close) * (1 + volatility * walk->uniform() * 0.5);
    double low = (open < close ? open : close) * (1 - volatility * walk->uniform() * 0.5);
    PriceRecord day{to_storage_unit(open, storage), to_storage_unit(high, storage),
                    to_storage_unit(low, storage), to_storage_unit(close, storage),
                    volume == 0 ? 0 : static_cast<int32_t>(volume * (0.5 + walk->uniform())), 0};
    const int16_t result = write_price_day(file, first_write ? 1 : 0, handle, static_cast<DayNumber>(d), day);
    if (result != 0) return result;
    first_write = false;
  }
  return 0;
}

bool store_in_ticker_list(const Buffers& b) {
  std::string base = std::string(settings.ticker_data_path) + "TICLIST";
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", base.c_str());
  fill_shared_field_numbers();
  const RecordMap map{b.list, kOffsets, shared_field_numbers, kFieldCount, kRecordLength};
  if (keyed_access(0, 0, 'O', key, map) != 0) return false;
  std::memset(key, 0, sizeof key);
  std::snprintf(key, sizeof key, "%s", b.fields[1]);
  const bool stored = keyed_access(0, 0, 'S', key, map) > 0;
  return keyed_access(0, 0, 'C', key, map) == 0 && stored;
}

// Creates one ticker data file; with a walk, fills it with daily prices.
bool make_ticker_file(Buffers& b, DayNumber first, DayNumber last, const DemoTicker* demo,
                      const DemoIndex* index, Walk* walk) {
  int16_t handle = -1;
  if (create_ticker_file(1, b.list, first, &handle) != 0) return false;
  if (close_checked(handle) != 0) return false;
  if (walk == nullptr) return true;
  PriceFile file;
  if (open_price_file(b.fields[1], 0, &file, &handle) != 0) return false;
  const double start = demo != nullptr ? demo->start_price : index->start_value;
  const double volatility = demo != nullptr ? demo->volatility : 0.009;
  const int32_t volume = demo != nullptr ? demo->volume : index->volume;
  const bool written = write_demo_days(&file, handle, last, start, volatility, volume, walk) == 0;
  return close_price_file(&file, handle, last, 1) == 0 && written;
}

bool make_demo_group(DayNumber first, DayNumber last, Walk* walk) {
  char symbol[9] = "$TECH", name[36] = "Technology Group", type[2] = "G", second[2] = "A";
  char first_text[9];
  std::snprintf(first_text, sizeof first_text, "%d", first);
  char members[kGroupMemberBytes] = {};
  // The member area is carried unchanged; the demo lists member symbols.
  std::snprintf(members, sizeof members, "ACME    CRWN    EMRW    ");
  char* buffers[8] = {nullptr, symbol, name, type, second, first_text, nullptr, members};
  int16_t handle = -1;
  if (create_group_file(buffers, &handle) != 0 || close_checked(handle) != 0) return false;
  PriceFile file;
  if (open_price_file("$TECH", 0, &file, &handle) != 0) return false;
  const bool written = write_demo_days(&file, handle, last, 100.0, 0.012, 45000, walk) == 0;
  return close_price_file(&file, handle, last, 1) == 0 && written;
}

}  // namespace

bool create_package_price_files(bool demo, InitReport* report, std::string* message) {
  const DayNumber last = latest_trading_day();
  const DayNumber demo_first = static_cast<DayNumber>(last - kDemoYears * 365);
  Walk walk{20240611u};
  Buffers b;
  char path[kPricePathSize];
  for (const IndexTicker& ticker : kIndexTickers) {
    // Never created over: a file there is a user's years of data.
    if (price_file_name(path, ticker.symbol, 0) == 0 && host::dos_exists(path)) {
      note_package_file(report, true, path);
      continue;
    }
    const DayNumber first = demo ? demo_first : last;
    b.fill(ticker.symbol, ticker.name, 'I', 'D', 'D', "NY", first);
    const DemoIndex* index = nullptr;
    for (const DemoIndex& i : kDemoIndices)
      if (std::strcmp(i.symbol, ticker.symbol) == 0) index = &i;
    if (!make_ticker_file(b, first, last, nullptr, index, demo ? &walk : nullptr) ||
        (demo && !store_in_ticker_list(b))) {
      *message = std::string("cannot create the ticker data file of ") + ticker.symbol;
      return false;
    }
    note_package_file(report, false, path);
  }
  if (!demo) return true;
  // The demo goes only into a package without data of its own, so none of
  // these files can be there.
  for (const DemoTicker& t : kDemoTickers) {
    b.fill(t.symbol, t.name, t.security, t.storage, t.display, t.market, demo_first);
    if (price_file_name(path, t.symbol, 0) != 0 || host::dos_exists(path) ||
        !store_in_ticker_list(b) || !make_ticker_file(b, demo_first, last, &t, nullptr, &walk)) {
      *message = std::string("cannot create the demo ticker ") + t.symbol;
      return false;
    }
    note_package_file(report, false, path);
  }
  if (price_file_name(path, "$TECH", 1) != 0 || host::dos_exists(path) ||
      !make_demo_group(demo_first, last, &walk)) {
    *message = "cannot create the demo group file $TECH";
    return false;
  }
  note_package_file(report, false, path);
  return true;
}

}  // namespace vrn::shell
