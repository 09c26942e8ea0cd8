// Byte-field access: the stored bytes of each operation and what reading
// them back gives, including the quirks of the signed word rules.
#include "vrnlib/base/byte_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vrn {
namespace {

struct WordCase {
  int32_t value;
  uint8_t low, high;
  int16_t as_word;    // get_word of the stored bytes
  int16_t as_biased;  // get_word_biased of the stored bytes
};

// put_word truncates remainder and quotient toward zero, so a negative
// value is stored with a bias that get_word_biased takes off again; small
// negatives lose their sign (a date word of day -3 reads back as 253).
constexpr WordCase kWordCases[] = {
    {300, 0x2C, 0x01, 300, 300},
    {0, 0x00, 0x00, 0, 0},
    {32767, 0xFF, 0x7F, 32767, 32767},
    {-300, 0xD4, 0xFF, -44, -300},
    {-3, 0xFD, 0x00, 253, 253},
    {-256, 0x00, 0xFF, -256, -512},      // remainder 0: no bias to take off
    {-32600, 0xA8, 0x81, -32344, -32600},
    {-32768, 0x00, 0x80, -32768, 32512},  // biased result wraps to 16 bits
};

TEST(ByteFields, PutWordStoresTruncatedRemainderAndQuotient) {
  for (const WordCase& c : kWordCases) {
    uint8_t b[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    put_word(b, 1, c.value);
    EXPECT_EQ(b[1], c.low) << c.value;
    EXPECT_EQ(b[2], c.high) << c.value;
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[3], 0xEE);
    EXPECT_EQ(get_word(b, 1), c.as_word) << c.value;
    EXPECT_EQ(get_word_biased(b, 1), c.as_biased) << c.value;
  }
}

TEST(ByteFields, PlainWordsAreTwosComplement) {
  uint8_t b[2];
  put_word_le(b, 0, -300);
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(b[1], 0xFE);
  EXPECT_EQ(get_word(b, 0), -300);
  put_word_le(b, 0, 65535 + 2);  // modulo 65536
  EXPECT_EQ(get_uword(b, 0), 1);
  put_word_le(b, 0, 0xFFFF);
  EXPECT_EQ(get_uword(b, 0), 65535);
  EXPECT_EQ(get_word(b, 0), -1);
}

TEST(ByteFields, LongsAreLittleEndian) {
  uint8_t b[4];
  put_long_le(b, 0, 0x12345678);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(b[3], 0x12);
  EXPECT_EQ(get_long(b, 0), 0x12345678);
  for (int32_t v : {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    put_long_le(b, 0, v);
    EXPECT_EQ(get_long(b, 0), v);
  }
}

TEST(ByteFields, HundredthsRoundToNearestAndKeepThreeBytes) {
  struct {
    double x;
    uint8_t b0, b1, b2;
  } const cases[] = {
      {1.25, 125, 0, 0},
      {0.294, 29, 0, 0},
      {0.295, 30, 0, 0},              // the 0.005 rounds half up
      {1234.56, 0x40, 0xE2, 0x01},    // 123456
      {167772.15, 0xFF, 0xFF, 0xFF},  // largest three-byte value
      {167772.16, 0, 0, 0},           // 2^24: only the low three bytes stay
      {-1.0, 0x9D, 0xFF, 0xFF},       // -99 truncated toward zero
      {std::nan(""), 0, 0, 0},
      // Beyond 32 bits: defined results, nothing for the sanitizers.
      {1e30, 0, 0, 0},
      {-1e30, 0, 0, 0},
      {21474836.48, 0, 0, 0},  // n = 2^31 wraps to 80000000h
      {std::numeric_limits<double>::infinity(), 0xFF, 0xFF, 0xFF},
      {-std::numeric_limits<double>::infinity(), 0, 0, 0},
  };
  for (const auto& c : cases) {
    uint8_t b[5] = {0xEE, 0, 0, 0, 0xEE};
    put_hundredths3(b, 1, c.x);
    EXPECT_EQ(b[1], c.b0) << c.x;
    EXPECT_EQ(b[2], c.b1) << c.x;
    EXPECT_EQ(b[3], c.b2) << c.x;
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[4], 0xEE);
  }
  uint8_t b[3] = {0x40, 0xE2, 0x01};
  EXPECT_FLOAT_EQ(get_hundredths3(b, 0), 1234.56f);
  put_hundredths3(b, 0, 1.25);
  EXPECT_FLOAT_EQ(get_hundredths3(b, 0), 1.25f);
}

TEST(ByteFields, TextsArePaddedWithNulAndReadUpToNulOrMaximum) {
  uint8_t b[12];
  std::memset(b, 'x', sizeof b);
  put_text(b, 1, "ABC");
  EXPECT_EQ(std::memcmp(b, "xABCx", 5), 0);  // no terminator written

  std::memset(b, 'x', sizeof b);
  put_text_padded(b, 1, "ABC", 8);
  const uint8_t padded[] = {'x', 'A', 'B', 'C', 0, 0, 0, 0, 0, 'x'};
  EXPECT_EQ(std::memcmp(b, padded, sizeof padded), 0);

  // A text longer than the field is cut at the width instead of running
  // into the next field.
  std::memset(b, 'x', sizeof b);
  put_text_padded(b, 1, "ABCDEFGHIJ", 4);
  EXPECT_EQ(std::memcmp(b, "xABCDx", 6), 0);

  char text[9];
  get_text(padded, 1, text, 8);
  EXPECT_STREQ(text, "ABC");
  const uint8_t full[] = {'S', 'Y', 'M', 'B', 'O', 'L'};
  get_text(full, 0, text, 4);
  EXPECT_STREQ(text, "SYMB");  // a full field has no terminator
  get_text(full, 0, text, 0);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace vrn
