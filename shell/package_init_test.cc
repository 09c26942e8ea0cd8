// `vrn init`: the package directory it makes, read back through the
// library, and its refusal to overwrite a package.
#include "shell/package_init.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "host/headless.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/frame_test_support.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/settings.h"
#include "vrnlib/keyed/keyed_access.h"

namespace vrn::shell {
namespace {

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
  InitOptions options_;
  std::string message_;
};

TEST_F(PackageInit, MakesAPackageTheModulesCanRead) {
  ASSERT_EQ(initialize_package(options_, &message_), 0) << message_;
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
  for (const char* dir : {"MARKET", "TICKERS", "OPTIONS", "GROUPS", "PROFIT", "REPORTS"})
    EXPECT_TRUE(host::dos_is_directory(dir)) << dir;
  for (const char* link : {"VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D"}) {
    struct stat st;
    EXPECT_EQ(::lstat(link, &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(read_file("VRNLIB.MSG").size(), 10u);  // copied where the build has it

  // The master ticker list holds the three index tickers in symbol order.
  constexpr uint16_t offsets[19] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55,
                                    56, 64, 67, 75, 80, 83, 91, 92, 127};
  char fields[17][40] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, offsets, shared_field_numbers, 16, 128};
  char key[kKeyBufferSize] = "TICKERS\\TICLIST";
  ASSERT_EQ(keyed_access(0, 0, 'O', key, map), 0);
  std::string symbols;
  for (int16_t r = keyed_access(0, 0, 'F', key, map); r > 0; r = keyed_access(0, 0, 'N', key, map)) {
    symbols += std::string(fields[1]) + ":" + fields[3] + " ";
    EXPECT_STREQ(fields[10], "4932");
  }
  keyed_access(0, 0, 'C', key, map);
  EXPECT_EQ(symbols, "INDU:I NYA:I SPX:I ");
}

// A demo package carries commission schedules, so that its account list
// accepts a commission code; a plain package leaves them to the profit
// manager.
TEST_F(PackageInit, DemoPackageHasCommissionSchedules) {
  constexpr uint16_t offsets[14] = {0, 0, 8, 9, 49, 50, 51, 53, 57, 59, 63, 64, 70, 127};
  char fields[12][64] = {};
  char* buffers[12];
  for (int f = 0; f < 12; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, offsets, shared_field_numbers, 11, 128};

  ASSERT_EQ(initialize_package(options_, &message_), 0) << message_;
  EXPECT_FALSE(host::dos_exists("pkg/PROFIT/COMMIS.DAT"));

  options_.demo = true;
  options_.force = true;
  ASSERT_EQ(initialize_package(options_, &message_), 0) << message_;
  ASSERT_EQ(::chdir("pkg"), 0);
  char key[kKeyBufferSize] = "PROFIT\\COMMIS";
  ASSERT_EQ(keyed_access(0, 0, 'O', key, map), 0);
  std::string keys;
  for (int16_t r = keyed_access(0, 0, 'F', key, map); r > 0; r = keyed_access(0, 0, 'N', key, map))
    keys += std::string(fields[1]) + " ";
  keyed_access(0, 0, 'C', key, map);
  EXPECT_EQ(keys, "DISC00 DISC01 FULL00 ");
}

TEST_F(PackageInit, RefusesAnExistingPackageUnlessForced) {
  ASSERT_EQ(initialize_package(options_, &message_), 0) << message_;
  std::ofstream("pkg/QORPARMS.IDX", std::ios::app) << "user data";
  const auto before = read_file("pkg/QORPARMS.IDX");
  EXPECT_EQ(initialize_package(options_, &message_), 1);
  EXPECT_NE(message_.find("--force"), std::string::npos);
  EXPECT_EQ(read_file("pkg/QORPARMS.IDX"), before);
  options_.force = true;
  EXPECT_EQ(initialize_package(options_, &message_), 0) << message_;
  EXPECT_EQ(read_file("pkg/QORPARMS.IDX").size(), 512u);
}

TEST(InitArguments, TakeOneDirectoryAndTheFlags) {
  InitOptions o;
  std::string m;
  EXPECT_TRUE(parse_init_arguments({"pkg", "--demo"}, &o, &m));
  EXPECT_EQ(o.directory, "pkg");
  EXPECT_TRUE(o.demo);
  InitOptions none, two, bad;
  EXPECT_FALSE(parse_init_arguments({}, &none, &m));
  EXPECT_FALSE(parse_init_arguments({"a", "b"}, &two, &m));
  EXPECT_FALSE(parse_init_arguments({"a", "--what"}, &bad, &m));
}

}  // namespace
}  // namespace vrn::shell
