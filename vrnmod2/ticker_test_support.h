// Test support for ticker data maintenance and its report: a scratch
// package with a ticker data file of known days, raw file bytes, expected
// records packed by hand from the layout ('D' storage: u16 whole, u8
// hundredths for each price, then the u32 volume; 16-byte records, 32 a
// block from block 3), key scripts typed one key per wait, and the screen
// recorded at every key wait.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/price_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_files.h"

namespace vrnmod2::testing {

using price_test::Bytes;
using price_test::day_of;

inline constexpr uint8_t kFieldAttr = 0x1F;

// Weekdays from `first` up to `day` (the record index), counted by hand.
inline int record_index(vrn::DayNumber first, vrn::DayNumber day) {
  int k = 0;
  for (int d = first; d < day; ++d) {
    const int weekday = ((d % 7) + 7) % 7;
    if (weekday < 5) ++k;
  }
  return k;
}

// One day of a 'D' file as the bytes of its 16-byte record.
struct Day {
  double open, high, low, close;
  uint32_t volume;
};
inline void put_day_record(Bytes& file, vrn::DayNumber first, vrn::DayNumber day, const Day& d) {
  const int k = record_index(first, day);
  const size_t at = static_cast<size_t>((k / 32 + 2) * 512 + (k % 32) * 16);
  if (file.size() < at + 16) file.resize(((at + 16 + 511) / 512) * 512, 0);
  const double prices[4] = {d.open, d.high, d.low, d.close};
  for (int i = 0; i < 4; ++i) {
    const double whole = std::floor(prices[i]);
    price_test::put16(file, at + 3 * i, static_cast<uint16_t>(whole));
    file[at + 3 * i + 2] = static_cast<uint8_t>(std::lround((prices[i] - whole) * 100));
  }
  price_test::put32(file, at + 12, d.volume);
}

// A package whose ticker data file TEST.DTA (storage and display 'D')
// starts on `first` and holds a record for every trading day from `first`
// to `last` (open = 10 + index, volume = 100 + index).
struct TickerPackage : price_test::ScratchPackage {
  vrn::DayNumber first = 0;
  void make_ticker(const char* symbol, vrn::DayNumber first_date, vrn::DayNumber last_date,
                   char storage = 'D') {
    first = first_date;
    price_test::TickerBuffers t(symbol, 'S', storage, storage, first_date);
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, first_date, &handle), 0);
    vrn::close_checked(handle);
    vrn::PriceFile file;
    ASSERT_EQ(vrn::open_price_file(symbol, 0, &file, &handle), 0);
    int index = 0;
    for (int d = first_date; d <= last_date; ++d) {
      if (!vrn::is_trading_day(d)) continue;
      vrn::PriceRecord r{10.0 + index, 11.0 + index, 9.0 + index, 10.5 + index, 100 + index, 0};
      ASSERT_EQ(vrn::write_price_day(&file, 1, handle, static_cast<vrn::DayNumber>(d), r), 0);
      ++index;
    }
    ASSERT_EQ(vrn::close_price_file(&file, handle, last_date, 1), 0);
  }
  void set_up_settings(vrn::DayNumber current) {
    using vrn::settings;
    settings.current_date = current;
    vrn::test_support::set_screen_colour_roles();
    vrn::test_support::set_box_colour_roles();
    std::strcpy(settings.printer_type, "OTH");
  }
};

using vrn::test_support::type_keys;
using vrn::test_support::WaitRecorder;
using vrn::test_support::WaitView;

inline std::string cells(const std::string& row, int column, int count) {
  return row.substr(static_cast<size_t>(column), static_cast<size_t>(count));
}

}  // namespace vrnmod2::testing
