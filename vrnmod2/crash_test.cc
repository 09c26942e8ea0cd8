// Crash simulation of the VRNMOD2 functions that change several files or
// blocks for one user action: a day saved in ticker data maintenance with
// its header dates, and a market data day with the three index files.
// Each runs once on a small package in memory; a crash at every write
// point (at "power" also with unsynced writes dropped) must leave, after
// the journal is played back, every file as before the action, as after
// it, or as after one of its changes that landed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/crash_simulation.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/prices/market_data.h"
#include "vrnmod2/market_data_screen.h"
#include "vrnmod2/ticker_data_screen.h"
#include "vrnmod2/ticker_test_support.h"

namespace vrnmod2 {
namespace {

using price_test::day_of;
using vrn::test_support::CrashFigures;

// Types the script one key per wait, as a user does.
void push_script(std::string_view script) {
  size_t i = 0;
  while (i < script.size()) {
    size_t n = 1;
    if (script[i] == '<' && script.find('>', i) != std::string_view::npos) n = script.find('>', i) - i + 1;
    vrn::form_test::push_keys(script.substr(i, n));
    i += n;
  }
}

// A package with TEST.DTA from 1993-06-01 to 07-07 and the market data
// set (MKTDATA.DAT and the three index files) from 07-09.
void make_package(testing::TickerPackage& pkg) {
  pkg.set_up_settings(day_of(1993, 7, 23));
  pkg.make_ticker("TEST", day_of(1993, 6, 1), day_of(1993, 7, 7));
  std::filesystem::create_directory(pkg.dir + "/M");
  std::snprintf(vrn::settings.market_data_path, 32, "%s/M/", pkg.dir.c_str());
  const vrn::DayNumber first = day_of(1993, 7, 9);
  for (const char* symbol : vrn::kIndexSymbols) {
    price_test::TickerBuffers t(symbol, 'I', 'D', 'D', first);
    int16_t handle = -1;
    ASSERT_EQ(vrn::create_ticker_file(0, t.buffers, first, &handle), 0);
    host::dos_close(handle);
  }
  price_test::Bytes header(512, 0);
  for (size_t at : {0, 2, 4}) price_test::put16(header, at, static_cast<uint16_t>(first));
  price_test::write_bytes(pkg.dir + "/M/MKTDATA.DAT", header);
}

struct Case {
  const char* name;
  std::function<void()> run;
};

const Case kCases[] = {
    // A day after the file's last date: its record's block and the
    // header's last date.
    {"ticker data day with its header dates",
     [] {
       push_script("TEST<Enter>070893" "10.25<Enter><Esc><Esc><Esc>");
       ticker_data_maintenance();
     }},
    // The day in the three index files and the market data file, then the
    // four headers at the end.
    {"market data day with its index files",
     [] {
       push_script(std::string("<Enter>3512.65<Enter>3530<Enter>3501.5<Enter>3520<Enter>") +
                   "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
                   "1200<Enter><Enter>900<Enter><Enter>300<Enter><Enter>"
                   "2300<Enter><Left>2500<Enter><Left>1000<Enter>"
                   "<Enter>7<Enter>3<Enter>y<Esc>");
       market_data_maintenance();
     }},
};

TEST(VrnMod2Crashes, EveryCrashLeavesTheFilesBeforeOrAfter) {
  for (const host::Durability level : {host::Durability::process, host::Durability::power}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      testing::TickerPackage pkg;
      make_package(pkg);
      const host::FileImage start = vrn::test_support::flat_image_of_directory(pkg.dir);
      for (char* path : {vrn::settings.market_data_path, vrn::settings.ticker_data_path,
                         vrn::settings.option_data_path, vrn::settings.group_sector_data_path,
                         vrn::settings.profit_manager_data_path, vrn::settings.report_files_path})
        path[0] = '\0';
      const CrashFigures f = vrn::test_support::simulate_crashes(c.name, start, level, c.run);
      EXPECT_EQ(host::keys_left(), 0u) << "keys left over";
      EXPECT_GE(f.changes, 1u) << "the function changed nothing";
      EXPECT_EQ(f.damaged, 0u) << f.first_problem;
      EXPECT_EQ(f.lost, 0u) << f.first_problem;
    }
  }
}

TEST(VrnMod2Crashes, FullDiskAtAnyWriteLeavesTheFilesBeforeOrAfterWithABox) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TickerPackage pkg;
    make_package(pkg);
    const host::FileImage start = vrn::test_support::flat_image_of_directory(pkg.dir);
    for (char* path : {vrn::settings.market_data_path, vrn::settings.ticker_data_path,
                       vrn::settings.option_data_path, vrn::settings.group_sector_data_path,
                       vrn::settings.profit_manager_data_path, vrn::settings.report_files_path})
      path[0] = '\0';
    const vrn::test_support::FullDiskFigures f = vrn::test_support::simulate_full_disks(c.name, start, c.run);
    EXPECT_EQ(f.damaged, 0u) << f.first_problem;
    EXPECT_EQ(f.unsaid, 0u) << f.first_problem;
  }
}

// The simulation itself sees an action whose two writes are not one change.
TEST(VrnMod2Crashes, SimulationSeesTwoWritesOutsideAChange) {
  const host::FileImage start = {{"A.DAT", std::vector<uint8_t>(512, 0)}, {"B.DAT", std::vector<uint8_t>(512, 0)}};
  const auto write_both = [](bool in_change) {
    vrn::PackageChange change;
    if (in_change) {
      ASSERT_TRUE(change.begin());
    }
    for (const char* name : {"A.DAT", "B.DAT"}) {
      const int16_t handle = host::dos_open(name, host::OpenMode::read_write).handle();
      ASSERT_GE(handle, 5);
      host::dos_write(handle, "changed", 7);
      host::dos_close(handle);
    }
    EXPECT_EQ(change.commit(), 0);
  };
  vrn::settings = vrn::Settings{};  // every data path the package directory
  const CrashFigures apart = vrn::test_support::simulate_crashes(
      "two writes, no change", start, host::Durability::process, [&] { write_both(false); });
  EXPECT_GT(apart.damaged, 0u);
  const CrashFigures together = vrn::test_support::simulate_crashes(
      "two writes, one change", start, host::Durability::power, [&] { write_both(true); });
  EXPECT_EQ(together.damaged + together.lost, 0u) << together.first_problem;
  EXPECT_EQ(together.changes, 1u);
}

}  // namespace
}  // namespace vrnmod2
