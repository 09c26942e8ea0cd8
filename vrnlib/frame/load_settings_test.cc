// The parameter file loader and the latest trading day.
#include "vrnlib/frame/load_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/headless.h"
#include "tests/support/frame_test_support.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/parameter_form.h"
#include "vrnlib/frame/parameter_record.h"

namespace vrn {
namespace {

namespace off = parameter_offset;

void put(std::vector<uint8_t>& record, int offset, const std::string& text) {
  std::memcpy(record.data() + offset, text.data(), text.size());
}

// A complete record: every item filled, colours numbered by their byte.
std::vector<uint8_t> sample_record() {
  std::vector<uint8_t> r(512, 0);
  r[0] = 0x1C;  // day 3100 = 1988-06-27
  r[1] = 0x0C;
  r[2] = 2;
  const char* paths[] = {"MARKET\\", "TICKERS", "C:\\QOR\\OPT\\", "GROUPS", "PM", "REPORTS"};
  for (int p = 0; p < 6; ++p) put(r, off::first_path + 30 * p, paths[p]);
  put(r, off::date_order, "DMY.");
  put(r, off::graphics_board, "VGA");
  put(r, off::printer_type, "HPL");
  put(r, off::printer_check, "Y");
  put(r, off::default_storage_type, "F");
  put(r, off::default_display_type, "4");
  for (int i = 0; i < 35; ++i) r[static_cast<size_t>(off::colours + i)] = static_cast<uint8_t>(i);
  return r;
}

using LoadSettings = testing::FrameTest;

TEST_F(LoadSettings, FillsEveryMemberFromTheRecord) {
  write_file("QORPARMS.IDX", sample_record());
  EXPECT_EQ(load_settings(), 0);
  const Settings& s = settings;
  EXPECT_EQ(s.current_date, 3100);
  EXPECT_EQ(s.screen_mode_code, 2);
  EXPECT_STREQ(s.market_data_path, "MARKET\\");
  EXPECT_STREQ(s.ticker_data_path, "TICKERS\\");
  EXPECT_STREQ(s.option_data_path, "C:\\QOR\\OPT\\");
  EXPECT_STREQ(s.group_sector_data_path, "GROUPS\\");
  EXPECT_STREQ(s.profit_manager_data_path, "PM\\");
  EXPECT_STREQ(s.report_files_path, "REPORTS\\");
  EXPECT_STREQ(s.date_order, "DMY.");
  EXPECT_STREQ(s.graphics_board, "VGA");
  EXPECT_STREQ(s.printer_type, "HPL");
  EXPECT_EQ(s.printer_check, 1);
  EXPECT_STREQ(s.default_storage_type, "F");
  EXPECT_STREQ(s.default_display_type, "4");
  EXPECT_EQ(s.screen_colours.foreground, 0);
  EXPECT_EQ(s.screen_colours.background, 1);
  EXPECT_EQ(s.field_colours.foreground, 9);
  EXPECT_EQ(s.input_colours.background, 12);
  EXPECT_EQ(s.window_colours.frame_foreground, 13);
  EXPECT_EQ(s.window_colours.background, 14);
  EXPECT_EQ(s.window_colours.title_foreground, 15);
  EXPECT_EQ(s.dialog_text_colours.foreground, 16);
  EXPECT_EQ(s.notice_colours.background, 19);
  EXPECT_EQ(s.dialog_frame_colours.foreground, 20);
  EXPECT_EQ(s.dialog_frame_colours.background, 21);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(LoadSettings, PathsGetTheirBackslashEvenAtFullWidth) {
  std::vector<uint8_t> r = sample_record();
  const std::string full(30, 'P');
  put(r, off::first_path, full);             // no terminator in the file
  write_file("QORPARMS.IDX", r);
  load_settings();
  EXPECT_EQ(std::string(settings.market_data_path), full + "\\");
  EXPECT_STREQ(settings.option_data_path, "C:\\QOR\\OPT\\");  // not run on from the full one
}

// An empty or damaged path item is the package directory (an empty
// prefix), never "\", the root of the whole file system; paths a user
// typed, absolute ones too, stay as typed.
TEST_F(LoadSettings, EmptyOrDamagedPathItemsAreThePackageDirectory) {
  const struct {
    const char* what;
    std::string item;  // 30 bytes are written, NUL-padded
    const char* path;
  } cases[] = {
      {"all NUL", "", ""},
      {"NUL first, bytes after", std::string("\0TICKERS\\", 9), ""},
      {"control byte", "TICK\x01" "ERS\\", ""},
      {"damaged absolute path", "\\\xE8\x9A\x7F", ""},
      {"byte above 126", "TICKERS\xFF", ""},
      {"absolute path typed", "\\QOR\\TICKERS", "\\QOR\\TICKERS\\"},
      {"drive and path typed", "D:\\DATA\\", "D:\\DATA\\"},
      {"parent directory typed", "..\\SHARED", "..\\SHARED\\"},
      {"root typed", "\\", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings = Settings{};
    std::vector<uint8_t> r = sample_record();
    std::memset(r.data() + off::first_path + 30, 0, 30);
    put(r, off::first_path + 30, c.item.substr(0, 30));
    write_file("QORPARMS.IDX", r);
    EXPECT_EQ(load_settings(), 0);
    EXPECT_STREQ(settings.ticker_data_path, c.path);
    EXPECT_STREQ(settings.market_data_path, "MARKET\\");
    EXPECT_STREQ(settings.option_data_path, "C:\\QOR\\OPT\\");
  }
}

TEST_F(LoadSettings, ParameterFileStateTellsARecordFromNone) {
  EXPECT_EQ(parameter_file_state(), ParameterFileState::missing);
  std::vector<uint8_t> one_byte_set(512, 0);
  one_byte_set[300] = 1;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    ParameterFileState state;
  } cases[] = {
      {"no byte", {}, ParameterFileState::empty},
      {"a block of zero bytes", std::vector<uint8_t>(512, 0), ParameterFileState::empty},
      {"zero bytes, short", std::vector<uint8_t>(100, 0), ParameterFileState::empty},
      {"a record", sample_record(), ParameterFileState::record},
      {"one byte set", one_byte_set, ParameterFileState::record},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("QORPARMS.IDX", c.bytes);
    EXPECT_EQ(parameter_file_state(), c.state);
    EXPECT_EQ(read_file("QORPARMS.IDX"), c.bytes);  // looked at, not changed
  }
  EXPECT_TRUE(testing::screens_at_key_waits().empty());
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(LoadSettings, NulOrderLetterEndsDateOrder) {
  std::vector<uint8_t> r = sample_record();
  r[off::date_order + 1] = 0;
  write_file("QORPARMS.IDX", r);
  load_settings();
  EXPECT_STREQ(settings.date_order, "D");
}

TEST_F(LoadSettings, OnlyYesTurnsThePrinterCheckOn) {
  const struct {
    uint8_t item;
    int16_t check;
  } cases[] = {{'Y', 1}, {'y', 1}, {'N', 0}, {'n', 0}, {0, 0}, {'X', 0}};
  for (const auto& c : cases) {
    settings = Settings{};
    std::vector<uint8_t> r = sample_record();
    r[off::printer_check] = c.item;
    write_file("QORPARMS.IDX", r);
    load_settings();
    EXPECT_EQ(settings.printer_check, c.check) << int{c.item};
  }
}

TEST_F(LoadSettings, MissingFileShowsTheBoxAndKeepsSettings) {
  host::push_char(' ');
  settings.current_date = 77;
  EXPECT_NE(load_settings(), 0);
  EXPECT_EQ(settings.current_date, 77);
  ASSERT_EQ(testing::screens_at_key_waits().size(), 1u);
  EXPECT_NE(testing::screens_at_key_waits()[0].find("QORPARMS.IDX"), std::string::npos);
}

TEST_F(LoadSettings, EmptyFileLoadsNothing) {
  write_file("QORPARMS.IDX", {});
  settings.current_date = 77;
  EXPECT_EQ(load_settings(), 0);
  EXPECT_EQ(settings.current_date, 77);
  EXPECT_STREQ(settings.market_data_path, "");
}

TEST_F(LoadSettings, ShortFileReadsAsZeroPadded) {
  std::vector<uint8_t> r = sample_record();
  r.resize(40);  // the date, the mode, the market path and part of the ticker path
  write_file("QORPARMS.IDX", r);
  EXPECT_EQ(load_settings(), 0);
  EXPECT_EQ(settings.current_date, 3100);
  EXPECT_STREQ(settings.market_data_path, "MARKET\\");
  EXPECT_STREQ(settings.ticker_data_path, "TICKE\\");
  EXPECT_STREQ(settings.option_data_path, "");
  EXPECT_STREQ(settings.date_order, "");
  EXPECT_EQ(settings.dialog_frame_colours.background, 0);
}

TEST_F(LoadSettings, RandomFilesLoadWithinBounds) {
  std::mt19937 random(5);
  for (int round = 0; round < 50; ++round) {
    std::vector<uint8_t> r(static_cast<size_t>(random() % 700));
    for (auto& b : r) b = static_cast<uint8_t>(random());
    write_file("QORPARMS.IDX", r);
    load_settings();
    for (const char* path : {settings.market_data_path, settings.report_files_path})
      EXPECT_LE(strnlen(path, sizeof settings.market_data_path), 31u);
    EXPECT_LE(strnlen(settings.date_order, sizeof settings.date_order), 4u);
    EXPECT_LE(strnlen(settings.printer_type, sizeof settings.printer_type), 3u);
  }
}

TEST(ParameterForm, ItemBuffersFitWhatTheLoaderCopies) {
  EXPECT_EQ(parameter_item_buffer_size(0), 31);
  EXPECT_EQ(parameter_item_buffer_size(5), 31);
  EXPECT_EQ(parameter_item_buffer_size(6), 2);
  EXPECT_EQ(parameter_item_buffer_size(10), 4);
  EXPECT_EQ(parameter_item_buffer_size(14), 2);
  EXPECT_STREQ(kParameterForm[12].allowed_codes, "YNyn");
  EXPECT_EQ(kParameterForm[14].down_link, 14);
}

class LatestTradingDay : public testing::FrameTest {
 protected:
  DayNumber on(uint16_t year, uint8_t month, uint8_t day) {
    host::set_clock(host::DateTime{year, month, day, 0, 12, 0, 0, 0});
    return latest_trading_day();
  }
};

TEST_F(LatestTradingDay, StepsBackOverWeekendsAndHolidays) {
  std::strcpy(settings.date_order, "DMY.");
  // 1993-07-02 was a Friday: day 4932.
  const struct {
    const char* what;
    uint8_t month, day;
    DayNumber expected;
  } cases[] = {
      {"Friday", 7, 2, 4932},
      {"Saturday", 7, 3, 4932},
      {"Sunday", 7, 4, 4932},
      {"Monday holiday (Independence Day observed)", 7, 5, 4932},
      {"Tuesday", 7, 6, 4936},
      {"Labor Day Monday", 9, 6, 4932 + 63},
  };
  for (const auto& c : cases) EXPECT_EQ(on(1993, c.month, c.day), c.expected) << c.what;
  EXPECT_STREQ(settings.date_order, "DMY.");
}

// The clock's day count goes on past 32767 in 16 bits: Tuesday 2069-09-17
// is day -32768, which the weekday test takes for a Sunday, and the day
// before it is 32767, Monday 2069-09-16.
TEST_F(LatestTradingDay, StepsBackOverTheEndOfTheDayCount) {
  std::strcpy(settings.date_order, "MDY/");
  EXPECT_EQ(on(2069, 9, 16), 32767);
  EXPECT_EQ(on(2069, 9, 17), 32767);
  EXPECT_EQ(on(2069, 9, 18), -32767);
}

}  // namespace
}  // namespace vrn
