// Clock texts in their fixed styles, from the headless clock.
#include <gtest/gtest.h>

#include "host/headless.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"

namespace vrn {
namespace {

class ClockTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    host::set_clock_step(0);
  }
};

TEST_F(ClockTextTest, TimeStyles) {
  char buffer[9];
  host::set_clock({1993, 7, 2, 5, 9, 5, 3, 0});
  EXPECT_EQ(clock_time_text(buffer, 9), 0);
  EXPECT_STREQ(buffer, "09:05:03");
  host::set_clock({1993, 7, 2, 5, 13, 7, 9, 4});
  EXPECT_EQ(clock_time_text(buffer, 5), 0);
  EXPECT_STREQ(buffer, "13070904");
  EXPECT_EQ(clock_time_text(buffer, 3), 0);
  EXPECT_STREQ(buffer, "130709");
  EXPECT_EQ(clock_time_text(buffer, 4), -1);
}

TEST_F(ClockTextTest, HourOutOfRangeIsRefused) {
  char buffer[9] = "unset";
  host::set_clock({1993, 7, 2, 5, 24, 0, 0, 0});
  EXPECT_EQ(clock_time_text(buffer, 9), -2);
}

TEST_F(ClockTextTest, DateStyleIgnoresTheDateOrder) {
  char buffer[9];
  settings.date_order[0] = 'D', settings.date_order[1] = 'M', settings.date_order[2] = 'Y', settings.date_order[3] = '.';
  host::set_clock({1993, 7, 4});
  EXPECT_EQ(clock_date_text(buffer, 3), 0);
  EXPECT_STREQ(buffer, "07/04/93");
  host::set_clock({2005, 1, 2});
  EXPECT_EQ(clock_date_text(buffer, 3), 0);
  EXPECT_STREQ(buffer, "01/02/05");
  EXPECT_EQ(clock_date_text(buffer, 9), -1);
  settings = Settings{};
}

}  // namespace
}  // namespace vrn
