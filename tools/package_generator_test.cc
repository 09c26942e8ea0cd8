// A small generated package read back through the package's own code: the
// lists pass the keyed checker, every data file's header repeats its list
// record, its days are trading days only and plausible, the files are byte
// for byte what the price file and market data functions write for the
// same days, and Include New Data Files reads every data file, the extra
// ones under lower-case names included.
#include "tools/package_generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"
#include "vrnmod1/housekeeping.h"

namespace vrn::gen {
namespace {

using test_support::Bytes;
using test_support::file_bytes;

// Byte positions within the 128-byte list record, indexed by field number. Fields count from 1, so
// slot 0 is only a filler and field 1, the key, starts at slot 1's value of 0. Each field ends
// where the next begins: fields 3 and 4 are one byte each at 43 and 44, and field 10 covers bytes
// 56 to 63, room for eight date digits.
constexpr uint16_t kTickerOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                         56, 64, 67, 75, 80, 83, 91, 92, 127};
// Indexed like the ticker offsets. Field 7, the commission schedule name checked below, starts at
// byte 64 and has 5 bytes before field 8 at 69.
constexpr uint16_t kAccountOffsets[13] = {0, 0, 5, 30, 55, 58, 61, 64, 69, 71, 78, 80, 127};
// The schedule test passes a field count of 1 with this table, so it reads back just the key in
// bytes 0 to 7.
constexpr uint16_t kCommissionOffsets[14] = {0, 0, 8, 9, 49, 50, 51, 53, 57, 59, 63, 64, 70, 127};

// One list record copied out of the shared read buffers, so it stays valid after the next read.
// The key repeats fields[1], and fields[0] is an empty filler that lets the vector be indexed by
// the list's own field numbers.
struct Record {
  std::string key;
  std::vector<std::string> fields;  // 1 to 16
};

// Every record of a keyed list, in key order.
std::vector<Record> list_records(const std::string& base, const uint16_t* offsets, uint16_t count) {
  // Seventeen buffers serve field numbers 1 to 16, with slot 0 unused, so count must not exceed
  // 16. The widest field in the three offset tables is 40 bytes (9 to 49 in the commission table),
  // which fits in 48.
  char fields[17][48] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
  // The map below refers to the shared field number table, so the table is filled before the list
  // is first accessed.
  fill_shared_field_numbers();
  const RecordMap map{buffers, offsets, shared_field_numbers, count, 128};
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", base.c_str());
  std::vector<Record> records;
  // For the open, the key buffer carries the path of the list without an extension. A failed open
  // returns an empty vector, which the callers notice because they compare it with the keys or the
  // record count they expect.
  if (keyed_access(0, 0, 'O', key, map) != 0) return records;
  // The walk asks for the first record and then for the next one until the result is no longer
  // positive. The bound of 100000 lies well above the 32,767 records a list can hold, so it
  // matters only if a damaged index leads round in a circle; the test then fails instead of
  // hanging.
  for (int16_t r = keyed_access(0, 0, 'F', key, map); r > 0 && records.size() < 100000;
       r = keyed_access(0, 0, 'N', key, map)) {
    Record record{fields[1], {""}};
    for (int f = 1; f <= count; ++f) record.fields.emplace_back(fields[f]);
    records.push_back(record);
  }
  // The list is closed before returning, so that later checks and the module under test can open
  // the same files again.
  keyed_access(0, 0, 'C', key, map);
  return records;
}

// Saturday, Sunday and Monday share one weekday number, so a day is on the weekend exactly when
// the day after it has the same number. Saturday equals Sunday and Sunday equals Monday, but
// Monday differs from Tuesday and Friday from Saturday.
bool is_weekend(int32_t day) { return weekday_number(day) == weekday_number(day + 1); }

// Order and duplicates are kept, so comparing the result with a sorted vector also checks the key
// order of the list.
std::vector<std::string> keys_of(const std::vector<Record>& records) {
  std::vector<std::string> keys;
  for (const Record& r : records) keys.push_back(r.key);
  return keys;
}

// Builds a fresh package of 50 securities and 20 extra files for each test and leaves the current
// directory inside it, so that the paths from the settings resolve there. A derived fixture
// changes only the clock, and with it the span of dates.
class GeneratedPackage : public ::testing::Test {
 protected:
  static constexpr int32_t kSecurities = 50;
  static constexpr int32_t kExtraFiles = 20;

  void SetUp() override {
    ASSERT_TRUE(scratch_.enter("/tmp/vrngenXXXXXX"));
    host::start_headless();
    // The clock has to be set before the package is made, because both the generated dates and
    // last_ follow from it.
    host::set_clock(clock());
    // The settings and the holiday calendar are global and outlive a test, so both start afresh
    // here instead of carrying over what an earlier test loaded.
    settings = Settings{};
    reset_holiday_calendar();
    ::mkdir("bin", 0755);
    for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D"})
      std::ofstream(std::string("bin/") + name) << name;
    options_.directory = "pkg";
    options_.program_directory = "bin";
    options_.securities = kSecurities;
    options_.data_files = kExtraFiles;
    options_.years = 2;
    options_.lower_case_share = 50;
    options_.seed = 7;
    std::string message;
    ASSERT_EQ(generate_package(options_, &report_, &message), 0) << message;
    ASSERT_TRUE(host::change_directory("pkg").ok());
    // The settings are loaded only after the change into the package, so that they come from the
    // generated files; the tests take their list and data paths from them.
    load_settings();
    fill_shared_field_numbers();
    last_ = latest_trading_day();
  }
  // Steps back out of the package before the scratch directory member is destroyed, which happens
  // after TearDown.
  void TearDown() override { host::change_directory(".."); }
  // The fourth value is the weekday counted from Sunday as 0, so it must be changed together with
  // the date.
  virtual host::DateTime clock() const { return host::DateTime{1999, 6, 16, 3, 18, 0, 0, 0}; }  // a Wednesday

  std::string tickers() const { return settings.ticker_data_path; }

  test_support::ScratchDirectory scratch_;
  GenOptions options_;
  GenReport report_;
  DayNumber last_ = 0;
};

TEST_F(GeneratedPackage, ListsAreSoundAndHoldTheSecuritiesIndicesSchedulesAndAccounts) {
  KeyedCheck check;
  EXPECT_TRUE(check_keyed_pair((tickers() + "TICLIST").c_str(), 128, &check)) << check.message;
  // The three index tickers are in the list beside the generated securities, which makes 53 keys.
  // They are sorted because the list is read back in key order, not in the order of generation.
  std::vector<std::string> expected = {"INDU", "NYA", "SPX"};
  for (int32_t i = 0; i < kSecurities; ++i) expected.push_back(security_symbol(i, options_.seed));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys_of(list_records(tickers() + "TICLIST", kTickerOffsets, 16)), expected);
  // A set drops duplicates, so equal sizes mean that no two generated symbols are the same and
  // none equals an index ticker.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), expected.size());

  const std::string profit = settings.profit_manager_data_path;
  for (const char* list : {"COMMIS", "ACCLIST"}) {
    EXPECT_TRUE(check_keyed_pair((profit + list).c_str(), 128, &check)) << list << ": " << check.message;
  }
  EXPECT_EQ(keys_of(list_records(profit + "COMMIS", kCommissionOffsets, 1)),
            (std::vector<std::string>{"DISC00", "FULL00", "STD00"}));
  const std::vector<Record> accounts = list_records(profit + "ACCLIST", kAccountOffsets, 10);
  ASSERT_EQ(keys_of(accounts), (std::vector<std::string>{"IRA", "MAIN", "RISK"}));
  // An account names its schedule without the two digits that end the schedule's key: DISC here
  // belongs to the key DISC00 above.
  for (const Record& a : accounts) EXPECT_TRUE(a.fields[7] == "DISC" || a.fields[7] == "FULL" || a.fields[7] == "STD");
}

// Each data file of the list: header fields as the list record has them,
// days on trading days only, prices in order, the index files and the
// market file over the same span; then the same days written through the
// price file functions give the same bytes.
TEST_F(GeneratedPackage, DataFilesAgreeWithTheListAndHoldTradingDaysOnly) {
  const std::vector<Record> records = list_records(tickers() + "TICLIST", kTickerOffsets, 16);
  ASSERT_EQ(records.size(), static_cast<size_t>(kSecurities + 3));
  std::set<char> storage_types;
  std::set<std::string> kinds_compared;  // security and storage type
  for (const Record& r : records) {
    SCOPED_TRACE(r.key);
    TickerHeader header;
    // The header is compared field by field with the list record, since the same ticker data is
    // stored in both places.
    ASSERT_EQ(read_ticker_file_header(r.key.c_str(), 1, &header), 0);
    for (int f = 1; f <= kTickerHeaderFieldCount; ++f) EXPECT_EQ(header.fields[f], r.fields[f]) << f;
    EXPECT_EQ(header.first_date, day_number_from_digits(r.fields[10].c_str()));
    EXPECT_EQ(header.last_date, last_);
    EXPECT_EQ(header.last_final_date, last_);
    storage_types.insert(r.fields[4][0]);

    PriceFile file;
    int16_t handle = -1;
    ASSERT_EQ(open_price_file(r.key.c_str(), 1, &file, &handle), 0);
    int32_t with_data = 0;
    std::vector<std::pair<DayNumber, PriceRecord>> days;
    // The first date in the header is the day before the first slot that can hold data, so reading
    // starts one day later. The counter is 32 bits wide because a 16-bit day number could wrap
    // round before it passed last_.
    for (int32_t d = header.first_date + 1; d <= last_; ++d) {
      PriceRecord day;
      // The first argument is true just for the first day of a file and marks the start of a run
      // of reads. The run is ended after the loop by the call with zero arguments, before the file
      // is closed.
      ASSERT_EQ(read_price_day(d == header.first_date + 1, handle, file.security_type[0],
                               file.storage_type[0], file.first_date, static_cast<DayNumber>(d), &day), 0);
      const bool empty = day.open == 0 && day.high == 0 && day.low == 0 && day.close == 0 && day.volume == 0;
      // Saturday and Sunday share Monday's slot; a weekday holiday has its
      // own, and it stays empty.
      if (is_weekend(d)) continue;
      // Both questions are needed: a closure without a slot in the holiday table still counts as a
      // trading day, and would otherwise be expected to hold prices.
      if (!is_trading_day(d) || is_exchange_closure(static_cast<DayNumber>(d))) {
        EXPECT_TRUE(empty) << "day " << d << " is a holiday";
        continue;
      }
      ASSERT_FALSE(empty) << "trading day " << d;
      ++with_data;
      EXPECT_LE(day.low, std::min(day.open, day.close)) << d;
      EXPECT_GE(day.high, std::max(day.open, day.close)) << d;
      EXPECT_GT(day.low, 0) << d;
      if (r.key != "NYA") {
        EXPECT_GT(day.volume, 0) << d;
      }
      days.emplace_back(static_cast<DayNumber>(d), day);
    }
    PriceRecord unused;
    read_price_day(0, 0, 0, 0, 0, 0, &unused);
    close_price_file(&file, handle, last_, 0);
    EXPECT_EQ(with_data, report_.trading_days);

    // The same days through the price file functions, for one file of
    // each kind of record.
    if (r.key != "NYA" && !kinds_compared.insert(r.fields[3] + r.fields[4]).second) continue;
    char path[kPricePathSize];
    price_file_name(path, r.key.c_str(), 0);
    // The generated bytes are taken before the file is deleted, because the same name is then
    // created again from nothing.
    const Bytes generated = file_bytes(host::host_path(path));
    ASSERT_TRUE(host::dos_delete(path).ok());
    char* buffers[17];
    // The creating function takes writable buffers, so it gets a copy of the fields. The copy has
    // 17 entries and is not resized, which keeps the pointers valid during the call.
    std::vector<std::string> fields = r.fields;
    for (int f = 0; f < 17; ++f) buffers[f] = fields[static_cast<size_t>(f)].data();
    ASSERT_EQ(create_ticker_file(1, buffers, header.first_date, &handle), 0);
    close_checked(handle);
    ASSERT_EQ(open_price_file(r.key.c_str(), 1, &file, &handle), 0);
    bool first_write = true;
    // Only days with data are written. The empty slots of holidays in between must therefore come
    // out of the price file functions just as the generator laid them out.
    for (const auto& [d, day] : days) {
      ASSERT_EQ(write_price_day(&file, first_write, handle, d, day), 0);
      first_write = false;
    }
    // The last argument is 1 here and 0 after the reading pass: this close finishes the written
    // days as final, and the header has to match the generated one too.
    ASSERT_EQ(close_price_file(&file, handle, last_, 1), 0);
    EXPECT_EQ(file_bytes(host::host_path(path)), generated);
  }
  EXPECT_EQ(storage_types, (std::set<char>{'4', 'D', 'F', 'I'}));

  // Market data: breadth on every trading day, the NYSE Composite volume
  // following its total; reading and closing it as final changes nothing.
  char market_path[80];
  market_data_path(market_path, sizeof market_path);
  // Read before the set is opened, so the comparison at the end shows whether opening, reading and
  // closing changed a byte.
  const Bytes market = file_bytes(host::host_path(market_path));
  MarketDataSet set;
  ASSERT_EQ(open_market_data(&set, 1), 0);
  EXPECT_EQ(set.last_date, last_);
  TickerHeader dow;
  ASSERT_EQ(read_ticker_file_header("INDU", 1, &dow), 0);
  // The market file begins one trading day before the first date of the index files, not on the
  // same day.
  EXPECT_EQ(set.first_date, previous_trading_day(dow.first_date));
  int32_t breadth_days = 0;
  for (int32_t d = dow.first_date + 1; d <= last_; ++d) {
    if (is_weekend(d)) continue;
    MarketDay day;
    ASSERT_EQ(read_market_day(&set, static_cast<DayNumber>(d), 1, &day), 0);
    if (!is_trading_day(d)) {
      EXPECT_EQ(day.breadth.total, 0) << d;
      continue;
    }
    ++breadth_days;
    const Breadth& b = day.breadth;
    EXPECT_GT(b.total, 0) << d;
    // Each issue and each share of volume falls into exactly one of three groups, so the parts
    // must add up to the totals without a rounding remainder.
    EXPECT_EQ(b.advancing + b.declining + b.unchanged, b.total) << d;
    EXPECT_EQ(b.advancing_volume + b.declining_volume + b.unchanged_volume, b.total_volume) << d;
    EXPECT_EQ(static_cast<uint32_t>(day.indices[kNyseIndex].volume), nyse_volume_of_total(b.total_volume)) << d;
    EXPECT_GT(day.indices[kDowJones].close, 0) << d;
  }
  EXPECT_EQ(breadth_days, report_.trading_days);
  ASSERT_EQ(close_market_data(&set, last_, 1), 0);
  EXPECT_EQ(file_bytes(host::host_path(market_path)), market);
}

// The extra data files are outside the list, half of them under lower-case
// names; Include New Data Files finds and lists all of them.
// 2025-01-09 (a national day of mourning) found no free slot in the
// holiday table: a trading day to the modules, but the exchange was closed,
// so no generated file holds a record on it.
class GeneratedAcrossAClosure : public GeneratedPackage {
 protected:
  // This date puts the closure inside the two-year span and about a month before its end, so the
  // days on both sides have data.
  host::DateTime clock() const override { return host::DateTime{2025, 2, 12, 3, 18, 0, 0, 0}; }
};

TEST_F(GeneratedAcrossAClosure, TheClosureWithoutASlotGetsNoRecord) {
  int32_t closed = 0;
  // These three checks state what the test rests on. If the closure ever gets a slot in the
  // holiday table, the second one fails and shows that another date is needed.
  ASSERT_TRUE(day_of_civil_date(2025, 1, 9, &closed));
  ASSERT_TRUE(is_trading_day(closed));
  ASSERT_TRUE(is_exchange_closure(static_cast<DayNumber>(closed)));
  const std::vector<Record> records = list_records(tickers() + "TICLIST", kTickerOffsets, 16);
  ASSERT_EQ(records.size(), static_cast<size_t>(kSecurities + 3));
  for (const Record& r : records) {
    SCOPED_TRACE(r.key);
    PriceFile file;
    int16_t handle = -1;
    ASSERT_EQ(open_price_file(r.key.c_str(), 1, &file, &handle), 0);
    // The closure was a Thursday, so the days before and after it are ordinary trading days and no
    // weekend slot comes into the comparison.
    for (int32_t d = closed - 1; d <= closed + 1; ++d) {
      PriceRecord day;
      ASSERT_EQ(read_price_day(d == closed - 1, handle, file.security_type[0], file.storage_type[0],
                               file.first_date, static_cast<DayNumber>(d), &day), 0);
      const bool empty = day.open == 0 && day.high == 0 && day.low == 0 && day.close == 0 && day.volume == 0;
      EXPECT_EQ(empty, d == closed) << "day " << d;
    }
    PriceRecord unused;
    read_price_day(0, 0, 0, 0, 0, 0, &unused);
    close_price_file(&file, handle, last_, 0);
  }
}

TEST_F(GeneratedPackage, IncludeNewDataFilesReadsEveryDataFile) {
  std::set<std::string> on_disk;
  int lower = 0;
  for (const auto& e : std::filesystem::directory_iterator(host::host_path(tickers()))) {
    std::string name = e.path().filename().string();
    if (name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) ++lower;
    // Names are folded to upper case before they are collected, so two files that differ only in
    // case would count once and the size check below would fail.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    on_disk.insert(name);
  }
  EXPECT_EQ(lower, kExtraFiles / 2);
  // The listed keys are taken before the new files are included; the extra symbols are then added
  // by hand to form the list expected afterwards.
  std::vector<std::string> expected = keys_of(list_records(tickers() + "TICLIST", kTickerOffsets, 16));
  for (int32_t i = 0; i < kExtraFiles; ++i) {
    const std::string symbol = extra_symbol(i, options_.seed);
    EXPECT_EQ(on_disk.count(symbol + ".DTA"), 1u) << symbol;
    expected.push_back(symbol);
  }
  std::sort(expected.begin(), expected.end());
  // With 53 listed tickers and 20 extra files this comes to 75 names, so a stray file in the
  // directory is noticed as well.
  EXPECT_EQ(on_disk.size(), expected.size() + 2);  // and TICLIST.DAT, .IDX

  // Answers a wait for a key with Esc (27), so the screens of the module run through without a
  // user. The hook is removed straight afterwards.
  host::set_key_wait_hook([] { host::push_char(27); });
  vrnmod1::include_new_data_files();
  host::set_key_wait_hook(nullptr);
  KeyedCheck check;
  EXPECT_TRUE(check_keyed_pair((tickers() + "TICLIST").c_str(), 128, &check)) << check.message;
  EXPECT_EQ(keys_of(list_records(tickers() + "TICLIST", kTickerOffsets, 16)), expected);
}

TEST(GenArguments, UsageAndLimits) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
  };
  // Limits are tried one step outside: 32765 securities, -1, 101 percent and 41 years. The
  // accepted row sits on two of them, with 32764 securities and 0 years. Other rows leave out the
  // directory, the number of securities or an option's value.
  const Case cases[] = {
      {{"pkg", "--securities", "32764", "--data-files", "100000", "--years", "0"}, true},
      {{"pkg", "--securities", "32765"}, false},  // with the index tickers, over the list's limit
      {{"pkg", "--years", "2"}, false},
      {{"--securities", "5"}, false},
      {{"pkg", "--securities", "-1"}, false},
      {{"pkg", "--securities", "5", "--lower-case-share", "101"}, false},
      {{"pkg", "--securities", "5", "--years", "41"}, false},
      {{"pkg", "--securities"}, false},
      {{"pkg", "other", "--securities", "5"}, false},
      {{"pkg", "--securities", "5", "--colour"}, false},
  };
  for (const Case& c : cases) {
    GenOptions options;
    std::string message;
    EXPECT_EQ(parse_gen_arguments(c.arguments, &options, &message), c.ok) << c.arguments.size() << message;
  }
}

TEST(GenArguments, RefusesADirectoryThatHoldsFiles) {
  test_support::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.enter("/tmp/vrngenXXXXXX"));
  host::start_headless();
  ::mkdir("pkg", 0755);
  std::ofstream("pkg/notes.txt") << "mine";
  GenOptions options;
  options.directory = "pkg";
  options.securities = 1;
  GenReport report;
  std::string message;
  EXPECT_EQ(generate_package(options, &report, &message), 1);
  EXPECT_NE(message.find("not empty"), std::string::npos) << message;
  // The refusal must also leave the directory's own file as it was, not merely report an error.
  EXPECT_EQ(file_bytes("pkg/notes.txt"), (Bytes{'m', 'i', 'n', 'e'}));
}

}  // namespace
}  // namespace vrn::gen
