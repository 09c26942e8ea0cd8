// The rebuild of a ticker data file from a later first date: what it
// copies, and that a failure at any step after the rename leaves the
// ticker's file under its name with its original bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_files.h"
#include "host/faults.h"
#include "tests/support/price_test_support.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {
namespace {

using price_test::Bytes;
using price_test::day_of;
using price_test::file_bytes;
using price_test::put16;
using price_test::put32;
using price_test::TickerBuffers;
using price_test::write_bytes;

class RebuildTest : public ::testing::Test {
 protected:
  price_test::ScratchPackage package;
  const DayNumber first = day_of(1993, 7, 2);     // a Friday
  const DayNumber new_first = day_of(1993, 8, 2);  // a Monday
  const DayNumber last = day_of(1993, 9, 30);
  const DayNumber labor_day = day_of(1993, 9, 6);
  TickerBuffers ticker{"ACME", 'S', 'D', 'D', first};
  Bytes original;

  // Close of day d in hundredths: whole = d mod 500, hundredths = d mod 100.
  static PriceRecord record_of(int32_t d) {
    const double close = (d % 500) + (d % 100) / 100.0;
    return PriceRecord{close, close + 1, close, close, d * 10, 0};
  }

  void SetUp() override {
    // Hold 1993's holidays, so the rebuild itself opens no holiday file.
    ASSERT_EQ(weekday_or_holiday(labor_day), 7);
    int16_t handle = -1;
    ASSERT_EQ(create_ticker_file(0, ticker.buffers, first, &handle), 0);
    close_checked(handle);
    PriceFile file;
    ASSERT_EQ(open_price_file("ACME", 0, &file, &handle), 0);
    // Every weekday has data, the holidays too (Labor Day must not be copied).
    for (int32_t d = first + 3; d <= last; ++d) {
      if (weekday_of_day(d) < 5) {
        ASSERT_EQ(write_price_day(&file, 1, handle, static_cast<DayNumber>(d), record_of(d)), 0);
      }
    }
    ASSERT_EQ(close_price_file(&file, handle, last, 1), 0);
    original = file_bytes(package.ticker("ACME.DTA"));
    ticker.set(10, std::to_string(new_first).c_str());
  }

  void restore_original() {
    std::filesystem::remove(package.ticker("QORTEMP.DTA"));
    write_bytes(package.ticker("ACME.DTA"), original);
  }

  // The rebuilt file built from the layout: the old header with the new
  // first date, and a 16-byte record for each trading day from it.
  Bytes expected_rebuilt() const {
    Bytes b(5 * 512, 0);
    std::copy(original.begin(), original.begin() + 512, b.begin());
    for (int i = 56; i < 64; ++i) b[i] = 0;
    price_test::put_chars(b, 56, std::to_string(new_first).c_str(), 8);
    put16(b, 72, static_cast<uint16_t>(new_first));
    for (int32_t d = new_first; d <= last; ++d) {
      if (weekday_of_day(d) >= 5 || d == labor_day) continue;
      const int32_t k = weekday_number(d) - weekday_number(new_first);
      const size_t at = static_cast<size_t>((k / 32 + 2) * 512 + (k % 32) * 16);
      if (b.size() < at + 512) b.resize((at / 512 + 1) * 512, 0);
      const uint16_t whole = static_cast<uint16_t>(d % 500);
      const uint8_t cents = static_cast<uint8_t>(d % 100);
      const uint16_t wholes[4] = {whole, static_cast<uint16_t>(whole + 1), whole, whole};
      for (int p = 0; p < 4; ++p) {
        put16(b, at + 3 * p, wholes[p]);
        b[at + 3 * p + 2] = cents;
      }
      put32(b, at + 12, static_cast<uint32_t>(d * 10));
    }
    return b;
  }
};

TEST_F(RebuildTest, CopiesOnlyTradingDaysFromTheNewFirstDate) {
  ASSERT_EQ(rebuild_price_file(12, 18, 55, new_first, 0, ticker.buffers), 0);
  EXPECT_EQ(file_bytes(package.ticker("ACME.DTA")), expected_rebuilt());
  EXPECT_FALSE(std::filesystem::exists(package.ticker("QORTEMP.DTA")));
  EXPECT_EQ(host::screen_row(12).substr(18, 22), "Example Industries Inc");
  EXPECT_EQ(host::screen_row(12).substr(55, 8), "09/30/93");
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(RebuildTest, LeftoverTemporaryFileStopsTheRebuildAndIsKept) {
  write_bytes(package.ticker("QORTEMP.DTA"), Bytes(512, 7));
  EXPECT_EQ(rebuild_price_file(12, 18, 55, new_first, 0, ticker.buffers), 1);
  EXPECT_EQ(file_bytes(package.ticker("ACME.DTA")), original);
  EXPECT_EQ(file_bytes(package.ticker("QORTEMP.DTA")), Bytes(512, 7));
}

TEST_F(RebuildTest, AFailureAtAnyStepLosesNothing) {
  const host::FaultKind kinds[] = {
      host::FaultKind::open,  host::FaultKind::create,          host::FaultKind::read,
      host::FaultKind::write, host::FaultKind::write_disk_full, host::FaultKind::seek,
      host::FaultKind::close, host::FaultKind::rename,          host::FaultKind::remove,
  };
  const Bytes rebuilt = expected_rebuilt();
  for (const host::FaultKind kind : kinds) {
    // Count this kind's operations in a clean rebuild, then fail each in turn.
    restore_original();
    host::start_headless();
    ASSERT_EQ(rebuild_price_file(12, 18, 55, new_first, 0, ticker.buffers), 0);
    const uint32_t count = host::operations_seen(kind);
    for (uint32_t n = 1; n <= count + 1; ++n) {
      for (const bool sticky : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " n " << n
                                          << (sticky ? " onwards" : ""));
        restore_original();
        host::start_headless();
        if (sticky) host::fail_from_nth(kind, n); else host::fail_nth(kind, n);
        const int16_t result = rebuild_price_file(12, 18, 55, new_first, 0, ticker.buffers);
        host::clear_faults();
        host::dos_close_all();
        const Bytes now = file_bytes(package.ticker("ACME.DTA"));
        if (result == 0) {
          EXPECT_EQ(now, rebuilt);
        } else {
          EXPECT_EQ(result, 1);
          EXPECT_EQ(now, original);
        }
        // A temporary file is left only when deleting it failed, and then it
        // holds the original bytes.
        if (std::filesystem::exists(package.ticker("QORTEMP.DTA"))) {
          EXPECT_EQ(kind, host::FaultKind::remove);
          EXPECT_EQ(file_bytes(package.ticker("QORTEMP.DTA")), original);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vrn
