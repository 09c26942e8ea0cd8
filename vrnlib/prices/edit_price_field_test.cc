// The price field editor: what may be typed, how the typed price is
// reconciled with the storage type, and the storage type box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/prices/edit_price_field.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

using form_test::field_cells;
using form_test::push_keys;

constexpr int16_t kRow = 21, kColumn = 13;
constexpr uint16_t kLength = 11;  // the price fields of the ticker data form

struct PriceRun {
  uint16_t key = 0;
  int16_t extended = 0;
  std::string value;
  double numeric = -1;
  int beeps = 0;
  std::vector<int> boxes;  // kinds of the storage type boxes shown, in order
  std::string cells;
  uint8_t cells_attr = 0;
  std::string message_after;
};

// The box kind on the screen while a key is awaited, or -1.
int box_kind_on_screen() {
  const std::string row = host::screen_row(10);
  for (int kind = 0; kind < 4; ++kind) {
    if (row.find(kStorageTypeBoxLines[kind][0]) != std::string::npos) return kind;
  }
  return -1;
}

PriceRun run_price(char storage, char display, const char* script, const char* initial = "",
                   const double* stored = nullptr) {
  FieldDef f;
  f.row = kRow;
  f.column = kColumn;
  f.length = kLength;
  f.type_letter = 'A';
  f.prompt = "Enter the day's Opening Price.";
  allocate_field_buffers(&f, 1);
  std::strncpy(f.initial_value, initial, kLength - 1);
  f.numeric_value = -1;
  push_keys(script);
  PriceRun r;
  const int beeps_before = host::beep_count(500);
  host::set_key_wait_hook([&] {
    const int kind = box_kind_on_screen();
    if (kind >= 0) r.boxes.push_back(kind);
  });
  r.extended = edit_price_field(&f, storage, display, &r.key, stored);
  host::set_key_wait_hook(nullptr);
  r.value = f.value_text;
  r.numeric = f.numeric_value;
  r.beeps = host::beep_count(500) - beeps_before;
  r.cells = field_cells(kRow, kColumn, kLength);
  r.cells_attr = host::cell_attr(kRow, kColumn);
  r.message_after = host::screen_row(24);
  free_field_buffers(&f, 1);
  return r;
}

class EditPriceFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_test::start_form_test();
    settings.dialog_frame_colours = {14, 4};
    settings.dialog_text_colours = {15, 4};
    settings.notice_colours = {0, 3};
  }
};

TEST_F(EditPriceFieldTest, ValuesAreReconciledWithTheStorageType) {
  struct Case {
    char storage, display;
    const char* script;  // the keys after the ending key dismiss the boxes
    double numeric;
    const char* value;
    std::vector<int> boxes;
  };
  const Case cases[] = {
      {'I', 'I', "12 1/2x", 12, "12", {0}},
      {'I', 'D', "12.75<Enter>x", 12, "12.00", {0}},
      {'D', 'D', "12.347<Enter>x", 12.35, "12.35", {3}},
      {'D', 'D', "1/8x", 0.13, "0.13", {3}},
      {'D', 'D', "1/2", 0.5, "0.50", {}},
      {'D', 'D', "12.3<Enter>", 12.3, "12.30", {}},
      {'F', 'F', "12.3<Enter>x", 12.3125, "12 5/16", {2}},
      {'F', 'F', "12.99<Enter>x", 13, "13", {2}},
      {'F', 'F', "12.5<Enter>", 12.5, "12 1/2", {}},
      {'F', 'D', "3/4", 0.75, "0.75", {}},
      {'D', 'D', "70000<Enter>x", 65535, "65535.00", {1}},
      {'F', 'F', "12345.5<Enter>", 12345.5, "12345 1/2", {}},
      {'F', 'F', "12345.3<Enter>x", 12345.3125, "12345 5/16", {2}},
      {'I', 'I', "70000<Enter>", 70000, "70000", {}},
      {'4', '4', "1.23456<Enter>", 1.2345, "1.2345", {}},
      {'4', '4', "1/32", 0.03125, "0.0313", {}},
      {'D', 'D', "<Enter>", 0, "0.00", {}},
      {'F', 'F', "<Enter>", 0, "", {}},
      // Rounding up to 65536 would keep 0 in the file's 16-bit whole part.
      {'D', 'D', "65535.999<Enter>xx", 65535, "65535.00", {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.storage) + " " + c.script);
    host::start_headless();
    const PriceRun r = run_price(c.storage, c.display, c.script);
    EXPECT_DOUBLE_EQ(r.numeric, c.numeric);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.boxes, c.boxes);
  }
}

TEST_F(EditPriceFieldTest, TypedKeysAreCheckedAsTheyCome) {
  struct Case {
    const char* script;
    const char* value;  // 'D' display of the result
    int beeps;
    uint16_t key;  // the key that ended the edit
  };
  const Case cases[] = {
      {"1/2", "0.50", 0, '2'},             // a fraction ends at its denominator
      {"1/16<Enter>", "0.06", 0, 13},      // a two-digit one needs Enter
      {"2/1<Enter>", "21.00", 1, 13},      // "2/" refused at the "/"
      {"1/5<Enter>", "0.00", 2, 27},       // refused at the 5; "1/" then reads as a bad fraction
      {"1/15<Enter>", "0.00", 2, 27},      // "/1" then only 6; 1/1 reads as a bad fraction
      {"3/2<Enter>", "0.00", 2, 27},
      {"13/32<Enter>", "0.41", 0, 13},
      {"12 4<Enter>", "12.00", 1, 13},     // a numerator starts with 1 2 3 5 7 or 9
      {"12 2/<Enter>", "12.00", 1, 13},    // and 2 is no numerator
      {"12 11/16<Enter>", "12.69", 0, 13},
      {"12 14<Enter>", "12.00", 1, 13},    // second numerator digit after 1 is odd
      {"12 33<Enter>", "12.00", 1, 13},    // after 3 only 1
      {"12 1 <Enter>", "12.00", 1, 13},    // a second blank
      {" 5<Enter>", "5.00", 1, 13},        // blank at the first position
      {"12345 <Enter>", "12345.00", 1, 13},  // blank after five characters
      {"1.2.<Enter>", "1.20", 1, 13},
      {"1./<Enter>", "1.00", 1, 13},
      {"1/.<Enter>", "0.00", 2, 27},
      {"12a-$<Enter>", "12.00", 3, 13},
      {"99999.<Enter>", "65535.00", 0, 13},  // the "." limits the number first
      {"123456.<Enter>x", "65535.00", 1, 13},  // "." refused, then limited
      {"1.23456<Enter>", "1.23", 1, 13},     // four decimals at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host::start_headless();
    const PriceRun r = run_price('4', 'D', c.script);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.beeps, c.beeps);
    EXPECT_EQ(r.key, c.key);
  }
}

TEST_F(EditPriceFieldTest, DotAfterALargeNumberLeavesTheLimitInTheField) {
  std::string shown;
  FieldDef f;
  f.row = kRow;
  f.column = kColumn;
  f.length = kLength;
  allocate_field_buffers(&f, 1);
  push_keys("99999.");
  host::push_pause();
  host::push_char(13);
  int waits = 0;
  host::set_key_wait_hook([&] {
    if (++waits == 7) shown = field_cells(kRow, kColumn, kLength);
  });
  uint16_t key = 0;
  edit_price_field(&f, 'I', 'I', &key);
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(shown, "65535.    ");
  free_field_buffers(&f, 1);
}

TEST_F(EditPriceFieldTest, TenDigitsBeyondThirtyTwoBitsBecomeTheLargestPrice) {
  const PriceRun r = run_price('I', 'I', "9999999999");
  EXPECT_EQ(r.value, "4294967295");
  EXPECT_DOUBLE_EQ(r.numeric, 4294967295.0);
  EXPECT_EQ(r.key, '9');  // the field is full
}

TEST_F(EditPriceFieldTest, ParseErrorClearsTheFieldAndTheUserTypesAgain) {
  std::vector<std::string> messages;
  FieldDef f;
  f.row = kRow;
  f.column = kColumn;
  f.length = kLength;
  allocate_field_buffers(&f, 1);
  push_keys("9/2<Enter>");  // 9/2 passes the keys but not the reading
  host::push_pause();
  push_keys("7<Enter>");
  host::set_key_wait_hook([&] { messages.push_back(host::screen_row(24)); });
  uint16_t key = 0;
  const int beeps = host::beep_count(500);
  edit_price_field(&f, 'D', 'D', &key);
  host::set_key_wait_hook(nullptr);
  EXPECT_STREQ(f.value_text, "7.00");
  EXPECT_EQ(host::beep_count(500) - beeps, 1);
  ASSERT_GE(messages.size(), 5u);
  EXPECT_NE(messages[4].find("Fraction portion of transaction is an invalid entry."),
            std::string::npos);
  free_field_buffers(&f, 1);
}

TEST_F(EditPriceFieldTest, EditingKeysAndEndingKeys) {
  struct Case {
    const char* initial;
    const char* script;
    const char* value;
    uint16_t key;
    int16_t extended;
  };
  const Case cases[] = {
      {"12.50", "<Up>", "12.50", 72, 1},
      {"12.50", "<Left>", "12.50", 75, 1},
      {"", "<Right>", "0.00", 77, 1},
      {"12.50", "<End><BS>7<Enter>", "12.57", 13, 0},
      {"12.50", "<Ins>1<Enter>", "112.50", 13, 0},
      {"12.50", "3<Enter>", "3.00", 13, 0},  // overwriting the first position replaces
      {"12.50", "<Right><CtrlK><Esc>", "1.00", 27, 0},
      {"12.50", "<CtrlD>4+", "4.00", '+', 0},
      {"12.50", "<Del><CtrlBS>", "2.50", 127, 0},
      {"12.50", "<CtrlP><CtrlEnter>", "12.50", 10, 0},  // Ctrl-P means nothing here
      {"12.50", "<PgDn>", "12.50", 81, 1},
      {"12.50", "<CtrlHome>", "12.50", 119, 1},
      // The first key at the first position starts a new price: the old
      // text's point does not refuse the new one's.
      {"241.0800", ".85<Enter>", "0.85", 13, 0},
      {"12 1/2", "5.25<Enter>", "5.25", 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.initial) + " " + c.script);
    host::start_headless();
    const PriceRun r = run_price('D', 'D', c.script, c.initial);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.extended, c.extended);
  }
}

TEST_F(EditPriceFieldTest, KeysRefusedAtTheStartLeaveTheOldPrice) {
  struct Case {
    const char* script;
    const char* value;
    int beeps;
  };
  const Case cases[] = {
      {"/<Enter>", "12.50", 1},        // no fraction starts with "/"
      {" <Enter>", "12.50", 1},        // nor with a blank
      {"<Ins>.<Enter>", "12.50", 1},   // inserted, the point joins the old text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host::start_headless();
    const PriceRun r = run_price('D', 'D', c.script, "12.50");
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.beeps, c.beeps);
  }
}

// The stored price given with the starting text: untouched, it comes back
// exactly, however the display type rounds it; any editing key makes the
// field's text the price again, reconciled as typed.
TEST_F(EditPriceFieldTest, AnUntouchedFieldKeepsTheStoredPrice) {
  struct Case {
    char storage, display;
    const char* initial;
    double stored;
    const char* script;
    double numeric;
    const char* value;
    std::vector<int> boxes;
  };
  const Case cases[] = {
      {'4', 'D', "88.71", 88.7056, "<Enter>", 88.7056, "88.71", {}},
      {'4', 'D', "88.71", 88.7056, "<Right><Left><Home><End><Up>", 88.7056, "88.71", {}},
      {'4', 'D', "88.71", 88.7056, "<BS>+", 88.7056, "88.71", {}},  // nothing before the cursor
      {'F', 'D', "12.53", 12.53125, "<Enter>", 12.53125, "12.53", {}},
      {'F', 'F', "12 17/32", 12.53125, "<Ins><Ins><Enter>", 12.53125, "12 17/32", {}},
      {'4', 'D', "88.71", 88.7056, "88.71<Enter>", 88.71, "88.71", {}},
      {'F', 'D', "12.53", 12.53125, "<End><BS>3<Enter>x", 12.53125, "12.53", {2}},
      {'4', 'D', "88.71", 88.7056, "<CtrlD><Enter>", 0, "0.00", {}},
      {'4', 'D', "88.71", 88.7056, "<End><CtrlK><Enter>", 88.7056, "88.71", {}},  // nothing cut
      {'4', 'D', "88.71", 88.7056, "<Right><Right><CtrlK><Enter>", 88, "88.00", {}},
      {'4', 'D', "88.71", 88.7056, "<Del><Enter>", 8.71, "8.71", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.initial) + " " + c.script);
    host::start_headless();
    const PriceRun r = run_price(c.storage, c.display, c.script, c.initial, &c.stored);
    EXPECT_DOUBLE_EQ(r.numeric, c.numeric);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.boxes, c.boxes);
  }
}

TEST_F(EditPriceFieldTest, LeavesTheFieldInFieldColoursAndTheMessageLineBlank) {
  const PriceRun r = run_price('D', 'D', "12.5<Enter>");
  EXPECT_EQ(r.cells, "12.50     ");
  EXPECT_EQ(r.cells_attr, form_test::kFieldAttr);
  EXPECT_EQ(r.message_after, std::string(80, ' '));
  EXPECT_EQ(host::cell_attr(24, 0), form_test::kScreenAttr);
}

TEST_F(EditPriceFieldTest, StorageTypeBoxShowsItsKindAndRestoresTheScreen) {
  for (int16_t row = 0; row < 25; ++row)
    write_text_at(row, 0, ColourPair{2, 0}, std::string(80, static_cast<char>('a' + row)).c_str());
  const std::string before = host::screen_text();
  for (int16_t kind = 0; kind < 4; ++kind) {
    std::vector<std::string> seen;
    uint8_t title_attr = 0;
    host::set_key_wait_hook([&] {
      for (int row = 8; row <= 15; ++row) seen.push_back(host::screen_row(row));
      seen.push_back(host::screen_row(24));
      title_attr = host::cell_attr(8, 40);
    });
    host::push_pause();
    host::push_char('x');
    storage_type_box(kind);
    host::set_key_wait_hook(nullptr);
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_NE(seen[0].find(" ERROR - Storage Type Inconsistancy "), std::string::npos);
    for (int line = 0; line < 3; ++line)
      EXPECT_EQ(seen[2 + line].substr(8, std::strlen(kStorageTypeBoxLines[kind][line])),
                kStorageTypeBoxLines[kind][line]);
    EXPECT_EQ(seen[8].substr(21, 35), "Press any key to exit help message.");
    EXPECT_EQ(title_attr, 0x4E);
    EXPECT_EQ(host::screen_text(), before.substr(0, 24 * 81) + host::screen_row(24));
  }
}

}  // namespace
}  // namespace vrn
