// Test support for the chart functions: a headless machine in a scratch
// package directory with TICKERS\ and MARKET\ as the data paths, choice
// files put and read back byte for byte, and key scripts typed one key per
// wait, as a user types them (the field editor discards keys typed ahead).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"

namespace vrnmod9d::testing {

inline constexpr char kTickerDailyDefault[] = "1DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
inline constexpr char kTickerWeeklyDefault[] = "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
inline constexpr char kMarketDailyDefault[] = "1DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN";
inline constexpr char kMarketWeeklyDefault[] = "1DYYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN";

// Attribute bytes of the colour roles set by the fixture.
inline constexpr uint8_t kScreenAttr = 0x07;
inline constexpr uint8_t kFieldAttr = 0x1F;
inline constexpr uint8_t kInputAttr = 0x70;
inline constexpr uint8_t kFrameAttr = 0x1E;

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    host::clear_faults();
    ASSERT_TRUE(scratch_.enter("/tmp/vrn_chart_XXXXXX"));
    ASSERT_EQ(::mkdir("TICKERS", 0755), 0);
    ASSERT_EQ(::mkdir("MARKET", 0755), 0);
    vrn::settings = vrn::Settings{};
    std::strcpy(vrn::settings.ticker_data_path, "TICKERS\\");
    std::strcpy(vrn::settings.market_data_path, "MARKET\\");
    vrn::test_support::set_screen_colour_roles();
    std::strcpy(vrn::settings.date_order, "MDY/");
  }
  void TearDown() override {
    host::set_key_wait_hook(nullptr);
    host::clear_faults();
    host::dos_close_all();
    scratch_.leave();
  }

  // Host path of a choice file: "TICKERS/DTICKER.CTR" and the like.
  static std::string path_of(std::string_view name) {
    const bool ticker = name.find("TICKER") != std::string_view::npos;
    return std::string(ticker ? "TICKERS/" : "MARKET/") + std::string(name);
  }
  static void put_file(std::string_view name, std::string_view bytes) {
    std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A choice file as the module writes it: the record and one NUL.
  static void put_record(std::string_view name, std::string_view record) {
    put_file(name, std::string(record) + std::string(1, '\0'));
  }
  static std::optional<std::string> file_bytes(std::string_view name) {
    std::ifstream in(path_of(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string with_nul(std::string_view record) {
    return std::string(record) + std::string(1, '\0');
  }

 private:
  vrn::test_support::ScratchDirectory scratch_;
};

using vrn::test_support::type_keys;
using vrn::test_support::WaitRecorder;
using vrn::test_support::WaitView;

// The characters of a run of cells on a row.
inline std::string cells_at(int row, int column, int count) {
  return host::screen_row(row).substr(static_cast<size_t>(column), static_cast<size_t>(count));
}

}  // namespace vrnmod9d::testing
