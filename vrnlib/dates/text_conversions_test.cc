// Two-decimal text and the trimming of code-letter fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "vrnlib/dates/dates.h"

namespace vrn {
namespace {

TEST(TwoDecimalText, RoundsHalfUpWithTheSignDecidedFirst) {
  struct Case {
    double x;
    const char* expected;
  };
  const Case cases[] = {
      {2.999, "3.00"}, {2.5, "2.50"},   {0.07, "0.07"},     {0, "0.00"},          {-1.234, "-1.23"},
      {-0.001, "-0.00"}, {0.995, "1.00"}, {12345.678, "12345.68"}, {-99.996, "-100.00"}, {1.05, "1.05"},
  };
  for (const Case& c : cases) EXPECT_STREQ(two_decimal_text(c.x), c.expected) << c.x;
}

TEST(TwoDecimalText, ValuesBeyondThirtyTwoBitsStayDefined) {
  EXPECT_STREQ(two_decimal_text(2147483646.5), "2147483646.50");
  EXPECT_STREQ(two_decimal_text(1e300), "2147483647.00");
  EXPECT_STREQ(two_decimal_text(-std::numeric_limits<double>::infinity()), "-2147483647.00");
  EXPECT_STREQ(two_decimal_text(std::nan("")), "0.00");
}

TEST(CutAtNonCapital, KeepsTheLeadingCapitals) {
  const char* cases[][2] = {{"Y", "Y"}, {"N ", "N"}, {"y", ""}, {"AB1C", "AB"}, {"", ""}};
  for (auto& c : cases) {
    char text[8];
    std::strcpy(text, c[0]);
    cut_at_non_capital(text);
    EXPECT_STREQ(text, c[1]) << c[0];
  }
}

}  // namespace
}  // namespace vrn
