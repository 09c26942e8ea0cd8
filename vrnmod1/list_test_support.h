// Test support for the list screens: a scratch package (ticker, group,
// option and profit manager directories), a help file whose message n
// reads "PAGE n" so a test can see which explanations were shown, records
// put into and read from the keyed list files directly, ticker data files
// with days, key scripts typed one key per wait, and the screen at every
// key wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/price_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_writer.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/prices/price_files.h"
#include "vrnmod1/account_record.h"
#include "vrnmod1/ticker_record.h"

namespace vrnmod1::testing {

using price_test::day_of;

// One keyed list file: its base name and record layout.
struct ListFile {
  std::string base;
  const uint16_t* offsets;
  int count;  // fields transferred
};

// Field buffers 1..16 of one record of a list file, the record map that
// transfers `count` of them, and a key buffer holding the file's base name
// (ready for the open).
struct ListRecord {
  char storage[17][64] = {};
  char* buffers[17] = {};
  vrn::RecordMap map;
  char key[60] = {};
  ListRecord(const ListFile& file, uint16_t count)
      : map{buffers, file.offsets, vrn::shared_field_numbers, count, 128} {
    for (int i = 0; i < 17; ++i) buffers[i] = storage[i];
    std::snprintf(key, sizeof key, "%s", file.base.c_str());
  }
  ListRecord(const ListRecord&) = delete;
  ListRecord& operator=(const ListRecord&) = delete;
};

// Writes records (fields 1..count as texts) into a keyed file and closes it.
inline void put_records(const ListFile& file, const std::vector<std::vector<std::string>>& rows) {
  ListRecord record(file, static_cast<uint16_t>(file.count));
  auto& storage = record.storage;
  char (&key)[60] = record.key;
  const vrn::RecordMap& map = record.map;
  ASSERT_EQ(vrn::keyed_access(1, 0, 'O', key, map), 0);
  for (const auto& row : rows) {
    std::memset(storage, 0, sizeof storage);
    for (size_t f = 0; f < row.size() && f < 16; ++f)
      std::snprintf(storage[f + 1], 64, "%s", row[f].c_str());
    std::snprintf(key, sizeof key, "%s", row[0].c_str());
    ASSERT_GT(vrn::keyed_access(1, 0, 'S', key, map), 0);
  }
  vrn::keyed_access(1, 0, 'C', key, map);
}

// Fields 1..count of the record of `key` (empty vector when not found),
// after checking the pair with the integrity checker.
inline std::vector<std::string> get_record(const ListFile& file, const char* key_text) {
  vrn::KeyedCheck check;
  EXPECT_TRUE(vrn::check_keyed_pair(file.base.c_str(), 128, &check)) << check.message;
  ListRecord record(file, static_cast<uint16_t>(file.count));
  auto& storage = record.storage;
  char (&key)[60] = record.key;
  const vrn::RecordMap& map = record.map;
  if (vrn::keyed_access(1, 0, 'O', key, map) != 0) return {};
  std::snprintf(key, sizeof key, "%s", key_text);
  std::vector<std::string> fields;
  if (vrn::keyed_access(1, 0, 'G', key, map) > 0) {
    for (int f = 1; f <= file.count; ++f) fields.emplace_back(storage[f]);
  }
  vrn::keyed_access(1, 0, 'C', key, map);
  return fields;
}

// All keys of the file in order.
inline std::vector<std::string> all_keys(const ListFile& file) {
  ListRecord record(file, 0);
  char (&key)[60] = record.key;
  const vrn::RecordMap& map = record.map;
  std::vector<std::string> keys;
  if (vrn::keyed_access(1, 0, 'O', key, map) != 0) return keys;
  for (int16_t r = vrn::keyed_access(1, 0, 'F', key, map); r > 0 && keys.size() < 1000;
       r = vrn::keyed_access(1, 0, 'N', key, map))
    keys.emplace_back(key);
  vrn::keyed_access(1, 0, 'C', key, map);
  return keys;
}

// The package: T/ tickers, G/ groups, O/ options, P/ profit manager; the
// clock and current date on Wednesday 1993-07-07.
struct ListPackage : price_test::ScratchPackage {
  ListPackage() {
    for (const char* d : {"/O", "/P"}) std::filesystem::create_directory(dir + d);
    using vrn::settings;
    std::snprintf(settings.option_data_path, 32, "%s/O/", dir.c_str());
    std::snprintf(settings.profit_manager_data_path, 32, "%s/P/", dir.c_str());
    settings.current_date = day_of(1993, 7, 7);
    vrn::test_support::set_screen_colour_roles();
    vrn::test_support::set_box_colour_roles();
    std::strcpy(settings.default_storage_type, "I");
    std::strcpy(settings.default_display_type, "F");
    std::strcpy(settings.printer_type, "OTH");
    host::DateTime now;
    now.year = 1993;
    now.month = 7;
    now.day = 7;
    now.weekday = 3;
    host::set_clock(now);
    write_help_file();
    vrn::set_help_file_name("VRNMOD1.MSG");
    vrn::show_help(0);
  }
  ~ListPackage() { vrn::show_help(-1); }
  static void write_help_file() {
    const int16_t h = host::dos_create("VRNMOD1.MSG").handle();
    vrn::start_message_file(h);
    const vrn::MessageWindow window{5, 8, 10, 50, 2};
    for (int16_t n = 1; n <= 40; ++n) {
      char line[16];
      std::snprintf(line, sizeof line, "PAGE %d", n);
      const char* lines[] = {line};
      vrn::write_message_lines(h, n, window, lines, 1);
    }
    host::dos_close(h);
  }
  ListFile tickers() const { return {dir + "/T/TICLIST", kTickerFieldOffsets, 16}; }
  ListFile accounts() const { return {dir + "/P/ACCLIST", kAccountFieldOffsets, 10}; }
  // A ticker data file with a record on every trading day from first to
  // last (its header from the buffers: storage and display 'D').
  void make_ticker_file(const char* symbol, vrn::DayNumber first, vrn::DayNumber last,
                        char options_flag = 'N') {
    price_test::TickerBuffers t(symbol, 'S', 'D', 'D', first);
    t.set(8, options_flag == 'Y' ? "Y" : "N");
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, first, &handle), 0);
    vrn::close_checked(handle);
    if (last <= first) return;
    vrn::PriceFile file;
    ASSERT_EQ(vrn::open_price_file(symbol, 0, &file, &handle), 0);
    for (int d = first; d <= last; ++d) {
      if (!vrn::is_trading_day(d)) continue;
      vrn::PriceRecord r{10.0, 11.0, 9.0, 10.5, 100, 0};
      ASSERT_EQ(vrn::write_price_day(&file, 1, handle, static_cast<vrn::DayNumber>(d), r), 0);
    }
    ASSERT_EQ(vrn::close_price_file(&file, handle, last, 1), 0);
  }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
};

using vrn::test_support::type_keys;

// The screen at every key wait.
struct ScreenRun {
  std::vector<std::string> screens;
  std::vector<std::pair<int, int>> cursors;  // (row, column) at each wait
  std::string last;  // the screen when the function returned
  // Row r of screen s.
  static std::string row(const std::string& screen, int r) {
    return screen.substr(static_cast<size_t>(r) * 81, 80);
  }
  // Help pages seen at any wait.
  std::set<int> help_pages() const {
    std::set<int> pages;
    for (const std::string& s : screens) {
      for (size_t at = s.find("PAGE "); at != std::string::npos; at = s.find("PAGE ", at + 1))
        pages.insert(std::atoi(s.c_str() + at + 5));
    }
    return pages;
  }
  // The columns of the edit row fields at the waits, one per field edit
  // (repeated waits in one field counted once).
  std::vector<int> edit_row_fields(const std::set<int>& starts) const {
    std::vector<int> out;
    for (const auto& [row, column] : cursors) {
      if (row == 21 && starts.count(column) != 0) out.push_back(column);
    }
    return out;
  }
  bool any_screen_has(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

inline ScreenRun run_function(void (*function)(), std::string_view script) {
  type_keys(script);
  ScreenRun run;
  {
    const vrn::test_support::WaitRecorder recorder;
    function();
    for (const vrn::test_support::WaitView& view : recorder.views()) {
      run.screens.push_back(view.screen);
      run.cursors.emplace_back(view.row, view.column);
    }
  }
  run.last = host::screen_text();
  EXPECT_EQ(host::keys_left(), 0u) << "keys left over";
  EXPECT_EQ(host::exhausted_reads(), 0) << "the function waited for more keys";
  if (std::getenv("LISTS_DUMP") != nullptr && !run.screens.empty()) {
    for (size_t i = 0; i < run.screens.size(); ++i)
      std::fprintf(stderr, "--- wait %zu at %d,%d\n%s\n", i, run.cursors[i].first,
                   run.cursors[i].second, run.screens[i].substr(17 * 81).c_str());
  }
  return run;
}

}  // namespace vrnmod1::testing
