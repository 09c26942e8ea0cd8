// CSV records and exact price texts: the two places where a value could be
// changed on its way out of the package or back in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_io/csv.h"
#include "data_io/price_image.h"

namespace vrn::data_io {
namespace {

TEST(Csv, FieldsRoundTripThroughQuotingAndEverySeparator) {
  const std::vector<std::string> fields = {"S&P 500", "a,b", "say \"hi\"", "", " padded ", "two\r\nlines", "x;y"};
  const std::string line = csv_line(fields);
  EXPECT_EQ(line, "S&P 500,\"a,b\",\"say \"\"hi\"\"\",,\" padded \",\"two\r\nlines\",\"x;y\"\r\n");
  const std::string text = line + "\r\n\nlast,1";
  CsvReader reader(text, ',');
  std::vector<std::string> got;
  int line_number = 0;
  bool open_quote = false;
  ASSERT_TRUE(reader.next(&got, &line_number, &open_quote));
  EXPECT_EQ(got, fields);
  EXPECT_EQ(line_number, 1);
  ASSERT_TRUE(reader.next(&got, &line_number, &open_quote));
  EXPECT_EQ(got, (std::vector<std::string>{"last", "1"}));
  EXPECT_EQ(line_number, 5);  // the quoted line end counts, blank lines are skipped
  EXPECT_FALSE(reader.next(&got, &line_number, &open_quote));

  CsvReader open("a,\"never closed\nb", ',');
  ASSERT_TRUE(open.next(&got, &line_number, &open_quote));
  EXPECT_TRUE(open_quote);

  EXPECT_EQ(detect_separator("Date;Open;High;\"a,b\""), ';');
  EXPECT_EQ(detect_separator("Date\tOpen\tHigh"), '\t');
  EXPECT_EQ(detect_separator("Date,Open"), ',');
  EXPECT_EQ(first_line("\xEF\xBB\xBF" "Date,Open\r\n1,2"), "Date,Open");
}

TEST(PriceText, ExactDecimalsOfEachStorageTypeAndTheirRefusals) {
  struct Case {
    double value;
    char type;
    const char* text;
  } out[] = {{12 + 5.0 / 32, 'F', "12.15625"}, {12.5, 'F', "12.5"},   {7, 'F', "7"},
             {12.07, 'D', "12.07"},            {0.1, 'D', "0.10"},    {1.4927, '4', "1.4927"},
             {65535.9999, '4', "65535.9999"},  {4294967295.0, 'I', "4294967295"}, {99, 'X', "99"}};
  for (const Case& c : out) {
    EXPECT_EQ(price_text(c.value, c.type), c.text) << c.text;
    double back = -1;
    ASSERT_TRUE(parse_price(c.text, c.type, &back)) << c.text;
    EXPECT_EQ(price_text(back, c.type), c.text);
  }
  struct Refused {
    const char* text;
    char type;
  } refused[] = {{"12.1", 'F'},   {"12.123", 'D'}, {"1.23456", '4'}, {"1.5", 'I'}, {"65536", 'D'},
                 {"4294967296", 'I'}, {"-1", 'D'}, {"1e3", 'D'},     {"", 'D'},    {"12.3.4", 'D'}, {"abc", 'D'}};
  for (const Refused& r : refused) {
    double v = 0;
    EXPECT_FALSE(parse_price(r.text, r.type, &v)) << r.text << " as " << r.type;
  }
  double v = 0;
  EXPECT_TRUE(parse_price(" 12.500 ", 'D', &v));  // trailing zeros are no extra precision
  EXPECT_EQ(price_text(v, 'D'), "12.50");
}

}  // namespace
}  // namespace vrn::data_io
