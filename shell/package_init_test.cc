// `vrn init`: the package directory it makes, read back through the
// library; a directory holding an old package's data adopted with every
// file kept byte for byte; --force rewriting only the parameter file (the
// old one kept aside) and the message files; the refusals that leave a
// directory untouched.
#include "shell/package_init.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "host/headless.h"
#include "shell/commission_schedules.h"
#include "tests/support/frame_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"

namespace vrn::shell {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<uint8_t>>;

// Every regular file under `root` (links left out) by its path below root.
Files snapshot(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_symlink() && entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = test_support::file_bytes(entry.path().string());
  }
  return files;
}

// The names in a snapshot.
std::set<std::string> names_of(const Files& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

void append_pattern(const std::string& path, size_t total, uint8_t seed) {
  auto bytes = test_support::file_bytes(path);
  for (size_t i = bytes.size(); i < total; ++i) bytes.push_back(static_cast<uint8_t>(seed + i * 7));
  test_support::write_bytes(path, bytes);
}

// The master ticker list of the package in `dir`: "SYMBOL:first-date" of
// each record in symbol order.
std::string ticker_list(const std::string& dir) {
  constexpr uint16_t offsets[19] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55,
                                    56, 64, 67, 75, 80, 83, 91, 92, 127};
  char fields[17][40] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, offsets, shared_field_numbers, 16, 128};
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s/TICKERS\\TICLIST", dir.c_str());
  if (keyed_access(0, 0, 'O', key, map) != 0) return "cannot open";
  std::string list;
  for (int16_t r = keyed_access(0, 0, 'F', key, map); r > 0; r = keyed_access(0, 0, 'N', key, map))
    list += std::string(fields[1]) + ":" + fields[3] + ":" + fields[10] + " ";
  keyed_access(0, 0, 'C', key, map);
  return list;
}

void expect_sound_ticker_list(const std::string& base) {
  KeyedCheck report;
  EXPECT_TRUE(check_keyed_pair(base.c_str(), 128, &report)) << base << ": " << report.message;
}

class PackageInit : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    host::set_clock(host::DateTime{1993, 7, 3, 6, 10, 0, 0, 0});  // a Saturday
    ::mkdir("bin", 0755);
    for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D", "VRNLIB.MSG"})
      std::ofstream(std::string("bin/") + name) << name;
    options_.directory = "pkg";
    options_.program_directory = "bin";
  }
  int init() {
    report_ = InitReport{};
    return initialize_package(options_, &report_, &message_);
  }
  // A package as an old installation leaves it: data grown over the years,
  // a fourth ticker, names in lower case as DOS disks give them, no
  // parameter file, no setting file, no links, and the old help file.  SPX.DTA and REPORTS
  // are missing.
  void make_old_package() {
    ASSERT_EQ(init(), 0) << message_;
    append_pattern("pkg/TICKERS/INDU.DTA", 22016, 1);
    append_pattern("pkg/MARKET/MKTDATA.DAT", 4608, 2);
    append_pattern("pkg/TICKERS/ACME.DTA", 3584, 3);
    for (const char* gone : {"QORPARMS.IDX", "VRN.CFG", "VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D",
                             "TICKERS/SPX.DTA"})
      ASSERT_EQ(std::remove((std::string("pkg/") + gone).c_str()), 0) << gone;
    ASSERT_EQ(::rmdir("pkg/REPORTS"), 0);
    std::ofstream("pkg/VRNLIB.MSG", std::ios::trunc) << "the old help";
    for (const char* name : {"INDU.DTA", "TICLIST.DAT", "TICLIST.IDX", "ACME.DTA"}) {
      std::string lower(name);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ASSERT_EQ(std::rename((std::string("pkg/TICKERS/") + name).c_str(),
                            ("pkg/TICKERS/" + lower).c_str()), 0);
    }
    ASSERT_EQ(std::rename("pkg/TICKERS", "pkg/tickers"), 0);
    ASSERT_EQ(std::rename("pkg/MARKET/MKTDATA.DAT", "pkg/MARKET/mktdata.dat"), 0);
    ASSERT_EQ(std::rename("pkg/VRNLIB.MSG", "pkg/vrnlib.msg"), 0);
  }
  InitOptions options_;
  InitReport report_;
  std::string message_;
};

TEST_F(PackageInit, MakesAPackageTheModulesCanRead) {
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_TRUE(report_.kept.empty());
  EXPECT_EQ(format_init_report(report_),
            "made: holiday.idx QORPARMS.IDX MARKET/ TICKERS/ OPTIONS/ GROUPS/ PROFIT/ REPORTS/ "
            "TICKERS/TICLIST.DAT TICKERS/TICLIST.IDX TICKERS/INDU.DTA TICKERS/NYA.DTA "
            "TICKERS/SPX.DTA MARKET/MKTDATA.DAT PROFIT/COMMIS.DAT PROFIT/COMMIS.IDX VRN.CFG VRN.EXE VRNMOD1 "
            "VRNMOD2 VRNMOD9D VRNLIB.MSG\n"
            "exchange closures without a free holiday slot (taken as trading days):\n"
            "  2001-09-12 Sep 11 attacks\n  2001-09-13 Sep 11 attacks\n  2001-09-14 Sep 11 attacks\n"
            "  2012-10-30 Hurricane Sandy\n  2025-01-09 Carter mourning\n");
  EXPECT_EQ(ticker_list("pkg"), "INDU:I:4932 NYA:I:4932 SPX:I:4932 ");
  ASSERT_EQ(::chdir("pkg"), 0);
  EXPECT_EQ(load_settings(), 0);
  EXPECT_EQ(settings.current_date, 4932);  // the Friday before
  EXPECT_STREQ(settings.ticker_data_path, "TICKERS\\");
  EXPECT_STREQ(settings.date_order, "MDY/");
  EXPECT_STREQ(settings.printer_type, "OTH");
  EXPECT_EQ(settings.printer_check, 0);
  EXPECT_STREQ(settings.default_storage_type, "D");
  EXPECT_STREQ(settings.default_display_type, "D");
  EXPECT_NE(settings.screen_colours.foreground, settings.screen_colours.background);
  EXPECT_NE(settings.input_colours.foreground, settings.input_colours.background);
  EXPECT_NE(settings.dialog_text_colours.foreground, settings.dialog_text_colours.background);
  for (const char* link : {"VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D"}) {
    struct stat st;
    EXPECT_EQ(::lstat(link, &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(read_file("VRNLIB.MSG").size(), 10u);  // copied where the build has it
}

// The exchange's extra closures are not trading days in a new package
// (the current date and the index files step over them); --plain makes
// the holiday file by the fixed rules alone.
TEST_F(PackageInit, NewPackagesCloseOnTheExchangesExtraDaysUnlessPlain) {
  const DayNumber mlk_2024 = day_number_of_date(15, 1, 2024), juneteenth_2022 = day_number_of_date(20, 6, 2022),
                  sandy_2012 = day_number_of_date(29, 10, 2012);
  ASSERT_EQ(init(), 0) << message_;
  options_.directory = "plain";
  options_.plain = true;
  ASSERT_EQ(init(), 0) << message_;
  for (const char* dir : {"pkg", "plain"}) {
    ASSERT_EQ(::chdir(dir), 0);
    reset_holiday_calendar();
    const bool plain = std::string(dir) == "plain";
    for (DayNumber d : {mlk_2024, juneteenth_2022, sandy_2012}) EXPECT_EQ(is_trading_day(d), plain) << dir << " " << d;
    ASSERT_EQ(::chdir(".."), 0);
  }
  reset_holiday_calendar();
}

// A user moving an old package's data in: every file stays byte for byte
// under its lower-case name, nothing is made beside it in another case,
// and only the missing parameter file, index file, directory and links
// are made.
TEST_F(PackageInit, AdoptsAnOldPackagesDataFilesByteForByte) {
  make_old_package();
  const Files before = snapshot("pkg");
  ASSERT_EQ(before.at("tickers/indu.dta").size(), 22016u);
  ASSERT_EQ(before.at("MARKET/mktdata.dat").size(), 4608u);

  ASSERT_EQ(init(), 0) << message_;
  const Files after = snapshot("pkg");
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
  }
  std::set<std::string> added = names_of(after);
  for (const auto& [name, bytes] : before) added.erase(name);
  EXPECT_EQ(added, (std::set<std::string>{"QORPARMS.IDX", "VRN.CFG", "tickers/SPX.DTA"}));
  EXPECT_EQ(format_init_report(report_),
            "kept as it was: MARKET/ tickers/ OPTIONS/ GROUPS/ PROFIT/ tickers/ticlist.dat "
            "tickers/ticlist.idx tickers/indu.dta tickers/NYA.DTA MARKET/mktdata.dat "
            "PROFIT/COMMIS.DAT PROFIT/COMMIS.IDX vrnlib.msg\n"
            "made: QORPARMS.IDX REPORTS/ tickers/SPX.DTA VRN.CFG VRN.EXE VRNMOD1 VRNMOD2 VRNMOD9D\n");
  expect_sound_ticker_list("pkg/tickers/ticlist");
}

// --force on a package with years of data: the parameter file goes aside
// whole (a second time under a numbered name) and is made again; the
// message files come from the build; every data file stays as it was.
TEST_F(PackageInit, ForceRewritesOnlyTheParameterAndMessageFiles) {
  ASSERT_EQ(init(), 0) << message_;
  append_pattern("pkg/TICKERS/INDU.DTA", 22016, 4);
  append_pattern("pkg/MARKET/MKTDATA.DAT", 4608, 5);
  append_pattern("pkg/TICKERS/ACME.DTA", 1536, 6);
  auto parameters = read_file("pkg/QORPARMS.IDX");
  parameters[5] = 'D';  // the user's own market data path
  write_file("pkg/QORPARMS.IDX", parameters);
  std::ofstream("pkg/VRNLIB.MSG", std::ios::trunc) << "an older help";

  const Files before = snapshot("pkg");
  EXPECT_EQ(init(), 1);
  EXPECT_NE(message_.find("--force"), std::string::npos);
  EXPECT_TRUE(snapshot("pkg") == before);

  options_.force = true;
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_EQ(report_.parameter_file_kept_as, "QORPARMS.OLD");
  EXPECT_EQ(format_init_report(report_).rfind("the old parameter file is kept as QORPARMS.OLD\n", 0), 0u);
  Files after = snapshot("pkg");
  EXPECT_TRUE(after.at("QORPARMS.OLD") == parameters);
  EXPECT_EQ(after.at("QORPARMS.IDX").size(), 512u);
  EXPECT_NE(after.at("QORPARMS.IDX"), parameters);
  EXPECT_EQ(after.at("VRNLIB.MSG").size(), 10u);
  for (const auto& [name, bytes] : before) {
    if (name != "QORPARMS.IDX" && name != "VRNLIB.MSG") {
      EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }
  }
  expect_sound_ticker_list("pkg/TICKERS/TICLIST");

  const auto second = after.at("QORPARMS.IDX");
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_EQ(report_.parameter_file_kept_as, "QORPARMS.001");
  after = snapshot("pkg");
  EXPECT_TRUE(after.at("QORPARMS.OLD") == parameters);
  EXPECT_TRUE(after.at("QORPARMS.001") == second);
}

// A ticker list and market data file made where the index files are
// already there (read-only, as copied from a CD) take their headers, so
// that they agree with the data; a missing index ticker gets a new file
// and record of today.
TEST_F(PackageInit, NewFilesAgreeWithTheIndexFilesThere) {
  ASSERT_EQ(init(), 0) << message_;
  for (const char* gone : {"QORPARMS.IDX", "TICKERS/TICLIST.DAT", "TICKERS/TICLIST.IDX",
                           "TICKERS/SPX.DTA", "MARKET/MKTDATA.DAT"})
    ASSERT_EQ(std::remove((std::string("pkg/") + gone).c_str()), 0) << gone;
  ASSERT_EQ(::chmod("pkg/TICKERS/INDU.DTA", 0444), 0);
  const auto indu = read_file("pkg/TICKERS/INDU.DTA");
  host::set_clock(host::DateTime{1993, 7, 14, 3, 10, 0, 0, 0});  // a Wednesday
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_EQ(ticker_list("pkg"), "INDU:I:4932 NYA:I:4932 SPX:I:4944 ");
  EXPECT_TRUE(read_file("pkg/TICKERS/INDU.DTA") == indu);
  const auto market = read_file("pkg/MARKET/MKTDATA.DAT");
  ASSERT_EQ(market.size(), 512u);
  EXPECT_EQ(market[0] | market[1] << 8, 4931);  // the trading day before INDU's first
  expect_sound_ticker_list("pkg/TICKERS/TICLIST");
}

// A plain package gets the default schedule STD (line 00 holds only its
// key and description), so that an account can be stored at once; a
// commission list that is there with schedules is kept byte for byte, and
// an empty one gets the default.
TEST_F(PackageInit, PlainPackageHasTheDefaultSchedule) {
  ASSERT_EQ(init(), 0) << message_;
  KeyedCheck check;
  ASSERT_TRUE(check_keyed_pair("pkg/PROFIT/COMMIS", 128, &check)) << check.message;
  EXPECT_EQ(check.keys[0], 1u);
  const auto data = test_support::file_bytes("pkg/PROFIT/COMMIS.DAT");
  ASSERT_GE(data.size(), 128u);
  const std::vector<uint8_t> record(data.begin(), data.begin() + 128);  // record 1
  std::vector<uint8_t> expected(128, 0);
  std::memcpy(expected.data(), "STD00", 5);
  std::memcpy(expected.data() + 9, "Standard schedule", 17);
  EXPECT_EQ(record, expected);

  // Kept: init again over the package (a schedule line of the user's).
  std::remove("pkg/QORPARMS.IDX");
  auto with_user_line = data;
  with_user_line[60] = '7';
  test_support::write_bytes("pkg/PROFIT/COMMIS.DAT", with_user_line);
  const auto index = test_support::file_bytes("pkg/PROFIT/COMMIS.IDX");
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_TRUE(test_support::file_bytes("pkg/PROFIT/COMMIS.DAT") == with_user_line);
  EXPECT_TRUE(test_support::file_bytes("pkg/PROFIT/COMMIS.IDX") == index);

  // Empty (all its keys deleted): the default goes in again.
  fs::remove_all("pkg");
  ASSERT_EQ(init(), 0) << message_;
  ASSERT_EQ(::chdir("pkg"), 0);
  load_settings();
  ASSERT_EQ(open_commission_list(), 0);
  ASSERT_TRUE(delete_schedule("STD"));
  close_commission_list();
  ASSERT_EQ(::chdir(".."), 0);
  std::remove("pkg/QORPARMS.IDX");
  ASSERT_EQ(init(), 0) << message_;
  ASSERT_TRUE(check_keyed_pair("pkg/PROFIT/COMMIS", 128, &check)) << check.message;
  EXPECT_EQ(check.keys[0], 1u);
}

// A demo package carries its own commission schedules instead.
TEST_F(PackageInit, DemoPackageHasCommissionSchedules) {
  constexpr uint16_t offsets[14] = {0, 0, 8, 9, 49, 50, 51, 53, 57, 59, 63, 64, 70, 127};
  char fields[12][64] = {};
  char* buffers[12];
  for (int f = 0; f < 12; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, offsets, shared_field_numbers, 11, 128};

  options_.directory = "demo";
  options_.demo = true;
  ASSERT_EQ(init(), 0) << message_;
  EXPECT_NE(ticker_list("demo").find("ACME:S:"), std::string::npos);
  ASSERT_EQ(::chdir("demo"), 0);
  char key[kKeyBufferSize] = "PROFIT\\COMMIS";
  ASSERT_EQ(keyed_access(0, 0, 'O', key, map), 0);
  std::string keys;
  for (int16_t r = keyed_access(0, 0, 'F', key, map); r > 0; r = keyed_access(0, 0, 'N', key, map))
    keys += std::string(fields[1]) + " ";
  keyed_access(0, 0, 'C', key, map);
  EXPECT_EQ(keys, "DISC00 DISC01 FULL00 ");
}

// Refusals come before anything is written: the directory is left exactly
// as it was, parameter file included.
TEST_F(PackageInit, RefusesWithoutTouchingTheDirectory) {
  struct Case {
    const char* what;
    std::function<void(InitOptions*)> prepare;
    const char* message_part;
  };
  const Case cases[] = {
      {"demo over a package", [](InitOptions* o) { o->demo = o->force = true; }, "--demo"},
      {"demo over old data",
       [](InitOptions* o) {
         std::remove("pkg/QORPARMS.IDX");
         o->demo = true;
       },
       "--demo"},
      {"a program of its own where a link belongs",
       [](InitOptions* o) {
         std::remove("pkg/VRN.EXE");
         std::ofstream("pkg/vrn.exe") << "an old program";
         o->force = true;
       },
       "vrn.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options_ = InitOptions{};
    options_.directory = "pkg";
    options_.program_directory = "bin";
    ASSERT_EQ(init(), 0) << message_;
    c.prepare(&options_);
    const Files before = snapshot("pkg");
    EXPECT_EQ(init(), 1);
    EXPECT_NE(message_.find(c.message_part), std::string::npos) << message_;
    EXPECT_TRUE(report_.made.empty());
    EXPECT_TRUE(snapshot("pkg") == before);
    fs::remove_all("pkg");
  }
}

TEST(InitArguments, TakeOneDirectoryAndTheFlags) {
  InitOptions o;
  std::string m;
  EXPECT_TRUE(parse_init_arguments({"pkg", "--demo"}, &o, &m));
  EXPECT_EQ(o.directory, "pkg");
  EXPECT_TRUE(o.demo);
  InitOptions help;
  EXPECT_TRUE(parse_init_arguments({"--help"}, &help, &m));
  EXPECT_TRUE(help.help);
  InitOptions none, two, bad;
  EXPECT_FALSE(parse_init_arguments({}, &none, &m));
  EXPECT_FALSE(parse_init_arguments({"a", "b"}, &two, &m));
  EXPECT_FALSE(parse_init_arguments({"a", "--what"}, &bad, &m));
}

}  // namespace
}  // namespace vrn::shell
