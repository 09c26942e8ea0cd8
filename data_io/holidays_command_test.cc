// vrn holidays YEAR in a package: what the table holds, and why a closure
// of the exchange is not in it.
#include <gtest/gtest.h>

#include <string>

#include "data_io/data_io_test_support.h"
#include "data_io/holidays_command.h"

namespace vrn::data_io {
namespace {

class HolidaysCommandTest : public DataIoTest {};

bool has_line(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

TEST_F(HolidaysCommandTest, AClosureLeftOutSaysWhetherASlotWasFree) {
  make_package("pkg", false);
  // 2001: Martin Luther King Jr. Day and 09-11 take the two slots; the
  // three days after found none.
  const std::string full = holiday_year_text(2001, false, true);
  EXPECT_NE(full.find("as holiday.idx holds it"), std::string::npos) << full;
  EXPECT_TRUE(has_line(full, "  not in the table (no free slot; a trading day to the modules): 2001-09-12 "
                             "Sep 11 attacks"))
      << full;
  EXPECT_EQ(full.find("a free slot is empty"), std::string::npos) << full;
  // 2024 holds its one closure.
  EXPECT_EQ(holiday_year_text(2024, false, true).find("not in the table"), std::string::npos);

  // A package kept to the fixed rules has both slots of 2024 empty.
  make_package("plain", false, true);
  const std::string plain = holiday_year_text(2024, false, true);
  EXPECT_TRUE(has_line(plain, "  not in the table (a free slot is empty: vrn holidays --apply puts it there; "
                              "until then a trading day to the modules): 2024-01-15 Martin Luther King"))
      << plain;
  EXPECT_EQ(plain.find("no free slot"), std::string::npos) << plain;
  // Asked for the fixed rules, nothing is said to be missing.
  EXPECT_EQ(holiday_year_text(2024, true, true).find("not in the table"), std::string::npos);
}

}  // namespace
}  // namespace vrn::data_io
