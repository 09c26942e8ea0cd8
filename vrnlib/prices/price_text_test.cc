// Packed prices, price text and the reading of typed price text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/headless.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_text.h"

namespace vrn {
namespace {

class PriceTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    settings = Settings{};
    settings.input_colours = {0, 7};
  }
};

std::string text_of(double v, char type) {
  char buffer[kPriceTextSize];
  return price_text(v, type, buffer);
}

TEST_F(PriceTextTest, PriceTextInEachType) {
  struct Case {
    double v;
    char type;
    const char* text;
  };
  const Case cases[] = {
      {12.5, 'F', "12 1/2"},   {0.25, 'F', "1/4"},        {0.0, 'F', ""},
      {12.99, 'F', "13"},      {0.09375, 'F', "3/32"},    {12.3125, 'F', "12 5/16"},
      {12.5, 'D', "12.50"},    {0.05, 'D', "0.05"},       {0.0, 'D', "0.00"},
      {0.999, 'D', "1.00"},    {1.99999, '4', "2.0000"},  {1.2345, '4', "1.2345"},
      {0.0005, '4', "0.0005"}, {12.99, 'I', "12"},        {0.0, 'I', "0"},
      {-2.5, 'D', "-2.50"},    {-0.5, 'F', "-1/2"},       {70000.0, 'D', "65535.00"},
      {5e9, 'I', "4294967295"}, {-4294967295.0, 'I', "4294967295"},  // no room for the sign
      {-429496729.0, 'I', "-429496729"},
      {65535.0, 'X', "65535"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.v, c.type), c.text) << c.v << " as " << c.type;
  }
}

TEST_F(PriceTextTest, PriceTextStaysBoundedForRealsWithoutMeaning) {
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -1e300,
                        std::numeric_limits<double>::denorm_min()};
  for (double v : odd) {
    for (char type : {'F', 'D', '4', 'I', '?'}) {
      EXPECT_LT(text_of(v, type).size(), static_cast<size_t>(kPriceTextSize));
    }
  }
  EXPECT_EQ(text_of(std::numeric_limits<double>::quiet_NaN(), 'D'), "0.00");
}

TEST_F(PriceTextTest, ParsePriceValuesErrorsAndMessages) {
  struct Case {
    const char* text;
    double price;
    int16_t error;
  };
  const Case cases[] = {
      {"12 1/2", 12.5, 0},   {"3/4", 0.75, 0},      {"1,250", 1250, 0},
      {"12.345", 12.345, 0}, {"12 5", 12, 0},       {"", 0, 0},
      {"  7", 7, 0},         {"31/32", 0.96875, 0}, {"9999 1/2", 9999.5, 0},
      {"2/4", 0, 4},         {"1/64", 0, 4},        {"1/1", 0, 4},
      {"33/64", 0, 4},       {"0/2", 0, 4},         {"3/2", 0, 4},
      {"1/", 0, 4},          {"10000 1/2", 0, 2},   {"1.2.3", 0, 1},
      {"1.2.1/4", 0, 1},     {"12a", 0, 1},         {"1 .5", 0, 1},
      {"1.5/2", 0, 1},       {"-3", 0, 1},
  };
  for (const Case& c : cases) {
    host::start_headless();
    int16_t error = -1;
    EXPECT_DOUBLE_EQ(parse_price(c.text, &error), c.price) << '"' << c.text << '"';
    EXPECT_EQ(error, c.error) << '"' << c.text << '"';
    const std::string message = price_error_message(c.error);
    const std::string row = host::screen_row(24);
    if (c.error == 0) {
      EXPECT_EQ(row, std::string(80, ' ')) << c.text;
    } else {
      // Centred on the message line in the input colours.
      const size_t column = row.find(message);
      ASSERT_NE(column, std::string::npos) << c.text;
      EXPECT_NEAR(static_cast<double>(column), (80.0 - message.size()) / 2, 1.0);
      EXPECT_EQ(host::cell_attr(24, static_cast<int>(column)), 0x70);
      EXPECT_EQ(host::cell_attr(24, 0), 0x70);
    }
  }
  EXPECT_STREQ(price_error_message(1), "Invalid character present.");
  EXPECT_STREQ(price_error_message(2), "Integer portion of transaction too large.");
  EXPECT_STREQ(price_error_message(4), "Fraction portion of transaction is an invalid entry.");
}

TEST_F(PriceTextTest, ReadingBackAFractionTextGivesTheValue) {
  for (int n = 0; n < 32 * 40; ++n) {
    const double v = n / 32.0;
    int16_t error = 0;
    EXPECT_DOUBLE_EQ(read_price_text(text_of(v, 'F').c_str(), &error), v);
    EXPECT_EQ(error, 0);
  }
}

TEST_F(PriceTextTest, PackedPricesTheirBytesAndValues) {
  struct Case {
    double v;
    char type;
    int width;
    uint8_t bytes[4];
    double unpacked;
  };
  const Case cases[] = {
      {12.99, 'D', 3, {12, 0, 99}, 12.99},
      {0.999, 'D', 3, {0, 0, 100}, 1.0},
      {12.5, 'F', 3, {12, 0, 16}, 12.5},
      {300.96875, 'F', 3, {0x2C, 1, 31}, 300.96875},
      {1.2345, '4', 4, {1, 0, 0x29, 0x09}, 1.2345},
      {4294967295.0, 'I', 4, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
      {12.99, 'I', 4, {12, 0, 0, 0}, 12.0},
      {65536.5, 'D', 3, {0, 0, 50}, 0.5},  // the whole part is kept in 16 bits
      {258.7, 'X', 2, {2, 1}, 258.0},
  };
  for (const Case& c : cases) {
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    pack_price(buffer, 1, c.v, c.type);
    EXPECT_EQ(price_field_width(c.type), c.width);
    for (int i = 0; i < c.width; ++i) EXPECT_EQ(buffer[1 + i], c.bytes[i]) << c.v << " byte " << i;
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1 + c.width], 0xEE);
    EXPECT_NEAR(unpack_price(buffer, 1, c.type), c.unpacked, 1e-9) << c.v << " as " << c.type;
  }
}

TEST_F(PriceTextTest, PackingRealsWithoutMeaningIsDefined) {
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -1e300, -0.75, 1e19};
  for (double v : odd) {
    for (char type : {'F', 'D', '4', 'I', 'X'}) {
      uint8_t buffer[4] = {};
      pack_price(buffer, 0, v, type);
      EXPECT_TRUE(std::isfinite(unpack_price(buffer, 0, type)));
    }
  }
}

}  // namespace
}  // namespace vrn
