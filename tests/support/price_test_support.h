// Shared by the price file tests: a scratch package with ticker and group
// data directories, the field buffers of a ticker as the master ticker list
// hands them over, raw file bytes, and expected blocks built by hand from
// the layout tables (not through the code under test).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_files.h"

namespace price_test {

using vrn::test_support::Bytes;
using vrn::test_support::file_bytes;
using vrn::test_support::write_bytes;

// A scratch directory that is also the current directory (holiday.idx
// lands there), with T/ for ticker and G/ for group data files.
struct ScratchPackage {
  vrn::test_support::ScratchDirectory scratch;
  std::string dir;
  ScratchPackage() {
    EXPECT_TRUE(scratch.enter("/tmp/vrnpXXXXXX"));
    dir = scratch.path();
    std::filesystem::create_directory(dir + "/T");
    std::filesystem::create_directory(dir + "/G");
    host::start_headless();
    vrn::settings = vrn::Settings{};
    std::snprintf(vrn::settings.ticker_data_path, 32, "%s/T/", dir.c_str());
    std::snprintf(vrn::settings.group_sector_data_path, 32, "%s/G/", dir.c_str());
    std::strcpy(vrn::settings.date_order, "MDY/");
    vrn::settings.dialog_text_colours = {15, 1};
    vrn::reset_holiday_calendar();
  }
  std::string ticker(const std::string& name) const { return dir + "/T/" + name; }
  std::string group(const std::string& name) const { return dir + "/G/" + name; }
};

// Field buffers 1 to 16 of a ticker (each its field's width plus one).
struct TickerBuffers {
  static constexpr int kWidths[17] = {0, 8, 35, 1, 1, 1, 2, 6, 1, 1, 8, 3, 8, 5, 3, 8, 1};
  char storage[17][40] = {};
  char* buffers[17] = {};
  TickerBuffers(const char* symbol, char security, char storage_type, char display_type,
                vrn::DayNumber first) {
    for (int i = 0; i < 17; ++i) buffers[i] = storage[i];
    set(1, symbol);
    set(2, "Example Industries Inc");
    storage[3][0] = security;
    storage[4][0] = storage_type;
    storage[5][0] = display_type;
    set(6, "NY");
    set(7, "GROWTH");
    set(8, "Y");
    set(9, "A");
    std::snprintf(storage[10], 9, "%d", first);
    set(11, "EXQ");
  }
  void set(int field, const char* text) {
    // NUL-padded to the field width, as the record holds it.
    std::memset(storage[field], 0, sizeof storage[field]);
    std::memcpy(storage[field], text, std::min(std::strlen(text), static_cast<size_t>(kWidths[field])));
  }
};

// Little-endian words and longs written by hand.
inline void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_chars(Bytes& b, size_t at, const char* text, size_t width) {
  for (size_t i = 0; i < width && text[i] != '\0'; ++i) b[at + i] = static_cast<uint8_t>(text[i]);
}

// The expected header block of a new ticker data file: the eleven fields
// at 0, 8, 43, 44, 45, 46, 48, 54, 55, 56, 64, "ZQORZ" at 67, dates at 72.
inline Bytes expected_ticker_header(const TickerBuffers& t, uint16_t first, uint16_t last,
                                    uint16_t final_date) {
  Bytes b(512, 0);
  const size_t offsets[12] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55, 56, 64};
  for (int f = 1; f <= 11; ++f) put_chars(b, offsets[f], t.storage[f], TickerBuffers::kWidths[f]);
  put_chars(b, 67, "ZQORZ", 5);
  put16(b, 72, first);
  put16(b, 74, last);
  put16(b, 76, final_date);
  return b;
}

inline vrn::DayNumber day_of(int year, int month, int day) {
  return static_cast<vrn::DayNumber>(vrn::compute_day_number(day, month, year));
}

}  // namespace price_test
