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
#include "vrnlib/forms/form_test_kit.h"
#include "vrnlib/frame/settings.h"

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
    char pattern[] = "/tmp/vrn_chart_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(directory_.c_str()), 0);
    ASSERT_EQ(::mkdir("TICKERS", 0755), 0);
    ASSERT_EQ(::mkdir("MARKET", 0755), 0);
    vrn::settings = vrn::Settings{};
    std::strcpy(vrn::settings.ticker_data_path, "TICKERS\\");
    std::strcpy(vrn::settings.market_data_path, "MARKET\\");
    vrn::settings.screen_colours = {7, 0};
    vrn::settings.field_colours = {15, 1};
    vrn::settings.input_colours = {0, 7};
    vrn::settings.window_colours = {14, 1, 15};
    std::strcpy(vrn::settings.date_order, "MDY/");
  }
  void TearDown() override {
    host::set_key_wait_hook(nullptr);
    host::clear_faults();
    host::dos_close_all();
    (void)::chdir(previous_);
    std::free(previous_);
    (void)std::system(("chmod -R u+w " + directory_ + " && rm -rf " + directory_).c_str());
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
  std::string directory_;
  char* previous_ = nullptr;
};

// Queues a key script (typed text with <Name> keys as in the form test
// kit), each key behind its own pause so it arrives only when the program
// waits for it.
inline void type_keys(std::string_view script) {
  size_t i = 0;
  while (i < script.size()) {
    host::push_pause();
    if (script[i] == '<') {
      const size_t close = script.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view name = script.substr(i + 1, close - i - 1);
        bool found = false;
        for (const vrn::form_test::NamedKey& k : vrn::form_test::kNamedKeys) {
          if (name != k.name) continue;
          if (k.extended) {
            host::push_extended(static_cast<uint8_t>(k.code));
          } else {
            host::push_char(static_cast<uint8_t>(k.code));
          }
          found = true;
        }
        if (found) {
          i = close + 1;
          continue;
        }
      }
    }
    host::push_char(static_cast<uint8_t>(script[i]));
    ++i;
  }
}

// The screen as the user saw it at one key wait.
struct WaitView {
  int row = 0;
  int column = 0;
  std::string screen;
};

// Records every key wait of the run until the object goes.
class WaitRecorder {
 public:
  WaitRecorder() {
    host::set_key_wait_hook([this] {
      const host::VirtualPc& pc = host::pc();
      views_.push_back(WaitView{pc.cursor[pc.active_page].row, pc.cursor[pc.active_page].column,
                                host::screen_text()});
    });
  }
  ~WaitRecorder() { host::set_key_wait_hook(nullptr); }
  WaitRecorder(const WaitRecorder&) = delete;
  WaitRecorder& operator=(const WaitRecorder&) = delete;
  const std::vector<WaitView>& views() const { return views_; }

 private:
  std::vector<WaitView> views_;
};

// The characters of a run of cells on a row.
inline std::string cells_at(int row, int column, int count) {
  return host::screen_row(row).substr(static_cast<size_t>(column), static_cast<size_t>(count));
}

}  // namespace vrnmod9d::testing
