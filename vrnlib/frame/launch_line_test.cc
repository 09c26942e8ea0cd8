// The launch line: scramble order and round trip, decoding of damaged and
// unusual lines, the argument vector.
#include "vrnlib/frame/launch_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/headless.h"

namespace vrn {
namespace {

// Hexadecimal of the bytes, in the case asked for.
std::string hex_of(const std::string& bytes, bool upper = false) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The body as the shell sends it: scrambled text, space, key.
std::string body_of(const std::string& text, const char* key) {
  char buffer[128] = {};
  std::memcpy(buffer, text.data(), text.size());
  EXPECT_EQ(scramble_launch_text(kScrambleSubtract, buffer, key, static_cast<int16_t>(text.size())), 0);
  return std::string(buffer, text.size()) + " " + key;
}

TEST(ScrambleLaunchText, ShiftsByKeyCharactersAdvancingEveryKeyLength) {
  // Key digit values 1 3 5 7 9: shifts d0 d1 d2 d3 d4 d1 d2 d3 d4 d0 d2 d3.
  char text[] = "AAAAAAAAAAAA";
  ASSERT_EQ(scramble_launch_text(kScrambleAdd, text, "13579", 12), 0);
  EXPECT_STREQ(text, "BDFHJDFHJBFH");
}

TEST(ScrambleLaunchText, RoundTripsAndWrapsModulo256) {
  const struct {
    std::string text;
    const char* key;
  } cases[] = {
      {"528 134501", "98765"},
      {std::string("\x01\x02\x03 \xff\xfe", 6), "99999"},  // below 0 and above 255
      {"x", "5"},
      {std::string(125, 'z'), "~~~~~"},  // key characters far above '9'
  };
  for (const auto& c : cases) {
    char text[128] = {};
    std::memcpy(text, c.text.data(), c.text.size());
    const auto length = static_cast<int16_t>(c.text.size());
    ASSERT_EQ(scramble_launch_text(kScrambleSubtract, text, c.key, length), 0);
    ASSERT_EQ(scramble_launch_text(kScrambleAdd, text, c.key, length), 0);
    EXPECT_EQ(std::string(text, c.text.size()), c.text);
    EXPECT_EQ(text[length], '\0');
  }
}

TEST(ScrambleLaunchText, RefusesEmptyKeyAndOverlongText) {
  char text[130] = "abc";
  EXPECT_EQ(scramble_launch_text(kScrambleAdd, text, "", 3), -1);
  EXPECT_EQ(scramble_launch_text(kScrambleAdd, text, "12345", 126), -1);
  EXPECT_EQ(scramble_launch_text(kScrambleAdd, text, "12345", -1), -1);
  EXPECT_STREQ(text, "abc");
}

TEST(DecodeLaunchTail, DecodesTheLinesTheShellSends) {
  const std::string body = hex_of(body_of("528 134501", "40217"));
  const struct {
    const char* what;
    std::string tail;
    bool valid;
    const char* line;
    const char* key;
  } cases[] = {
      {"plain", "T " + body, true, "T 528 134501", "40217"},
      {"leading spaces", "    T " + body, true, "T 528 134501", "40217"},
      {"upper-case hex", "T " + hex_of(body_of("528 134501", "40217"), true), true,
       "T 528 134501", "40217"},
      {"odd digit dropped", "T " + body + "7", true, "T 528 134501", "40217"},
      {"no run request letter", "X " + body, true, "X 528 134501", "40217"},
      {"empty text", "T " + hex_of(" 12345"), true, "T ", "12345"},
      {"empty", "", false, "", ""},
      {"letter only", "T", false, "", ""},
      {"body too short for a key", "T " + hex_of(" 1234"), false, "", ""},
      {"no space in line", "TX" + hex_of("52812345"), false, "", ""},
      {"NUL ends the body", "T " + hex_of(std::string("5\0 12345", 8)), false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedLaunchLine d = decode_launch_tail(c.tail);
    EXPECT_EQ(d.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_STREQ(d.line, c.line);
    EXPECT_STREQ(d.key, c.key);
  }
}

TEST(DecodeLaunchTail, ReadsAtMostTheDosTail) {
  // 127 characters carry 62 body bytes: a 56-byte text, a space and the key.
  const DecodedLaunchLine d = decode_launch_tail("T " + std::string(400, '4'));
  ASSERT_TRUE(d.valid);
  EXPECT_EQ(std::strlen(d.line), 2u + 56u);
  EXPECT_STREQ(d.key, "DDDDD");
}

TEST(CommandTail, JoinsArgumentsWithSingleSpaces) {
  const char* split[] = {"VRNMOD1", "T", "3532"};
  const char* whole[] = {"VRNMOD1", "T 3532"};
  EXPECT_EQ(command_tail_of(3, split), "T 3532");
  EXPECT_EQ(command_tail_of(2, whole), "T 3532");
  EXPECT_EQ(command_tail_of(1, whole), "");
  const std::string longer(300, 'a');
  const char* many[] = {"x", longer.c_str()};
  EXPECT_EQ(command_tail_of(2, many).size(), 127u);
}

class DecodeLaunchLine : public ::testing::Test {
 protected:
  void SetUp() override { host::start_headless(); }
  void TearDown() override { free_launch_args(&args_); }
  LaunchArgs args_;
};

TEST_F(DecodeLaunchLine, BuildsArgumentVectorAndKeepsReplyKeyPrefix) {
  args_ = decode_launch_line("T " + hex_of(body_of("528 134501 extra", "40217")),
                             "/opt/pkg/VRNMOD1");
  ASSERT_EQ(args_.argc, 5);
  EXPECT_STREQ(args_.argv[0], "VRNMOD1");
  EXPECT_STREQ(args_.argv[1], "T");
  EXPECT_STREQ(args_.argv[2], "528");
  EXPECT_STREQ(args_.argv[3], "134501");
  EXPECT_STREQ(args_.argv[4], "extra");
  EXPECT_STREQ(reply_key_prefix(), "402");
}

TEST_F(DecodeLaunchLine, CountsOneWordPerSpaceEvenWhenEmpty) {
  args_ = decode_launch_line("T " + hex_of(body_of("528  x", "00000")), "C:\\QOR\\VRNMOD2");
  ASSERT_EQ(args_.argc, 5);
  EXPECT_STREQ(args_.argv[0], "VRNMOD2");
  EXPECT_STREQ(args_.argv[3], "");
  EXPECT_STREQ(args_.argv[4], "x");
}

TEST_F(DecodeLaunchLine, DamagedLineIsNoRunRequest) {
  set_reply_key_prefix("777");
  args_ = decode_launch_line("T zz", "VRNMOD1");
  ASSERT_EQ(args_.argc, 1);
  EXPECT_STREQ(args_.argv[0], "VRNMOD1");
  EXPECT_STREQ(reply_key_prefix(), "777");
}

TEST(EncodeLaunchLine, IsReadBackByTheDecoder) {
  char line[300];
  ASSERT_GT(encode_launch_line("T ", "577 0 093015", "12307", line, sizeof line), 0);
  EXPECT_EQ(std::string(line, 2), "T ");
  EXPECT_EQ(std::string(line).find_first_of("ABCDEF"), std::string::npos);
  const DecodedLaunchLine d = decode_launch_tail(line);
  ASSERT_TRUE(d.valid);
  EXPECT_STREQ(d.line, "T 577 0 093015");
  EXPECT_STREQ(d.key, "12307");
  // A line that does not fit the buffer is refused and left empty.
  EXPECT_EQ(encode_launch_line("T ", "577 0 093015", "12307", line, 20), -1);
  EXPECT_STREQ(line, "");
}

}  // namespace
}  // namespace vrn
