// Value texts of numeric fields: reading, bounds and the display forms.
#include "vrnlib/forms/number_forms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/headless.h"

namespace vrn {
namespace {

// Checks the number texts against literal expected results, with the headless host started before
// each test. The bounds and grouping tests run tables of cases, copying each text into a fresh
// zeroed buffer because the functions rewrite it in place. Where a function both returns a result
// and changes a text, the two are checked side by side.
class NumberForms : public ::testing::Test {
 protected:
  void SetUp() override { host::start_headless(); }
};

TEST_F(NumberForms, ReadDecimalStopsAtTheFirstOtherCharacter) {
  EXPECT_DOUBLE_EQ(read_decimal("  -12.5x7"), -12.5);
  EXPECT_DOUBLE_EQ(read_decimal("+3"), 3.0);
  EXPECT_DOUBLE_EQ(read_decimal(".25"), 0.25);
  // Exponents are not read: the "e" ends the number at 1.
  EXPECT_DOUBLE_EQ(read_decimal("1e5"), 1.0);
  EXPECT_DOUBLE_EQ(read_decimal(""), 0.0);
  // A sign without digits gives negative zero, which compares equal to 0.0.
  EXPECT_DOUBLE_EQ(read_decimal("-"), 0.0);
}

// An empty string in the first two columns means that side has no bound.
TEST_F(NumberForms, BoundsReplaceTheValue) {
  const struct {
    const char* maximum;
    const char* minimum;
    const char* value;
    const char* text;
    double number;
  } cases[] = {
      {"32767", "0", "40000", "32767", 32767.0},
      {"99", "1", "150", "99", 99.0},
      {"99", "1", "0", "1", 1.0},
      {"99", "1", "42", "42", 42.0},
      {"", "", "123456", "123456", 123456.0},
      {"999999.99", "", "1234567", "999999.99", 999999.99},
      {"", "-5", "-7.5", "-5", -5.0},
  };
  for (const auto& c : cases) {
    char value[16] = {};
    std::strcpy(value, c.value);
    EXPECT_DOUBLE_EQ(apply_bounds(c.maximum, c.minimum, value, sizeof value), c.number) << c.value;
    EXPECT_STREQ(value, c.text) << c.value;
  }
  // A bound longer than the value's buffer is cut to it.
  char small[5] = "9999";
  // Five bytes hold four characters and the terminator, so "100000" is stored as "1000", and the
  // returned number follows the stored text, not the full bound.
  EXPECT_DOUBLE_EQ(apply_bounds("", "100000", small, sizeof small), 1000.0);
  EXPECT_STREQ(small, "1000");
}

// The length counts the terminator, so 10 means nine visible cells, and shorter results are
// expected with their leading blanks.
TEST_F(NumberForms, ThousandsSeparators) {
  const struct {
    const char* text;
    uint16_t length;
    const char* shown;
  } cases[] = {
      {"1234567", 10, "1,234,567"},
      {"-1234", 10, "   -1,234"},
      {"007", 10, "        7"},
      {"0", 10, "        0"},
      {"0.00", 10, "     0.00"},
      {"-0", 6, "   -0"},
      {"1234.56", 10, " 1,234.56"},
      {"0.5", 10, "       .5"},
      {"999", 4, "999"},
      {"1234567", 8, "234,567"},    // digits that do not fit are lost from the left
      {"-123456", 8, "123,456"},    // and the sign before them
      {"", 4, "   "},
  };
  for (const auto& c : cases) {
    char text[32] = {};
    std::strcpy(text, c.text);
    group_thousands(text, c.length);
    EXPECT_STREQ(text, c.shown) << c.text;
  }
}

// The display starts uninitialised, so these cases also show that every cell and the terminator
// are written.
TEST_F(NumberForms, RightAlignment) {
  char display[16];
  EXPECT_EQ(right_align(display, "42", 5), 0);
  EXPECT_STREQ(display, "   42");
  EXPECT_EQ(right_align(display, "42  ", 5), 0);
  EXPECT_STREQ(display, "   42");
  EXPECT_EQ(right_align(display, "1234567", 5), 1);
  EXPECT_STREQ(display, "34567");
  EXPECT_EQ(right_align(display, "", 3), 0);
  EXPECT_STREQ(display, "   ");
  // In place, as the field editor uses it.
  char own[8] = "77";
  // Value and display share one buffer here: "77" must reach cells 5 and 6 before blanks fill
  // cells 0 to 4, or the digits would be wiped first.
  EXPECT_EQ(right_align(own, own, 7), 0);
  EXPECT_STREQ(own, "     77");
}

}  // namespace
}  // namespace vrn
