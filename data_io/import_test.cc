// Export and import against real packages made by vrn init: the round trip
// of the demo package to identical bytes, each layout users bring, every
// refusal with its line, and a security whose write fails leaving its file
// as it was while the others land.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data_io/data_io_test_support.h"
#include "host/fault_file_system.h"
#include "host/faults.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::data_io {
namespace {

TEST_F(DataIoTest, DemoPackageRoundTripsToIdenticalFiles) {
  make_package("demo", true);
  const std::string tickers = exported("tickers"), prices = exported("prices", {}, true), market = exported("market");
  EXPECT_NE(prices.find("BOLT,2026-12-21,"), std::string::npos);
  const Files before = data_files(".");

  make_package("fresh", false);
  host::set_clock(host::DateTime{2026, 12, 22, 10, 0, 0, 0, 0});
  ImportReport r = imported("tickers", tickers);
  EXPECT_EQ(r.refused, 0);
  EXPECT_EQ(r.added_securities, (std::vector<std::string>{"ACME", "BOLT", "CRWN", "DELT", "EMRW", "PRN"}));
  r = imported("prices", prices);
  EXPECT_EQ(r.refused, 0);
  EXPECT_GT(r.written, 9000);
  r = imported("market", market);
  EXPECT_EQ(r.refused, 0);
  const Files after = data_files(".");
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name << " differs" << [&] {
      std::string at;
      for (size_t i = 0; i < bytes.size() && i < after.at(name).size(); ++i)
        if (bytes[i] != after.at(name)[i]) at += " " + std::to_string(i);
      return at;
    }();
  }
  EXPECT_EQ(after.size(), before.size());

  // Imported again: every row is there already.
  r = imported("prices", prices);
  EXPECT_EQ(r.written, 0);
  EXPECT_EQ(r.refused, 0);
  EXPECT_GT(r.unchanged, 9000);
  EXPECT_TRUE(data_files(".") == after);
}

struct LayoutCase {
  const char* name;
  const char* csv;
  const char* symbol;    // --symbol
  const char* expected;  // export of the securities named in `check`
  std::vector<std::string> check;
};

TEST_F(DataIoTest, EachLayoutUsersBringIsRead) {
  make_package("pkg", false);  // default storage type D
  const LayoutCase cases[] = {
      {"vendor daily, Adj Close left out",
       "Date,Open,High,Low,Close,Adj Close,Volume\r\n2026-12-18,10.5,11,10.25,10.75,10.70,12000\r\n", "ALFA",
       "Symbol,Date,Open,High,Low,Close,Volume\r\nALFA,2026-12-18,10.50,11.00,10.25,10.75,12000\r\n", {"ALFA"}},
      {"any order and case, semicolons, YYYYMMDD",
       "volume;CLOSE;low;High;open;date\n300;2.5;2;3;2.25;20261217\n", "BETA",
       "Symbol,Date,Open,High,Low,Close,Volume\r\nBETA,2026-12-17,2.25,3.00,2.00,2.50,300\r\n", {"BETA"}},
      {"tabs and a ticker column with two securities",
       "Ticker\tDate\tOpen\tHigh\tLow\tClose\tVolume\nGAMA\t2026-12-16\t1\t1\t1\t1\t5\nDELA\t2026-12-16\t2\t2\t2\t2\t6\n", "",
       "Symbol,Date,Open,High,Low,Close,Volume\r\nDELA,2026-12-16,2.00,2.00,2.00,2.00,6\r\n"
       "GAMA,2026-12-16,1.00,1.00,1.00,1.00,5\r\n",
       {"DELA", "GAMA"}},
      {"the classic layout, market suffix left off",
       "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
       "EPSI.US,D,20261215,000000,4.1,4.2,4.0,4.15,700\n",
       "", "Symbol,Date,Open,High,Low,Close,Volume\r\nEPSI,2026-12-15,4.10,4.20,4.00,4.15,700\r\n", {"EPSI"}},
      {"quoted fields, the package's date order",
       "\"Date\",\"Open\",\"High\",\"Low\",\"Close\",\"Volume\"\n\"12/14/26\",\"7\",\"8\",\"6\",\"7.5\",\"1,000\"\n"
       "\"12/15/26\",\"7\",\"8\",\"6\",\"7.5\",\"1000\"\n",
       "ZETA", "Symbol,Date,Open,High,Low,Close,Volume\r\nZETA,2026-12-15,7.00,8.00,6.00,7.50,1000\r\n", {"ZETA"}},
  };
  for (const LayoutCase& c : cases) {
    const ImportReport r = imported("prices", c.csv, c.symbol);
    EXPECT_EQ(exported("prices", c.check), c.expected) << c.name;
    // The quoted "1,000" is refused (no thousands separators), the rest lands.
    EXPECT_EQ(r.refused, std::string(c.name).starts_with("quoted") ? 1 : 0) << c.name;
  }
  // A new security as the list function adds it, first data date its first day.
  const std::string list = exported("tickers");
  EXPECT_NE(list.find("\r\nALFA,,S,D,D,,,N,A,2026-12-18,,,,,,\r\n"), std::string::npos) << list;
}

TEST_F(DataIoTest, EveryRefusalNamesItsLineAndReason) {
  make_package("pkg", true);
  const ImportReport r = imported("prices",
                                  "Symbol,Date,Open,High,Low,Close,Volume\n"
                                  "BOLT,2026-12-19,30,31,29,30,100\n"        // 2 a Saturday
                                  "BOLT,2026-12-25,30,31,29,30,100\n"        // 3 Christmas
                                  "BOLT,2021-01-04,30,31,29,30,100\n"        // 4 before the first date
                                  "BOLT,2026-12-23,30,31,29,30,100\n"        // 5 after the current date
                                  "BOLT,2026-12-14,30,29,31,30,100\n"        // 6 high below low
                                  "BOLT,2026-12-15,30.1,31,29,30,100\n"      // 7 not a 32nd
                                  "BOLT,2026-12-16,30,31,29,30,4294967296\n" // 8 volume too large
                                  "BOLT,12/32/26,30,31,29,30,100\n"          // 9 no date
                                  "BOLT,2026-12-17,thirty,31,29,30,100\n"    // 10 no number
                                  "ACME,2026-12-18,70000,70000,1,1,1\n"      // 11 beyond a D price
                                  "BOLT,2024-01-15,30,31,29,30,100\n"        // 12 Martin Luther King Jr. Day
                                  "BOLT,2026-12-18,30.5,31,29,30.03125,100\n");  // 13 good
  struct Expected {
    int line;
    const char* reason;
  } expected[] = {{9, "unparseable text: \"12/32/26\" is no date"},
                  {11, "a price the storage type D (2 decimals) cannot hold: \"70000\""},
                  {4, "before the file's first date 2021-12-23"},
                  {12, "weekend or holiday: 2024-01-15"},
                  {6, "high below low"},
                  {7, "a price the storage type F (32nds) cannot hold: \"30.1\""},
                  {8, "a volume the file cannot hold: \"4294967296\""},
                  {10, "a price the storage type F (32nds) cannot hold: \"thirty\""},
                  {2, "weekend or holiday: 2026-12-19"},
                  {5, "after the current date 2026-12-22"},
                  {3, "weekend or holiday: 2026-12-25"}};
  ASSERT_EQ(r.refusals.size(), std::size(expected)) << import_report_text(r, false);
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r.refusals[i].line, expected[i].line) << i;
    EXPECT_EQ(r.refusals[i].reason, expected[i].reason) << i;
  }
  EXPECT_EQ(r.written, 1);
  EXPECT_NE(exported("prices", {"BOLT"}).find("BOLT,2026-12-18,30.5,31,29,30.03125,100\r\n"), std::string::npos);
  EXPECT_NE(import_report_text(r, false).find("1 rows written, 11 refused, 0 unchanged"), std::string::npos);
}

TEST_F(DataIoTest, ASecurityWhoseWriteFailsKeepsItsFileWhileOthersLand) {
  make_package("pkg", true);
  const Files before = data_files(".");
  const std::string csv =
      "Symbol,Date,Open,High,Low,Close,Volume\n"
      "ACME,2026-12-18,50,51,49,50.5,10\n"
      "BOLT,2026-12-18,30,31,29,30.5,10\n"
      "BOLT,2026-12-17,30,31,29,30.5,10\n"
      "NEWCO,2026-12-18,5,6,4,5.5,10\n";
  // A dry run writes nothing and says what would be written.
  ImportReport dry = imported("prices", csv, "", true);
  EXPECT_EQ(dry.written, 4);
  EXPECT_TRUE(data_files(".") == before);

  host::default_fault_file_system().fail_file("BOLT.DTA", host::FaultKind::write_disk_full, 1);
  const ImportReport r = imported("prices", csv);
  host::clear_faults();
  EXPECT_EQ(r.written, 2);
  EXPECT_EQ(r.refused, 2);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_TRUE(r.failures[0].starts_with("BOLT: nothing written")) << r.failures[0];
  const Files after = data_files(".");
  EXPECT_TRUE(after.at("TICKERS/BOLT.DTA") == before.at("TICKERS/BOLT.DTA"));
  EXPECT_FALSE(after.at("TICKERS/ACME.DTA") == before.at("TICKERS/ACME.DTA"));
  EXPECT_TRUE(after.count("TICKERS/NEWCO.DTA"));
  EXPECT_FALSE(after.count("TICKERS/VRNIMPRT.JNL"));
  EXPECT_EQ(r.added_securities, std::vector<std::string>{"NEWCO"});
}

TEST_F(DataIoTest, MarketAndListRowsAreCheckedToo) {
  make_package("pkg", true);
  ImportReport r = imported("market",
                            "Date,Advancing,Declining,Unchanged,Total,NewHighs,NewLows,AdvancingVolume,DecliningVolume,"
                            "UnchangedVolume,TotalVolume\n"
                            "2026-12-19,1,1,1,3,0,0,1,1,1,3\n"
                            "2026-12-18,1,1,1,3,0,0,1,1,1,3\n"
                            "2026-12-17,70000,1,1,3,0,0,1,1,1,3\n");
  ASSERT_EQ(r.refusals.size(), 2u);
  EXPECT_EQ(r.refusals[0].line, 4);
  EXPECT_EQ(r.refusals[1].line, 2);
  EXPECT_EQ(r.written, 1);
  EXPECT_NE(exported("market").find("\r\n2026-12-18,1,1,1,3,0,0,1,1,1,3\r\n"), std::string::npos);

  r = imported("tickers",
               "Symbol,Name,Storage,FirstDate\n"
               "BOLT,Bolt Railway Corp,D,\n"      // a file with data changes no storage type
               "NEWCO,New Company,4,2026-12-01\n"
               "LONGNAMEXX,x,D,\n"
               "NEWER,Newer Co,D,\n");  // no first date: the current date, as the list function gives
  ASSERT_EQ(r.refusals.size(), 2u);
  EXPECT_EQ(r.refusals[0].line, 2);
  EXPECT_EQ(r.refusals[1].line, 4);
  EXPECT_EQ(r.added_securities, (std::vector<std::string>{"NEWCO", "NEWER"}));
  const std::string list = exported("tickers");
  EXPECT_NE(list.find("\r\nNEWCO,New Company,S,4,D,,,N,A,2026-12-01,,,,,,\r\n"), std::string::npos);
  EXPECT_NE(list.find("\r\nNEWER,Newer Co,S,D,D,,,N,A," + iso_date_text(settings.current_date) + ",,,,,,\r\n"),
            std::string::npos)
      << list;
}

}  // namespace
}  // namespace vrn::data_io
