// The package generator; see package_generator.h.
#include "tools/package_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/dos_files.h"
#include "host/file_system.h"
#include "host/shell_services.h"
#include "shell/commission_schedules.h"
#include "shell/demo_market.h"
#include "shell/package_init.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::gen {

namespace {

// The master ticker list record (field f spans kTickerOffsets[f] to
// kTickerOffsets[f + 1] - 1) and the account list record.
constexpr uint16_t kTickerOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                         56, 64, 67, 75, 80, 83, 91, 92, 127};
constexpr uint16_t kTickerFieldCount = 16;
constexpr uint16_t kAccountOffsets[13] = {0, 0, 5, 30, 55, 58, 61, 64, 69, 71, 78, 80, 127};
constexpr uint16_t kAccountFieldCount = 10;
constexpr uint16_t kRecordLength = 128;

// A small seeded generator (xorshift).
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed == 0 ? 0x9e3779b9u : seed) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double uniform() { return (next() >> 8) / 16777216.0; }  // [0, 1)
};

uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u + (a << 6) + (a >> 2));
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  return h == 0 ? 1 : h;
}

// Letters of v in base 26, `length` of them; the first from `first_letters`.
std::string letters(uint32_t v, int length, const char* first_letters) {
  std::string s(static_cast<size_t>(length), 'A');
  for (int k = length - 1; k > 0; --k) {
    s[static_cast<size_t>(k)] = static_cast<char>('A' + v % 26);
    v /= 26;
  }
  s[0] = first_letters[v % std::strlen(first_letters)];
  return s;
}

// Security symbols: four letters, never starting with I (so never INDU);
// a multiplier coprime with the count of such symbols spreads them.
constexpr uint32_t kSecuritySymbolCount = 25u * 26u * 26u * 26u;
constexpr uint32_t kExtraSymbolCount = 26u * 26u * 26u * 26u * 26u;
constexpr uint32_t kSpread = 7919u;

struct Style {
  char security, storage, display;
  double start_low, start_high;  // first close
  double floor, ceiling;         // the walk stays within
  int32_t volume;                // typical volume, hundreds
};
// One entry per storage type, and a warrant.
constexpr Style kStyles[] = {
    {'S', 'F', 'F', 10, 80, 0.5, 60000, 4000},
    {'S', 'I', 'I', 200, 3000, 1, 4.0e9, 300},
    {'S', 'D', 'D', 5, 150, 0.5, 60000, 6000},
    {'S', '4', '4', 0.5, 9, 0.01, 60000, 15000},
    {'W', 'D', 'F', 1, 12, 0.05, 60000, 900},
};
constexpr const char* kNameWords[] = {"Acme",    "Atlas",   "Beacon",  "Cedar",   "Crown",
                                      "Delta",   "Eagle",   "Granite", "Harbor",  "Keystone",
                                      "Liberty", "Meridian", "Northern", "Pioneer", "Summit",
                                      "Union"};
constexpr const char* kNameTrades[] = {"Mining",  "Railway", "Foods",     "Steel",  "Textiles",
                                       "Chemical", "Power",  "Insurance", "Motors", "Paper"};
constexpr const char* kMarkets[] = {"NY", "AM", "OT"};
constexpr const char* kReportCodes[] = {"GROWTH", "INCOME", "", "RISK"};

// The list fields (1 to 16, NUL-terminated) of one ticker.
struct TickerFields {
  char fields[kTickerFieldCount + 1][40] = {};
  char* list[kTickerFieldCount + 1];
  TickerFields() {
    for (int f = 0; f <= kTickerFieldCount; ++f) list[f] = fields[f];
  }
};

void fill_ticker_fields(TickerFields* t, const std::string& symbol, const std::string& name,
                        const Style& style, const char* market, const char* report_code,
                        DayNumber first) {
  std::memset(t->fields, 0, sizeof t->fields);
  std::snprintf(t->fields[1], 9, "%s", symbol.c_str());
  std::snprintf(t->fields[2], 36, "%s", name.c_str());
  t->fields[3][0] = style.security;
  t->fields[4][0] = style.storage;
  t->fields[5][0] = style.display;
  std::snprintf(t->fields[6], 3, "%s", market);
  std::snprintf(t->fields[7], 7, "%s", report_code);
  t->fields[8][0] = 'N';
  t->fields[9][0] = 'A';
  std::snprintf(t->fields[10], 9, "%d", first);
}

// The trading days from the day after `first` to `last`, with their slot
// index from `first`.  An exchange closure that found no free slot in the
// holiday table is a trading day to the modules, but the exchange did not
// trade on it: it gets no record (as in the demo package), so that verify
// finds nothing in a generated package.
struct Day {
  DayNumber day;
  int32_t slot;
};
std::vector<Day> trading_days(DayNumber first, DayNumber last) {
  std::vector<Day> days;
  const int32_t base = weekday_number(first);
  for (int32_t d = first + 1; d <= last; ++d)
    if (is_trading_day(d) && !is_exchange_closure(static_cast<DayNumber>(d)))
      days.push_back(Day{static_cast<DayNumber>(d), weekday_number(d) - base});
  return days;
}

// Rounds to the unit of the storage type (thirty-seconds for 'F').
double to_storage_unit(double v, char storage) {
  const double unit = storage == 'F' ? 32 : storage == 'I' ? 1 : storage == '4' ? 10000 : 100;
  return static_cast<double>(static_cast<int64_t>(v * unit + 0.5)) / unit;
}

// One day of a walk.
struct WalkDay {
  double open, high, low, close;
  uint32_t volume;
};

struct Walk {
  Random random;
  double close;
  double volatility;
  const Style* style;
  WalkDay step() {
    const double open = close;
    close = close * (1 + volatility * (random.uniform() * 2 - 1.0) + 0.0002);
    if (close < style->floor) close = style->floor * (1 + random.uniform() * 0.1);
    if (close > style->ceiling) close = style->ceiling * (0.9 + random.uniform() * 0.05);
    double high = (open > close ? open : close) * (1 + volatility * random.uniform() * 0.5);
    double low = (open < close ? open : close) * (1 - volatility * random.uniform() * 0.5);
    if (high > style->ceiling) high = open > close ? open : close;
    const char s = style->storage;
    return WalkDay{to_storage_unit(open, s), to_storage_unit(high, s), to_storage_unit(low, s),
                   to_storage_unit(close, s),
                   static_cast<uint32_t>(style->volume * (0.5 + random.uniform()))};
  }
};

// Writes the bytes as a new file in one write; false when that fails or
// the name is taken.  The generator names every file itself in a directory
// it made, so the name is used exactly as given (backslashes become "/"),
// without the DOS services' case-insensitive search of the directory.
bool write_new_file(const std::string& dos_path, const std::vector<uint8_t>& bytes) {
  std::string path = dos_path;
  for (char& c : path)
    if (c == '\\') c = '/';
  host::FileSystem& fs = host::file_system();
  const host::FileResult created = fs.create(path, true);
  if (!created.ok()) return false;
  const int32_t file = static_cast<int32_t>(created.value);
  const bool written =
      fs.write_at(file, 0, bytes.data(), static_cast<uint32_t>(bytes.size())).value ==
      static_cast<int64_t>(bytes.size());
  return fs.close(file).ok() && written;
}

// A ticker data file as the price file functions leave it after the days
// are written and the file is closed as final: the header block, the
// unused block 2 and the records from block 3, at least five blocks, and
// every block up to that of the last day.  `volumes` (optional) replaces
// the walk's volume of each day.
std::vector<uint8_t> ticker_file_bytes(const TickerFields& t, DayNumber first, DayNumber last,
                                       const std::vector<Day>& days, Walk* walk,
                                       const std::vector<uint32_t>* volumes,
                                       std::vector<double>* closes) {
  const char storage = t.fields[4][0];
  const char security = t.fields[3][0];
  const int16_t size = price_record_size(storage, security);
  const int per_block = kPriceBlockSize / size;
  const int width = price_field_width(storage);
  size_t blocks = kNewFileBlocks;
  DayNumber last_day = first;
  if (!days.empty() && walk != nullptr) {
    blocks = std::max<size_t>(blocks, static_cast<size_t>(days.back().slot / per_block) + kFirstRecordBlock);
    last_day = last;
  }
  std::vector<uint8_t> bytes(blocks * kPriceBlockSize, 0);
  uint8_t* header = bytes.data();
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f)
    put_text_padded(header, kTickerHeaderFields[f].offset, t.fields[f], kTickerHeaderFields[f].width);
  put_text(header, kTickerSignatureOffset, kTickerSignature);
  put_word(header, kTickerFirstDateOffset, first);
  put_word(header, kTickerLastDateOffset, last_day);
  put_word(header, kTickerLastFinalDateOffset, last_day);
  if (walk == nullptr) return bytes;
  for (size_t i = 0; i < days.size(); ++i) {
    const WalkDay w = walk->step();
    if (closes != nullptr) closes->push_back(w.close);
    const int32_t k = days[i].slot;
    uint8_t* record = bytes.data() +
                      (static_cast<size_t>(k / per_block) + kFirstRecordBlock - 1) * kPriceBlockSize +
                      static_cast<size_t>(k % per_block) * static_cast<size_t>(size);
    pack_price(record, 0, w.open, storage);
    pack_price(record, width, w.high, storage);
    pack_price(record, 2 * width, w.low, storage);
    pack_price(record, 3 * width, w.close, storage);
    put_long_le(record, 4 * width,
                static_cast<int32_t>(volumes != nullptr ? (*volumes)[i] : w.volume));
  }
  (void)last;
  return bytes;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The breadth of a day on which the Dow Jones moved by `change` (a share).
Breadth day_breadth(double change, Random* g) {
  Breadth b;
  const int32_t total = 2600 + static_cast<int32_t>(g->uniform() * 250);
  double lean = change / 0.008;
  if (lean > 1) lean = 1;
  if (lean < -1) lean = -1;
  const double advancing_share = 0.45 + 0.3 * lean + (g->uniform() - 0.5) * 0.08;
  const int32_t unchanged = static_cast<int32_t>(total * (0.08 + g->uniform() * 0.06));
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
  double share = advancing_share + (g->uniform() - 0.5) * 0.05;
  if (share < 0.02) share = 0.02;
  if (share > 0.9) share = 0.9;
  b.unchanged_volume = static_cast<uint32_t>(volume * 0.05);
  b.advancing_volume = static_cast<uint32_t>((volume - b.unchanged_volume) * share);
  b.declining_volume = volume - b.unchanged_volume - b.advancing_volume;
  b.total_volume = volume;
  return b;
}

// The index ticker data files and MKTDATA.DAT over the span: the Dow Jones
// leads the breadth, and the NYSE Composite carries ten times the total
// volume, as the market data set writes it.
bool write_market(const std::vector<Day>& index_days, DayNumber index_first, DayNumber last,
                  uint32_t seed, GenReport* report, std::string* message) {
  Random g(mix(seed, 0x4d4b54u));
  Walk indu{Random(mix(seed, 1)), 3000.0, 0.009, nullptr};
  Walk nya{Random(mix(seed, 2)), 240.0, 0.008, nullptr};
  Walk spx{Random(mix(seed, 3)), 440.0, 0.009, nullptr};
  static constexpr Style kIndex = {'I', 'D', 'D', 0, 0, 1, 60000, 2500000};
  indu.style = nya.style = spx.style = &kIndex;

  TickerFields t;
  std::vector<double> dow_closes;
  fill_ticker_fields(&t, "INDU", shell::kIndexTickers[0].name, kIndex, "NY", "", index_first);
  std::vector<uint8_t> dow = ticker_file_bytes(t, index_first, last, index_days, &indu, nullptr, &dow_closes);

  std::vector<Breadth> breadth;
  std::vector<uint32_t> nyse_volumes;
  double previous = 0;
  for (double close : dow_closes) {
    breadth.push_back(day_breadth(previous > 0 ? close / previous - 1 : 0, &g));
    nyse_volumes.push_back(nyse_volume_of_total(breadth.back().total_volume));
    previous = close;
  }
  fill_ticker_fields(&t, "NYA", shell::kIndexTickers[1].name, kIndex, "NY", "", index_first);
  std::vector<uint8_t> nyse = ticker_file_bytes(t, index_first, last, index_days, &nya, &nyse_volumes, nullptr);
  fill_ticker_fields(&t, "SPX", shell::kIndexTickers[2].name, kIndex, "NY", "", index_first);
  std::vector<uint8_t> sp = ticker_file_bytes(t, index_first, last, index_days, &spx, nullptr, nullptr);

  // The market file starts the trading day before the index files, so the
  // index files' first day has a slot of its own.
  const DayNumber first = shell::market_first_date(index_first, last, false);
  const int32_t base = weekday_number(first);
  const int32_t last_slot = index_days.empty() ? 0 : weekday_number(index_days.back().day) - base;
  const size_t blocks = static_cast<size_t>(last_slot / kMarketSlotsPerBlock) + 1;
  std::vector<uint8_t> market(blocks * kMarketBlockSize, 0);
  const DayNumber market_last = index_days.empty() ? first : last;
  put_word(market.data(), kMarketFirstDateOffset, first);
  put_word(market.data(), kMarketLastDateOffset, market_last);
  put_word(market.data(), kMarketLastFinalDateOffset, market_last);
  for (size_t i = 0; i < index_days.size(); ++i) {
    const Breadth& b = breadth[i];
    uint8_t* slot = market.data() + static_cast<size_t>(weekday_number(index_days[i].day) - base) * kMarketSlotSize;
    put_word(slot, kBreadthAdvancingOffset, b.advancing);
    put_word(slot, kBreadthDecliningOffset, b.declining);
    put_word(slot, kBreadthUnchangedOffset, b.unchanged);
    put_word(slot, kBreadthTotalOffset, b.total);
    put_word(slot, kBreadthNewHighsOffset, b.new_highs);
    put_word(slot, kBreadthNewLowsOffset, b.new_lows);
    put_long_le(slot, kBreadthAdvancingVolumeOffset, static_cast<int32_t>(b.advancing_volume));
    put_long_le(slot, kBreadthDecliningVolumeOffset, static_cast<int32_t>(b.declining_volume));
    put_long_le(slot, kBreadthUnchangedVolumeOffset, static_cast<int32_t>(b.unchanged_volume));
    put_long_le(slot, kBreadthTotalVolumeOffset, static_cast<int32_t>(b.total_volume));
  }
  char path[kPricePathSize];
  const std::vector<uint8_t>* files[3] = {&dow, &nyse, &sp};
  for (int i = 0; i < kIndexCount; ++i) {
    if (price_file_name(path, kIndexSymbols[i], 0) != 0 || !write_new_file(path, *files[i])) {
      *message = std::string("cannot write the ticker data file of ") + kIndexSymbols[i];
      return false;
    }
    report->bytes += files[i]->size();
    ++report->data_files;
  }
  char market_path[80];
  market_data_path(market_path, sizeof market_path);
  if (!write_new_file(market_path, market)) {
    *message = std::string("cannot write ") + market_path;
    return false;
  }
  report->bytes += market.size();
  return true;
}

// Opens a keyed list (base path without extension) in slot 0.
bool open_list(const std::string& base, const RecordMap& map) {
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", base.c_str());
  return keyed_access(0, 0, 'O', key, map) == 0;
}
bool store(const RecordMap& map, const char* key_text) {
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", key_text);
  return keyed_access(0, 0, 'S', key, map) > 0;
}
bool close_list(const RecordMap& map) {
  char key[kKeyBufferSize] = {};
  return keyed_access(0, 0, 'C', key, map) == 0;
}

// Two schedules beside the package's default, and accounts that use them.
struct ScheduleText {
  const char* code;
  const char* description;
  const char* fixed;
  const char* percent;
};
constexpr ScheduleText kSchedules[] = {{"DISC", "Discount broker", "4.95", "0.10"},
                                       {"FULL", "Full service broker", "35", "1.25"}};
struct AccountText {
  const char* code;
  const char* description;
  const char* broker;
  const char* commission;
};
constexpr AccountText kAccounts[] = {{"IRA", "Retirement account", "Harbor Securities", "DISC"},
                                     {"MAIN", "Main trading account", "Summit Brokerage", "FULL"},
                                     {"RISK", "High risk", "Harbor Securities", "STD"}};

bool write_accounts(std::string* message) {
  if (shell::open_commission_list() != 0) {
    *message = "cannot open the commission list";
    return false;
  }
  bool ok = true;
  for (const ScheduleText& s : kSchedules) {
    static shell::Schedule none, schedule;
    none = shell::Schedule{};
    schedule = shell::Schedule{};
    std::snprintf(schedule.code, sizeof schedule.code, "%s", s.code);
    schedule.lines[0].exists = true;
    shell::set_schedule_field(&schedule.lines[0], shell::schedule_field::description, s.description);
    shell::set_schedule_field(&schedule.lines[0], shell::schedule_field::fixed, s.fixed);
    shell::set_schedule_field(&schedule.lines[0], shell::schedule_field::percent, s.percent);
    if (!shell::store_schedule_changes(none, schedule)) ok = false;
  }
  shell::close_commission_list();
  if (!ok) {
    *message = "cannot store the commission schedules";
    return false;
  }
  char fields[kAccountFieldCount + 1][48] = {};
  char* buffers[kAccountFieldCount + 1];
  for (int f = 0; f <= kAccountFieldCount; ++f) buffers[f] = fields[f];
  const RecordMap map{buffers, kAccountOffsets, shared_field_numbers, kAccountFieldCount, kRecordLength};
  if (!open_list(std::string(settings.profit_manager_data_path) + "ACCLIST", map)) {
    *message = "cannot open the account list";
    return false;
  }
  for (const AccountText& a : kAccounts) {
    std::memset(fields, 0, sizeof fields);
    std::snprintf(fields[1], 6, "%s", a.code);
    std::snprintf(fields[2], 26, "%s", a.description);
    std::snprintf(fields[3], 26, "%s", a.broker);
    std::strcpy(fields[4], "10");
    std::strcpy(fields[5], "25");
    std::strcpy(fields[6], "20");
    std::snprintf(fields[7], 6, "%s", a.commission);
    std::strcpy(fields[8], "8");
    std::strcpy(fields[9], "5000");
    std::strcpy(fields[10], "60");
    if (!store(map, a.code)) ok = false;
  }
  if (!close_list(map)) ok = false;
  if (!ok) *message = "cannot store the accounts";
  return ok;
}

bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int64_t v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

int generate_in_package(const GenOptions& options, GenReport* report, std::string* message) {
  load_settings();
  fill_shared_field_numbers();
  const std::string tickers = settings.ticker_data_path;
  // The list and the files `vrn init` made for the index tickers start
  // today; they are made again over the whole span.
  for (const std::string& name : {tickers + "TICLIST.DAT", tickers + "TICLIST.IDX",
                                  tickers + "INDU.DTA", tickers + "NYA.DTA", tickers + "SPX.DTA"})
    host::dos_delete(name);
  char market_path[80];
  market_data_path(market_path, sizeof market_path);
  host::dos_delete(market_path);

  const DayNumber last = latest_trading_day();
  const int32_t span = options.years * 365 + options.years / 4;
  const DayNumber first = static_cast<DayNumber>(trading_day_on_or_before(last - span));
  const std::vector<Day> days = options.years == 0 ? std::vector<Day>{} : trading_days(first, last);
  report->trading_days = static_cast<int32_t>(days.size());
  if (!write_market(days, first, last, options.seed, report, message)) return 1;

  TickerFields t;
  const RecordMap map{t.list, kTickerOffsets, shared_field_numbers, kTickerFieldCount, kRecordLength};
  if (!open_list(tickers + "TICLIST", map)) {
    *message = "cannot create the master ticker list";
    return 1;
  }
  bool ok = true;
  for (int i = 0; i < kIndexCount && ok; ++i) {
    static constexpr Style kIndex = {'I', 'D', 'D', 0, 0, 1, 60000, 0};
    fill_ticker_fields(&t, kIndexSymbols[i], shell::kIndexTickers[i].name, kIndex, "NY", "", first);
    ok = store(map, kIndexSymbols[i]);
  }
  const auto make_file = [&](int32_t i, const std::string& symbol, uint32_t salt, bool in_list,
                             bool lower_name) {
    Random r(mix(options.seed, salt + static_cast<uint32_t>(i)));
    const Style& style = kStyles[static_cast<size_t>(i) % std::size(kStyles)];
    const std::string name = std::string(kNameWords[r.next() % std::size(kNameWords)]) + " " +
                             kNameTrades[r.next() % std::size(kNameTrades)] + " " +
                             (r.next() % 2 ? "Inc" : "Corp");
    fill_ticker_fields(&t, symbol, name, style, kMarkets[r.next() % std::size(kMarkets)],
                       kReportCodes[r.next() % std::size(kReportCodes)], first);
    Walk walk{Random(r.next()),
              style.start_low + (style.start_high - style.start_low) * r.uniform(),
              0.008 + 0.025 * r.uniform(), &style};
    const std::vector<uint8_t> bytes =
        ticker_file_bytes(t, first, last, days, options.years == 0 ? nullptr : &walk, nullptr, nullptr);
    const std::string file = symbol + kTickerFileExtension;
    if (!write_new_file(tickers + (lower_name ? lower(file) : file), bytes)) {
      *message = "cannot write the ticker data file of " + symbol;
      return false;
    }
    report->bytes += bytes.size();
    ++report->data_files;
    if (lower_name) ++report->lower_case_files;
    if (in_list && !store(map, symbol.c_str())) {
      *message = "cannot store " + symbol + " in the master ticker list";
      return false;
    }
    return true;
  };
  for (int32_t i = 0; i < options.securities && ok; ++i) {
    ok = make_file(i, security_symbol(i, options.seed), 0x10000u, true, false);
    if (ok) ++report->securities;
  }
  if (!close_list(map) && ok) {
    *message = "cannot close the master ticker list";
    ok = false;
  }
  if (!ok) return 1;
  // Extra files: the lower-case share of them spread evenly.
  for (int32_t i = 0; i < options.data_files; ++i) {
    const bool lower_name = extra_file_name(i, options) != extra_symbol(i, options.seed) + kTickerFileExtension;
    if (!make_file(i, extra_symbol(i, options.seed), 0x20000000u, false, lower_name)) return 1;
  }
  return write_accounts(message) ? 0 : 1;
}

}  // namespace

std::string security_symbol(int32_t i, uint32_t seed) {
  const uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(i)) * kSpread + seed) %
                                           kSecuritySymbolCount);
  return letters(v, 4, "ABCDEFGHJKLMNOPQRSTUVWXYZ");
}

std::string extra_symbol(int32_t i, uint32_t seed) {
  const uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(i)) * kSpread + seed) %
                                           kExtraSymbolCount);
  return letters(v, 5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

std::string extra_file_name(int32_t i, const GenOptions& options) {
  const std::string name = extra_symbol(i, options.seed) + kTickerFileExtension;
  const bool lower_name = (static_cast<int64_t>(i) + 1) * options.lower_case_share / 100 !=
                          static_cast<int64_t>(i) * options.lower_case_share / 100;
  return lower_name ? lower(name) : name;
}

bool parse_gen_arguments(const std::vector<std::string>& arguments, GenOptions* options,
                         std::string* message) {
  bool have_securities = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      options->help = true;
      continue;
    }
    struct Numeric {
      const char* name;
      int64_t low, high;
    };
    static constexpr Numeric kNumbers[] = {{"--securities", 0, kMostSecurities},
                                           {"--data-files", 0, kMostDataFiles},
                                           {"--years", 0, kMostYears},
                                           {"--seed", 0, 4294967295},
                                           {"--lower-case-share", 0, 100}};
    const Numeric* numeric = nullptr;
    for (const Numeric& n : kNumbers)
      if (a == n.name) numeric = &n;
    if (numeric != nullptr) {
      int64_t v = 0;
      if (i + 1 >= arguments.size() || !parse_number(arguments[i + 1], numeric->low, numeric->high, &v)) {
        *message = std::string(numeric->name) + " takes a whole number from " +
                   std::to_string(numeric->low) + " to " + std::to_string(numeric->high);
        return false;
      }
      ++i;
      if (a == "--securities") {
        options->securities = static_cast<int32_t>(v);
        have_securities = true;
      } else if (a == "--data-files") {
        options->data_files = static_cast<int32_t>(v);
      } else if (a == "--years") {
        options->years = static_cast<int32_t>(v);
      } else if (a == "--seed") {
        options->seed = static_cast<uint32_t>(v);
      } else {
        options->lower_case_share = static_cast<int32_t>(v);
      }
    } else if (!a.empty() && a[0] == '-') {
      *message = "unknown option " + a;
      return false;
    } else if (options->directory.empty()) {
      options->directory = a;
    } else {
      *message = "give one package directory";
      return false;
    }
  }
  if (options->help) return true;
  if (options->directory.empty() || !have_securities) {
    *message = "usage: vrn-gen DIR --securities N [--data-files M] [--years Y] [--seed S] "
               "[--lower-case-share P]";
    return false;
  }
  return true;
}

int generate_package(const GenOptions& options, GenReport* report, std::string* message) {
  *report = GenReport{};
  const std::string& dir = options.directory;
  if (host::dos_is_directory(dir)) {
    host::FindData found;
    if (host::dos_find_first(dir + "\\*.*", 0, &found) == 0) {
      *message = dir + " is not empty; vrn-gen makes a new package only";
      return 1;
    }
  }
  shell::InitOptions init;
  init.directory = dir;
  init.program_directory = options.program_directory;
  shell::InitReport init_report;
  if (shell::initialize_package(init, &init_report, message) != 0) return 1;
  const std::string previous = host::absolute_path(".");
  if (!host::change_directory(dir).ok()) {
    *message = "cannot enter " + dir;
    return 1;
  }
  // One writer per package, as for every program of it.
  PackageLock lock;
  int result = 1;
  if (take_package_lock(host::file_system(), "", host::LockKind::exclusive,
                        this_process_holder("vrn-gen"), &lock) != LockState::held) {
    *message = lock_refusal_text(lock);
  } else {
    result = generate_in_package(options, report, message);
  }
  release_package_lock(&lock);
  host::change_directory(previous);
  return result;
}

const char* const kGenUsage =
    "usage: vrn-gen DIR --securities N [--data-files M] [--years Y] [--seed S]\n"
    "               [--lower-case-share P]\n"
    "Makes DIR (new or empty) a package as `vrn init DIR` does, then fills it with\n"
    "generated data: N securities (0 to 32764; with the three index tickers the\n"
    "master ticker list TICLIST is then full at 32,767 records), each with a ticker\n"
    "data file of Y years (default 30, at most 40; 0: no days) of daily prices, a\n"
    "random walk with volume on trading days only, in the storage types F, I, D\n"
    "and 4; the index tickers and MARKET/MKTDATA.DAT over the same span; the\n"
    "commission schedules DISC and FULL and three accounts.\n"
    "  --data-files M        M more ticker data files that the list does not hold\n"
    "                        (for Include New Data Files)\n"
    "  --lower-case-share P  P percent of those under lower-case names\n"
    "  --seed S              another package (default 1); the same seed makes the\n"
    "                        same package on the same day\n"
    "Results on standard output.  Exit status 0 when all is well, 1 when the\n"
    "package could not be made, 2 on wrong usage.\n";

}  // namespace vrn::gen
