// Which days the files' date words hold, and the box that refuses the
// others, on the headless machine.
#include "vrnlib/prices/date_words.h"

#include <gtest/gtest.h>

#include <string>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

TEST(DateWords, HoldEveryDayButThoseTheBiasedReadCannotGiveBack) {
  const struct {
    DayNumber day;
    bool held;
  } cases[] = {
      {32767, true}, {17151, true}, {1, true},     {0, true},     {-1, false},
      {-237, false}, {-255, false}, {-256, false}, {-257, true},  {-511, true},
      {-512, false}, {-513, true},  {-3647, true}, {-32767, true}, {-32768, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_word_holds(c.day), c.held) << c.day;
    // The predicate is the round trip itself.
    uint8_t word[2] = {};
    put_word(word, 0, c.day);
    EXPECT_EQ(get_word_biased(word, 0) == c.day, c.held) << c.day;
  }
  EXPECT_EQ(first_storable_day_from(-237), 0);
  EXPECT_EQ(first_storable_day_from(-256), 0);
  EXPECT_EQ(first_storable_day_from(-512), -511);
  EXPECT_EQ(first_storable_day_from(-300), -300);
  EXPECT_EQ(first_storable_day_from(-600, 1), 1);
  EXPECT_EQ(first_storable_day_from(4754, 1), 4754);
}

TEST(DateWords, RefusalSaysTheEarliestDateThatCanBeStored) {
  form_test::start_form_test();
  settings.dialog_frame_colours = {15, 4};
  settings.dialog_text_colours = {14, 4};
  settings.notice_colours = {0, 3};
  write_text_at(10, 20, settings.screen_colours, "under the box");
  write_text_at(3, 10, settings.screen_colours, "above the box");
  const std::string before = host::screen_row(10) + host::screen_row(12);
  const std::string row3 = host::screen_row(3);

  // A day the words hold: nothing shown, nothing asked.
  EXPECT_FALSE(refuse_unstorable_date(0));
  EXPECT_FALSE(refuse_unstorable_date(-300));
  EXPECT_EQ(host::beep_count(500), 0);

  std::vector<std::string> seen;
  host::set_key_wait_hook([&] {
    seen = {host::screen_row(8), host::screen_row(10), host::screen_row(12), host::screen_row(24)};
  });
  form_test::push_keys(" ");
  EXPECT_TRUE(refuse_unstorable_date(-237));  // 05/08/79
  host::set_key_wait_hook(nullptr);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[0].find("ERROR - Date Cannot Be Stored"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("The data files cannot store the date 05/08/79."), std::string::npos)
      << seen[1];
  EXPECT_NE(seen[2].find("The earliest date after it that they can store is 12/31/79."),
            std::string::npos)
      << seen[2];
  EXPECT_NE(seen[3].find("Press any key"), std::string::npos) << seen[3];
  EXPECT_EQ(host::beep_count(500), 1);
  // The screen under the box is back.
  EXPECT_EQ(host::screen_row(10) + host::screen_row(12), before);
  EXPECT_EQ(host::screen_row(3), row3);

  // A file that reads days before 1980 as no date at all; the date order
  // of the settings.
  form_test::start_form_test("DMY.");
  char line[80];
  unstorable_date_line(-600, 1, 0, line, sizeof line);
  EXPECT_STREQ(line, "The data files cannot store the date 10.05.78.");
  unstorable_date_line(-600, 1, 1, line, sizeof line);
  EXPECT_STREQ(line, "The earliest date after it that they can store is 01.01.80.");
}

}  // namespace
}  // namespace vrn
