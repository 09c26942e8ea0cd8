// The exchange calendar: the closures written into a new holiday file,
// what does not fit, applying them to a file that is already there without
// touching a user's entries, and the ISO date arithmetic under it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_days;
using std::chrono::year_month_day;

int16_t day_of(int y, unsigned m, unsigned d) {
  return static_cast<int16_t>(
      sys_days{year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}}.time_since_epoch().count() - 3651);
}

std::vector<uint8_t> file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> texts(const std::vector<ExchangeClosure>& closures) {
  std::vector<std::string> out;
  for (const ExchangeClosure& c : closures) out.push_back(closure_text(c));
  return out;
}

class ExchangeCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    reset_holiday_calendar();
    old_dir_ = fs::current_path();
    char pattern[] = "/tmp/vrn-calendar-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    host::dos_close_all();
    reset_holiday_calendar();
    fs::current_path(old_dir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path old_dir_, dir_;
};

struct DayCase {
  int16_t day;
  bool closed;  // in a calendar with the closures
};

TEST_F(ExchangeCalendarTest, NewCalendarClosesTheExtraDaysAndPlainKeepsThemOpen) {
  const DayCase cases[] = {
      {day_of(2024, 1, 15), true},    // Martin Luther King Jr. Day
      {day_of(1998, 1, 19), true},    // its first year
      {day_of(1997, 1, 20), false},   // the year before: open
      {day_of(2022, 6, 20), true},    // Juneteenth on a Sunday, kept on the Monday
      {day_of(2027, 6, 18), true},    // on a Saturday, kept on the Friday
      {day_of(2021, 6, 18), false},   // before 2022: open
      {day_of(2012, 10, 29), true},   // Hurricane Sandy, first day
      {day_of(2001, 9, 11), true},
      {day_of(1980, 11, 4), true},    // presidential election day
      {day_of(1984, 11, 6), false},   // open from 1984 on
      {day_of(1977, 7, 14), true},
      {day_of(2018, 12, 5), true},
      {day_of(2024, 1, 16), false},
  };
  std::vector<ExchangeClosure> unstored;
  ASSERT_TRUE(write_exchange_calendar(false, &unstored));
  EXPECT_EQ(file_bytes("holiday.idx").size(), size_t{100 * kHolidayRecordBytes});
  for (const DayCase& c : cases) {
    EXPECT_EQ(!is_trading_day(c.day), c.closed) << iso_date_text(c.day);
    EXPECT_EQ(is_exchange_closed(c.day), c.closed) << iso_date_text(c.day);
  }
  // Recurring holidays take the slots first; the one-off days after them
  // in date order, as far as two slots go.
  EXPECT_EQ(texts(unstored),
            (std::vector<std::string>{"2001-09-12 Sep 11 attacks", "2001-09-13 Sep 11 attacks",
                                      "2001-09-14 Sep 11 attacks", "2012-10-30 Hurricane Sandy",
                                      "2025-01-09 Carter mourning"}));
  // Not stored, and so a trading day to the modules; still a closure.
  EXPECT_TRUE(is_trading_day(day_of(2012, 10, 30)));
  EXPECT_TRUE(is_exchange_closed(day_of(2012, 10, 30)));
  // The ticker data list steps over the stored closures.
  EXPECT_EQ(next_trading_day(day_of(2012, 10, 26)), day_of(2012, 10, 30));
  EXPECT_EQ(previous_trading_day(day_of(2024, 1, 16)), day_of(2024, 1, 12));

  ASSERT_EQ(load_holiday_year(2024), 1);
  EXPECT_EQ(holiday_table[8], day_of(2024, 1, 15));
  EXPECT_EQ(std::string(holiday_names[8]), "Martin Luther King");
  EXPECT_EQ(holiday_table[9], day_of(2024, 6, 19));
  EXPECT_EQ(std::string(holiday_names[9]), "Juneteenth");

  fs::remove("holiday.idx");
  reset_holiday_calendar();
  ASSERT_TRUE(write_exchange_calendar(true, nullptr));
  for (const DayCase& c : cases) {
    const bool fixed_rule = weekday_or_holiday(c.day) == 7;
    EXPECT_FALSE(fixed_rule) << iso_date_text(c.day);
  }
}

TEST_F(ExchangeCalendarTest, ApplyKeepsAUsersEntriesAndPlainTakesOnlyItsOwnOut) {
  // A package file with the plain 2024 and a day the user entered in slot 9.
  ASSERT_EQ(load_holiday_year(2024), 1);
  holiday_table[9] = day_of(2024, 3, 8);
  std::memset(holiday_names[9], 0, kHolidayNameBytes);
  std::strcpy(holiday_names[9], "Snow day");
  ASSERT_EQ(store_holiday_year(2024), 1);
  reset_holiday_calendar();
  const std::vector<uint8_t> before = file_bytes("holiday.idx");

  CalendarYearChange change;
  ASSERT_TRUE(apply_exchange_year(2024, false, &change));
  EXPECT_TRUE(change.written);
  EXPECT_EQ(texts(change.added), std::vector<std::string>{"2024-01-15 Martin Luther King"});
  EXPECT_EQ(texts(change.unstored), std::vector<std::string>{"2024-06-19 Juneteenth"});
  std::vector<uint8_t> after = file_bytes("holiday.idx");
  ASSERT_EQ(after.size(), before.size());
  size_t record = (2024 - 1970) * kHolidayRecordBytes;
  for (size_t i = 0; i < after.size(); ++i) {
    const bool slot8 = (i >= record + 2 + 8 * 20 && i < record + 2 + 9 * 20) || i == record + 218 || i == record + 219;
    if (!slot8) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_FALSE(is_trading_day(day_of(2024, 1, 15)));
  EXPECT_FALSE(is_trading_day(day_of(2024, 3, 8)));

  // Applied again: nothing to do, nothing written.
  CalendarYearChange again;
  ASSERT_TRUE(apply_exchange_year(2024, false, &again));
  EXPECT_FALSE(again.written);

  CalendarYearChange plain;
  ASSERT_TRUE(apply_exchange_year(2024, true, &plain));
  EXPECT_EQ(texts(plain.removed), std::vector<std::string>{"2024-01-15 Martin Luther King"});
  EXPECT_EQ(file_bytes("holiday.idx"), before);

  // A year the file lacks is written whole.
  CalendarYearChange missing;
  ASSERT_TRUE(apply_exchange_year(2030, false, &missing));
  EXPECT_EQ(missing.added.size(), 2u);
  EXPECT_FALSE(is_trading_day(day_of(2030, 1, 21)));
}

TEST(IsoDateTest, CivilDatesAgreeWithTheStandardCalendar) {
  for (int32_t d = -32768; d <= 32767; d += 97) {
    const sys_days s{std::chrono::days{d + 3651}};
    const year_month_day ymd{s};
    const CivilDate c = civil_date_of_day(d);
    ASSERT_EQ(c.year, static_cast<int>(ymd.year()));
    ASSERT_EQ(c.month, static_cast<int>(static_cast<unsigned>(ymd.month())));
    ASSERT_EQ(c.day, static_cast<int>(static_cast<unsigned>(ymd.day())));
    int32_t back = 0;
    ASSERT_TRUE(day_of_civil_date(c.year, c.month, c.day, &back));
    ASSERT_EQ(back, d);
  }
  EXPECT_EQ(iso_date_text(1), "1980-01-01");
  struct {
    const char* text;
    int32_t day;  // 0: refused
  } cases[] = {{"2024-02-29", day_of(2024, 2, 29)}, {"20240229", day_of(2024, 2, 29)}, {"2023-02-29", 0},
               {"2024-13-01", 0},  {"2024-1-01", 0},  {"2024/01/01", 0}, {"2024-01-0x", 0}, {"", 0}};
  for (const auto& c : cases) {
    int32_t day = 0;
    EXPECT_EQ(parse_iso_date(c.text, std::strlen(c.text), &day), c.day != 0) << c.text;
    if (c.day != 0) {
      EXPECT_EQ(day, c.day) << c.text;
    }
  }
}

}  // namespace
}  // namespace vrn
