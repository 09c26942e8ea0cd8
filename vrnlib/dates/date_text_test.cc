// Day numbers and date text: every day number in every date order against
// the standard library's proleptic Gregorian calendar, the documented
// examples, today's date as text and the date picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/headless.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"

namespace vrn {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// 1980-01-01, day 1, is 3652 days after 1970-01-01.
constexpr int kSysDaysOfDayZero = 3651;

int32_t reference_day_number(int y, unsigned m, unsigned d) {
  sys_days s{year_month_day{year{y}, month{m}, day{d}}};
  return s.time_since_epoch().count() - kSysDaysOfDayZero;
}

year_month_day reference_date(int32_t n) { return year_month_day{sys_days{std::chrono::days{n + kSysDaysOfDayZero}}}; }

void set_order(const char* order) { std::snprintf(settings.date_order, sizeof settings.date_order, "%s", order); }

class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    set_order("MDY/");
  }
  void TearDown() override { set_order(""); }
};

// Builds the text of three numbers in the order's field sequence.
std::string text_in_order(const char* letters, char delimiter, int d, int m, int y, const char* format) {
  char out[64];
  int fields[3];
  for (int k = 0; k < 3; ++k) fields[k] = letters[k] == 'D' ? d : letters[k] == 'M' ? m : y;
  std::snprintf(out, sizeof out, format, fields[0], delimiter, fields[1], delimiter, fields[2]);
  return out;
}

TEST_F(DateTextTest, EveryDayNumberInEveryOrderMatchesTheCalendar) {
  static constexpr const char* kOrders[] = {"MDY", "DMY", "YMD", "YDM", "MYD", "DYM"};
  static constexpr char kDelimiters[] = {'/', '.'};
  for (const char* letters : kOrders) {
    for (char delimiter : kDelimiters) {
      char order[5] = {letters[0], letters[1], letters[2], delimiter, '\0'};
      set_order(order);
      int failures = 0;
      for (int32_t n = -32768; n <= 32767 && failures < 5; ++n) {
        year_month_day ymd = reference_date(n);
        int y = static_cast<int>(ymd.year());
        int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        int d = static_cast<int>(static_cast<unsigned>(ymd.day()));

        std::string expected = text_in_order(letters, delimiter, d, m, y % 100, "%02d%c%02d%c%02d");
        std::string shown = format_date(static_cast<DayNumber>(n));
        // Through the two-digit year the window decides the century.
        int windowed = y % 100 < 70 ? 2000 + y % 100 : 1900 + y % 100;
        int32_t back = parse_date(shown.c_str());
        // A four-digit year from 1900 on names the day exactly (below 1900
        // the year still gets 1900 added).
        std::string full = text_in_order(letters, '-', d, m, y, "%d%c%d%c%d");
        int32_t exact = parse_date(full.c_str());

        int32_t exact_expected = y >= 1900 ? n : reference_day_number(y + 1900, m, d);
        bool ok = shown == expected && back == reference_day_number(windowed, m, d) && exact == exact_expected;
        if (y >= 1970) ok = ok && back == n;
        if (!ok) {
          ++failures;
          ADD_FAILURE() << order << " day " << n << ": shown " << shown << " expected " << expected << ", read back "
                        << back << ", four-digit " << full << " read " << exact;
        }
      }
    }
  }
}

struct ParseCase {
  const char* order;
  const char* text;
  int32_t expected;
};

TEST_F(DateTextTest, ParsesTheDocumentedExamplesWithTheCenturyWindow) {
  const ParseCase cases[] = {
      {"MDY/", "1/5/93", 4754},
      {"DMY.", "1.5.93", 4870},
      {"MDY/", "12-31-1999", 7305},
      {"MDY/", "1/1/1905", -27392},
      {"MDY/", "1/1/05", 9133},
      {"MDY/", "12/18/26", reference_day_number(2026, 12, 18)},
      {"MDY/", "12/31/69", reference_day_number(2069, 12, 31)},  // beyond 16 bits, computed in 32
      {"MDY/", "1/1/70", reference_day_number(1970, 1, 1)},
      {"MDY/", "12/31/99", 7305},
      {"MDY/", "1/1/100", reference_day_number(2000, 1, 1)},  // 100 to 1899 get 1900
      {"MDY/", "12", reference_day_number(2000, 11, 30)},     // month 12, day 0, year 2000
      {"MDY/", "", reference_day_number(1999, 11, 30)},       // month 0, day 0, year 2000
      {"MDY/", "1/0/93", reference_day_number(1992, 12, 31)}, // day 0: last day of the month before
      {"MDY/", "13/1/93", reference_day_number(1994, 1, 1)},  // month 13: January of the next year
      {"MDY/", "1 5 93", 4754},                               // any separator serves
      {"YMD.", "80.01.01", 1},
      {"MDY/", "1//", reference_day_number(1999, 12, 31)},    // only the separators: fields stay 0
  };
  for (const ParseCase& c : cases) {
    set_order(c.order);
    EXPECT_EQ(parse_date(c.text), c.expected) << c.order << " " << c.text;
  }
}

TEST_F(DateTextTest, LongDigitRunsAndStrayBytesStayDefined) {
  // Values wrap in 32 bits; the point is that nothing undefined happens
  // (the sanitizer build aborts on overflow) and the reader stops at NUL.
  const char* texts[] = {"99999999999999999999999/4294967295/2147483648", "\xff\x80/\x01", "2147483647/2147483647/2147483647",
                         "0000000000000000000000000001/1/80"};
  for (const char* t : texts) (void)parse_date(t);
  EXPECT_EQ(parse_date("0000000000000000000000000001/1/80"), 1);
}

TEST_F(DateTextTest, FormatsTheDocumentedExamples) {
  EXPECT_STREQ(format_date(1), "01/01/80");
  EXPECT_STREQ(format_date(0), "12/31/79");
  EXPECT_STREQ(format_date(7305), "12/31/99");
  EXPECT_STREQ(format_date(4754), "01/05/93");
  set_order("DMY.");
  EXPECT_STREQ(format_date(4754), "05.01.93");
  set_order("YMD.");
  EXPECT_STREQ(format_date(1), "80.01.01");
}

struct TodayCase {
  const char* order;
  host::DateTime clock;
  const char* expected;
};

TEST_F(DateTextTest, TodayFollowsTheOrderAndLeavesTheSettingsAlone) {
  const TodayCase cases[] = {
      {"MDY/", {1993, 1, 5}, "01/05/93"},
      {"MDY.", {1993, 1, 5}, "01.05.93"},
      {"DMY.", {1993, 1, 5}, "05.01.93"},
      {"YMD/", {2005, 3, 7}, "05/03/07"},
      {"DMY/", {2069, 12, 31}, "31/12/69"},  // past the last 16-bit day number
      {"MDY/", {2072, 2, 29}, "02/29/72"},   // read back as 1972, still the same digits
  };
  for (const TodayCase& c : cases) {
    set_order(c.order);
    host::set_clock(c.clock);
    char buffer[9];
    EXPECT_EQ(today_date_text(buffer), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.order;
    EXPECT_STREQ(settings.date_order, c.order);
  }
}

TEST_F(DateTextTest, PictureFollowsTheOrder) {
  const char* cases[][2] = {{"MDY/", "MM/DD/YY"}, {"DMY.", "DD.MM.YY"}, {"YMD/", "YY/MM/DD"}};
  for (auto& c : cases) {
    set_order(c[0]);
    char buffer[9];
    EXPECT_STREQ(date_picture(buffer), c[1]);
  }
}

TEST_F(DateTextTest, WeekdayOfEveryDayNumber) {
  for (int32_t n = -32768; n <= 32767; ++n) {
    std::chrono::weekday w{sys_days{std::chrono::days{n + kSysDaysOfDayZero}}};
    ASSERT_EQ(weekday_of_day(n), static_cast<int>(w.iso_encoding()) - 1) << n;
  }
}

}  // namespace
}  // namespace vrn
