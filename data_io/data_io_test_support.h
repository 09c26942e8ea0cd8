// A test fixture for the data subcommands: packages made by vrn init in
// a scratch directory on a still clock, and export and import calls on
// the package entered.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data_io/export_command.h"
#include "data_io/import_command.h"
#include "host/headless.h"
#include "shell/package_init.h"
#include "tests/support/frame_test_support.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"

namespace vrn::data_io {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<uint8_t>>;

inline Files data_files(const std::string& dir) {
  Files files;
  for (const char* sub : {"TICKERS", "MARKET"}) {
    for (const auto& e : fs::directory_iterator(dir + "/" + sub)) {
      std::ifstream in(e.path(), std::ios::binary);
      files[std::string(sub) + "/" + e.path().filename().string()] =
          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class DataIoTest : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A Tuesday: the demo's last day is Monday 2026-12-21.
    host::set_clock(host::DateTime{2026, 12, 22, 10, 0, 0, 0, 0});
    // A still clock: the keyed pair stamps the time of its latest open.
    host::set_clock_step(0);
    ::mkdir("bin", 0755);
    for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D"}) std::ofstream(std::string("bin/") + name) << name;
    home_ = fs::current_path().string();
  }
  void TearDown() override {
    reset_holiday_calendar();
    fs::current_path(home_);
    FrameTest::TearDown();
  }
  // Makes a package and enters it, with its settings loaded.
  void make_package(const std::string& dir, bool demo, bool plain_calendar = false) {
    fs::current_path(home_);
    shell::InitOptions options;
    options.directory = dir;
    options.demo = demo;
    options.plain = plain_calendar;
    options.program_directory = "bin";
    shell::InitReport report;
    std::string message;
    ASSERT_EQ(shell::initialize_package(options, &report, &message), 0) << message;
    enter(dir);
  }
  void enter(const std::string& dir) {
    fs::current_path(home_ + "/" + dir);
    reset_holiday_calendar();
    settings = Settings{};
    ASSERT_EQ(load_settings(), 0);
  }
  std::string exported(const std::string& what, std::vector<std::string> symbols = {}, bool all = false) {
    ExportOptions o;
    o.what = what;
    o.symbols = symbols;
    o.all = all;
    std::string csv, message;
    EXPECT_TRUE(export_csv(o, &csv, &message)) << message;
    return csv;
  }
  ImportReport imported(const std::string& what, const std::string& csv_text, const std::string& symbol = "",
                        bool dry_run = false) {
    const std::string path = home_ + "/in-" + std::to_string(++files_) + ".csv";
    write_text(path, csv_text);
    ImportOptions o;
    o.what = what;
    o.files = {path};
    o.symbol = symbol;
    o.dry_run = dry_run;
    ImportReport report;
    std::string message;
    EXPECT_TRUE(import_csv(o, &report, &message)) << message;
    return report;
  }
  std::string home_;
  int files_ = 0;
};

}  // namespace vrn::data_io
