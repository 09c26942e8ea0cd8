// Crash simulation of the VRNMOD1 functions that change several files for
// one user action: each runs once on a small package in memory, and a
// crash at every write point of that run (at "power" also with the writes
// no sync made durable dropped) must leave, after the journal is played
// back, every file as before the action or as after it, and every list
// pair sound.  The figures of each function are printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/crash_simulation.h"
#include "vrnlib/prices/price_files.h"
#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/housekeeping.h"
#include "vrnmod1/list_test_support.h"
#include "vrnmod1/ticker_list_rules.h"

namespace vrnmod1 {
namespace {

using testing::day_of;
using vrn::test_support::CrashFigures;

// A ticker data file under file_symbol.DTA whose header names header_symbol.
void make_renamed_data_file(testing::ListPackage& pkg, const char* file_symbol, const char* header_symbol) {
  pkg.make_ticker_file(header_symbol, day_of(1993, 6, 1), day_of(1993, 6, 1));
  std::filesystem::rename(pkg.ticker(std::string(header_symbol) + ".DTA"),
                          pkg.ticker(std::string(file_symbol) + ".DTA"));
}

struct Case {
  const char* name;
  std::function<void(testing::ListPackage&)> prepare;
  std::function<void()> run;
  // A refused store leaves the form open under the user's typing, which a
  // fixed script of keys cannot follow: its full disk is not simulated.
  bool full_disk = true;
};

// Types the script one key per wait and runs the function.
void run_script(void (*function)(), std::string_view script) {
  testing::type_keys(script);
  function();
}

const std::vector<std::vector<std::string>> kTwoTickers = {
    {"T01", "First ticker", "S", "D", "D", "NY", "", "N", "A", "4900"},
    {"T02", "Second ticker", "S", "D", "D", "NY", "", "N", "A", "4900"}};

const Case kCases[] = {
    {"Include New Data Files",
     [](testing::ListPackage& pkg) {
       testing::put_records(pkg.tickers(), kTwoTickers);
       pkg.make_ticker_file("IBM", day_of(1993, 6, 1), day_of(1993, 7, 7));
       pkg.make_ticker_file("XYZ", day_of(1993, 6, 1), day_of(1993, 6, 1));
       make_renamed_data_file(pkg, "ABC", "ABD");
     },
     [] { run_script(include_new_data_files, "<Esc>"); }},
    {"delete a ticker with its files",
     [](testing::ListPackage& pkg) {
       testing::put_records(pkg.tickers(), kTwoTickers);
       pkg.make_ticker_file("T01", day_of(1993, 6, 1), day_of(1993, 7, 7));
       pkg.make_ticker_file("T02", day_of(1993, 6, 1), day_of(1993, 7, 7));
       for (const char* f : {"T01OPT.DAT", "T01OPT.IDX"})
         price_test::write_bytes(pkg.dir + "/O/" + f, price_test::Bytes(512, 1));
     },
     [] { run_script(master_ticker_list, "T01<CtrlBS>Y<Esc>"); }},
    {"store a new ticker and its data file",
     [](testing::ListPackage& pkg) { testing::put_records(pkg.tickers(), kTwoTickers); },
     [] {
       run_script(master_ticker_list,
                  "NEW<Enter>Name of NEW<Enter><Enter><Enter><Enter>NY<Enter><Enter>"
                  "<Enter><Enter>060192<Esc>");
     },
     false},
    {"delete an account with its files",
     [](testing::ListPackage& pkg) {
       testing::put_records(pkg.accounts(),
                            {{"A1", "One", "B", "0", "0", "0", "ABC", "0", "0", "0"},
                             {"A2", "Two", "B", "0", "0", "0", "ABC", "0", "0", "0"}});
       for (const char* f : {"PFTA1.DAT", "PFTA1.IDX", "PFTA2.DAT"})
         price_test::write_bytes(pkg.dir + "/P/" + f, price_test::Bytes(512, 1));
       // The commission list the account form reads, as every package has it.
       testing::put_records({pkg.dir + "/P/COMMIS", kAccountFieldOffsets, 10}, {});
     },
     [] { run_script(account_list, "A1<CtrlBS>Y<Esc>"); }},
    {"reduce a ticker data file",
     [](testing::ListPackage& pkg) { pkg.make_ticker_file("RED", day_of(1993, 1, 4), day_of(1993, 7, 7)); },
     [] {
       price_test::TickerBuffers t("RED", 'S', 'D', 'D', day_of(1993, 6, 1));
       t.set(8, "N");
       vrn::rebuild_price_file(12, 18, 55, day_of(1993, 6, 1), 0, t.buffers);
     }},
};

TEST(VrnMod1Crashes, EveryCrashLeavesTheFilesBeforeOrAfter) {
  for (const host::Durability level : {host::Durability::process, host::Durability::power}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      testing::ListPackage pkg;
      c.prepare(pkg);
      const host::FileImage start = vrn::test_support::flat_image_of_directory(pkg.dir);
      // Every file in the package directory, as the change takes them.
      for (char* path : {vrn::settings.market_data_path, vrn::settings.ticker_data_path,
                         vrn::settings.option_data_path, vrn::settings.group_sector_data_path,
                         vrn::settings.profit_manager_data_path, vrn::settings.report_files_path})
        path[0] = '\0';
      const CrashFigures f = vrn::test_support::simulate_crashes(c.name, start, level, c.run);
      EXPECT_EQ(host::keys_left(), 0u) << "keys left over";
      EXPECT_EQ(host::exhausted_reads(), 0) << "the function waited for more keys";
      EXPECT_GE(f.changes, 1u) << "the function changed nothing";
      EXPECT_EQ(f.damaged, 0u) << f.first_problem;
      EXPECT_EQ(f.lost, 0u) << f.first_problem;
    }
  }
}

TEST(VrnMod1Crashes, FullDiskAtAnyWriteLeavesTheFilesBeforeOrAfterWithABox) {
  for (const Case& c : kCases) {
    if (!c.full_disk) continue;
    SCOPED_TRACE(c.name);
    testing::ListPackage pkg;
    c.prepare(pkg);
    const host::FileImage start = vrn::test_support::flat_image_of_directory(pkg.dir);
    // Every file in the package directory, as the change takes them.
    for (char* path : {vrn::settings.market_data_path, vrn::settings.ticker_data_path,
                       vrn::settings.option_data_path, vrn::settings.group_sector_data_path,
                       vrn::settings.profit_manager_data_path, vrn::settings.report_files_path})
      path[0] = '\0';
    const vrn::test_support::FullDiskFigures f = vrn::test_support::simulate_full_disks(c.name, start, c.run);
    EXPECT_EQ(f.damaged, 0u) << f.first_problem;
    EXPECT_EQ(f.unsaid, 0u) << f.first_problem;
  }
}

}  // namespace
}  // namespace vrnmod1
