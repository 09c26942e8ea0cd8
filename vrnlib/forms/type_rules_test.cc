// The acceptance rules of the field types and the keystroke checks of dates.
#include "vrnlib/forms/type_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/form_test_kit.h"
#include "vrnlib/forms/date_keys.h"

namespace vrn {
namespace {

struct AcceptCase {
  char type;
  const char* allowed;
  const char* text;  // current text
  int16_t position;
  char key;
  int16_t result;
  char echo;  // the key as accepted (upper-cased where the type asks)
};

TEST(AcceptChar, TypeRules) {
  const AcceptCase cases[] = {
      // A takes every printable character as it is.
      {'A', "", "", 0, 'a', 0, 'a'},
      {'A', "", "x", 1, '~', 0, '~'},
      // B: letters and digits, upper case.
      {'B', "", "", 0, 'a', 0, 'A'},
      {'B', "", "", 0, '7', 0, '7'},
      {'B', "", "A", 1, '-', 1, 0},
      {'B', "", "A", 1, ' ', 1, 0},
      // C: the upper-cased key must be one of the allowed codes.
      {'C', "FID4", "", 0, 'f', 0, 'F'},
      {'C', "FID4", "", 0, 'x', 1, 0},
      {'C', "MmDdYy", "", 0, 'm', 0, 'M'},
      {'C', "YNyn", "", 0, 'y', 0, 'Y'},
      // E and U: upper case, everything printable.
      {'E', "", "", 0, 'q', 0, 'Q'},
      {'U', "", "", 0, '#', 0, '#'},
      // I and R: digits only.
      {'I', "", "", 0, '5', 0, '5'},
      {'I', "", "", 0, '-', 1, 0},
      {'R', "", "1", 1, '.', 1, 0},
      // N: digits and a minus sign in front, once.
      {'N', "", "", 0, '-', 0, '-'},
      {'N', "", "12", 2, '-', 1, 0},
      {'N', "", "-5", 0, '-', 1, 0},
      {'N', "", "1", 1, '.', 1, 0},
      // M: like N, and one decimal point anywhere.
      {'M', "", "1.5", 3, '.', 1, 0},
      {'M', "", "1.5", 0, '.', 1, 0},
      {'M', "", "15", 1, '.', 0, '.'},
      {'M', "", "", 0, '-', 0, '-'},
      // T: ticker symbols.
      {'T', "", "", 0, '#', 0, '#'},
      {'T', "", "A", 1, '#', 1, 0},
      {'T', "", "", 0, '-', 1, 0},
      {'T', "", "ab", 2, 'c', 0, 'C'},
      {'T', "", "AB-", 3, 'c', 0, 'C'},
      {'T', "", "AB-C", 4, 'D', 0, 'D'},
      {'T', "", "AB-CD", 5, 'E', 1, 0},
      {'T', "", "AB-", 3, '-', 1, 0},
      {'T', "", "A-B-", 4, '-', 1, 0},
      {'T', "", "X@", 2, 'Y', 0, 'Y'},
      {'T', "", "X@Y", 3, 'Z', 1, 0},
      {'T', "", "X@", 2, '@', 1, 0},
  };
  for (const AcceptCase& c : cases) {
    char text[16] = {};
    std::strcpy(text, c.text);
    uint16_t key = static_cast<uint8_t>(c.key);
    uint16_t echo = 0;
    SCOPED_TRACE(std::string(1, c.type) + " text '" + c.text + "' key " + c.key);
    EXPECT_EQ(accept_char(c.position, &key, &echo, c.type, c.allowed, text), c.result);
    if (c.result != 1) {
      EXPECT_EQ(key, static_cast<uint8_t>(c.echo));
      EXPECT_EQ(echo, static_cast<uint8_t>(c.echo));
    }
    EXPECT_STREQ(text, c.text);
  }
}

struct DateCase {
  const char* order;
  const char* text;  // before the key
  int16_t position;
  char key;
  int16_t result;
  const char* after;  // the text after the check (before the key is put in)
};

TEST(CheckDateKey, RefusalsAndCorrections) {
  const DateCase cases[] = {
      {"MDY/", "1", 1, '3', 1, "1"},                  // month 13
      {"MDY/", "1", 1, '2', 0, "1"},
      {"MDY/", "", 0, '2', 1, ""},                    // no month begins with 2
      {"MDY/", "0", 1, '0', 1, "0"},                  // month 00
      {"MDY/", "02/", 3, '3', 1, "02/"},              // February 30 and up
      {"MDY/", "04/3", 4, '1', 1, "04/3"},            // April 31
      {"MDY/", "06/3", 4, '0', 0, "06/3"},
      {"MDY/", "01/3", 4, '2', 1, "01/3"},            // day 32
      {"MDY/", "01/3", 4, '1', 0, "01/3"},
      {"MDY/", "01/0", 4, '0', 1, "01/0"},            // day 00
      {"MDY/", "01/", 3, '4', 1, "01/"},
      {"MDY/", "x", 1, 'a', 1, "x"},                  // not a digit
      {"MDY/", "12", 2, '/', 0, "12"},                // the delimiter places
      {"MDY/", "02/29/9", 7, '7', 2, "02/28/9"},      // 1997 is no leap year
      {"MDY/", "02/29/0", 7, '0', 0, "02/29/0"},      // 2000 is
      {"MDY/", "02/29/0", 7, '4', 0, "02/29/0"},      // and 2004
      {"MDY/", "01/15/0", 7, '0', 0, "01/15/0"},      // the year 00 may be typed
      {"MDY/", "02/2", 4, '9', 0, "02/2"},            // year still blank: may be leap
      {"MDY/", "02/2 /97", 4, '9', 1, "02/2 /97"},    // Feb 29 1997 refused
      {"MDY/", "02/2 /00", 4, '9', 0, "02/2 /00"},    // Feb 29 2000 taken
      // Corrections while a full date is retyped (the key itself is put in
      // afterwards by the field editor).
      {"MDY/", "10/15/97", 0, '0', 2, "11/15/97"},    // month 00 will be 01
      {"MDY/", "12/31/97", 0, '0', 2, "12/21/97"},    // February: day 3x becomes 2x
      {"MDY/", "05/15/97", 0, '1', 2, "00/15/97"},    // month 15: second digit 0
      {"MDY/", "01/31/97", 1, '2', 2, "01/21/97"},    // February: day 3x becomes 2x
      {"MDY/", "01/31/97", 1, '4', 2, "01/30/97"},    // April: day 31 to 30
      {"MDY/", "01/15/97", 3, '3', 2, "01/11/97"},    // day 35 becomes 31
      {"MDY/", "04/15/97", 3, '3', 2, "04/10/97"},    // and 30 in April
      // Other orders: the part's kind comes from the order.
      {"DMY.", "31.", 3, '0', 0, "31."},
      {"DMY.", "31.0", 4, '4', 2, "30.0"},            // 31.04 becomes 30.04
      {"YMD/", "97/02/", 6, '3', 1, "97/02/"},
      {"YMD/", "9", 1, '7', 0, "9"},
  };
  for (const DateCase& c : cases) {
    form_test::start_form_test(c.order);
    char text[16] = {};
    std::strcpy(text, c.text);
    SCOPED_TRACE(std::string(c.order) + " '" + c.text + "' key " + c.key + " at " +
                 std::to_string(c.position));
    EXPECT_EQ(check_date_key(static_cast<uint8_t>(c.key), c.position, text), c.result);
    EXPECT_STREQ(text, c.after);
  }
}

TEST(DateTextFault, WholeRealDatesOnly) {
  const struct {
    const char* order;
    const char* text;
    int16_t fault;
  } cases[] = {
      {"MDY/", "12/15/26", -1},
      {"MDY/", "", 0},
      {"MDY/", "12/15/", 6},   // no year: not the year 2000
      {"MDY/", "12/15/2", 7},
      {"MDY/", "1 /15/26", 1},
      {"MDY/", "02/30/26", 3},
      {"MDY/", "13/01/26", 0},
      {"MDY/", "00/01/26", 0},
      {"MDY/", "01/00/26", 3},
      {"MDY/", "02/29/25", 3},
      {"MDY/", "02/29/24", -1},
      {"MDY/", "02/29/00", -1},  // 2000 through the century window
      {"MDY/", "04/31/26", 3},
      {"DMY.", "31.04.26", 0},
      {"DMY.", "30.04.26", -1},
      {"YMD/", "26/00/10", 3},
      {"YMD/", "26/02/2", 7},
      {"YMD/", "26/02/28", -1},
  };
  for (const auto& c : cases) {
    form_test::start_form_test(c.order);
    EXPECT_EQ(date_text_fault(c.text), c.fault) << c.order << " " << c.text;
  }
}

TEST(CheckDateKey, DatePictureFollowsTheOrder) {
  char out[9];
  const struct {
    const char* order;
    const char* picture;
  } cases[] = {{"MDY/", "MM/DD/YY"}, {"DMY.", "DD.MM.YY"}, {"YMD/", "YY/MM/DD"},
               {"", "MM/DD/YY"}, {"MMY/", "MM/DD/YY"}, {"DMY ", "MM/DD/YY"}};
  for (const auto& c : cases) {
    form_test::start_form_test(c.order);
    EXPECT_STREQ(build_date_picture(out), c.picture) << c.order;
  }
}

}  // namespace
}  // namespace vrn
