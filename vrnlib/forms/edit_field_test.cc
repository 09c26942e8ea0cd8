// The field editor driven by key scripts on the headless machine.
#include "vrnlib/forms/edit_field.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/dos_files.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_writer.h"

namespace vrn {
namespace {

using form_test::FieldRun;
using form_test::TestField;
using form_test::run_field;

class EditField : public ::testing::Test {
 protected:
  void SetUp() override { form_test::start_form_test(); }
};

// One edit: the field, the keys, and the outcome.
struct EditCase {
  const char* name;
  TestField field;
  const char* keys;
  // The code edit_field stores: the scan code of an extended key, otherwise the character, which
  // for a full field is the one that filled the last cell.
  uint16_t key;
  int16_t extended;
  const char* value;
  int beeps;
};

void expect_edits(const EditCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const EditCase& c = cases[i];
    // Each case starts afresh, so that keys left over by one edit, such as the "d" of "abcd" in a
    // field of three cells, cannot reach the next.
    form_test::start_form_test();
    FieldRun r = run_field(c.field, c.keys);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.extended, c.extended);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.beeps, c.beeps);
  }
}

TEST_F(EditField, KeysThatEndTheEdit) {
  // A field has one cell less than its length, so length 2 is full after one character and length
  // 4 after three. The key handed back is the character as it was stored: "y" gives 89, the
  // capital Y. Right can step behind "AB" in a longer field, so it takes a third press to end
  // there, while "ABC" in three cells ends on the second.
  const EditCase cases[] = {
      {"C field full at once", {.type = 'C', .length = 2, .allowed = "YNyn"}, "y", 89, 0, "Y", 0},
      {"C refuses, then full", {.type = 'C', .length = 2, .allowed = "YN"}, "xn", 'N', 0, "N", 1},
      {"Left at 0", {.initial = "ABC"}, "<Left>", 75, 1, "ABC", 0},
      {"Right on empty", {}, "<Right>", 77, 1, "", 0},
      {"Right at end of text", {.initial = "AB"}, "<Right><Right><Right>", 77, 1, "AB", 0},
      {"Right onto last cell", {.length = 4, .initial = "ABC"}, "<Right><Right>", 77, 1, "ABC", 0},
      {"Ctrl-Left at 0 in A", {.initial = "AB"}, "<CtrlLeft>", 115, 1, "AB", 0},
      {"Ctrl-Right at end in U", {.type = 'U', .initial = "AB"}, "<End><CtrlRight>", 116, 1, "AB", 0},
      {"Up", {.initial = "AB"}, "<Up>", 72, 1, "AB", 0},
      {"PgUp", {.initial = "AB"}, "<PgUp>", 73, 1, "AB", 0},
      {"Down", {.initial = "AB"}, "<Down>", 80, 1, "AB", 0},
      {"PgDn", {.initial = "AB"}, "<PgDn>", 81, 1, "AB", 0},
      {"Ctrl-End", {.initial = "AB"}, "<CtrlEnd>", 117, 1, "AB", 0},
      {"Ctrl-PgDn", {.initial = "AB"}, "<CtrlPgDn>", 118, 1, "AB", 0},
      {"Ctrl-Home", {.initial = "AB"}, "<CtrlHome>", 119, 1, "AB", 0},
      {"Ctrl-PgUp", {.initial = "AB"}, "<CtrlPgUp>", 132, 1, "AB", 0},
      {"Enter", {.initial = "AB"}, "<Enter>", 13, 0, "AB", 0},
      {"Ctrl-Enter", {.initial = "AB"}, "<CtrlEnter>", 10, 0, "AB", 0},
      {"Esc", {.initial = "AB"}, "<Esc>", 27, 0, "AB", 0},
      {"Ctrl-P", {.initial = "AB"}, "<CtrlP>", 16, 0, "AB", 0},
      {"plus is never typed", {.initial = "AB"}, "+", 43, 0, "AB", 0},
      {"Ctrl-Backspace", {.initial = "AB"}, "<CtrlBS>", 127, 0, "AB", 0},
      {"ignored keys", {.initial = "AB"}, "<CtrlC>\x01\xC8<F1><F3><Enter>", 13, 0, "AB", 0},
      {"typing fills the field", {.length = 4}, "abcd", 'c', 0, "abc", 0},
  };
  expect_edits(cases, std::size(cases));
}

TEST_F(EditField, RequiredFields) {
  // The required check follows every key here that types no text, not just the ending ones, so
  // Home beeps on an empty field too. It looks at the text after the key has acted: Ctrl-D empties
  // "AB" and beeps at once, Down beeps again, and only the Down after "Z" leaves.
  const EditCase cases[] = {
      {"Enter on empty beeps, Esc leaves", {.required = 1}, "<Enter><Esc>", 27, 0, "", 1},
      {"every key on empty beeps but Esc", {.required = 1}, "<Up><Home><Esc>", 27, 0, "", 2},
      {"a text lets it go", {.required = 1}, "<Enter>x<Enter>", 13, 0, "x", 1},
      {"cleared text keeps it", {.required = 1, .initial = "AB"}, "<CtrlD><Down>Z<Down>", 80, 1,
       "Z", 2},
      {"not required: Enter on empty", {.initial = ""}, "<Enter>", 13, 0, "", 0},
      {"not required: cleared", {.initial = "AB"}, "<CtrlD><Enter>", 13, 0, "", 0},
  };
  expect_edits(cases, std::size(cases));
}

TEST_F(EditField, EditingUnmaskedText) {
  const EditCase cases[] = {
      {"overwrite at 0 replaces", {.initial = "ABC"}, "X<Enter>", 13, 0, "X", 0},
      {"insert at 0", {.initial = "ABC"}, "<Ins>X<Enter>", 13, 0, "XABC", 0},
      {"E keeps the rest at 0", {.type = 'E', .initial = "ABC"}, "x<Enter>", 13, 0, "XBC", 0},
      {"overwrite inside", {.initial = "ABC"}, "<Right>x<Enter>", 13, 0, "AxC", 0},
      {"overwrite at end extends", {.initial = "ABC"}, "<End>d<Enter>", 13, 0, "ABCd", 0},
      {"insert inside", {.initial = "ABC"}, "<End><Left><Ins>x<Enter>", 13, 0, "ABxC", 0},
      {"insert in a full field overwrites", {.length = 4, .initial = "ABC"},
       "<Right><Ins>xy", 'y', 0, "Axy", 0},
      {"Del", {.initial = "ABCDE"}, "<Right><Del><Enter>", 13, 0, "ACDE", 0},
      {"Del at end", {.initial = "AB"}, "<End><Del><Enter>", 13, 0, "AB", 0},
      {"Backspace", {.initial = "ABCDE"}, "<End><BS><BS><Enter>", 13, 0, "ABC", 0},
      {"Backspace at 0", {.initial = "AB"}, "<BS><Enter>", 13, 0, "AB", 0},
      {"Ctrl-K", {.initial = "ABCDE"}, "<Right><Right><CtrlK><Enter>", 13, 0, "AB", 0},
      {"Ctrl-D then type", {.initial = "ABCDE"}, "<End><CtrlD>Z<Enter>", 13, 0, "Z", 0},
      {"Home", {.initial = "ABC"}, "<End><Home><Right>x<Enter>", 13, 0, "AxC", 0},
      {"End stops on the last cell", {.length = 4, .initial = "ABC"}, "<End>z", 'z', 0, "ABz", 0},
      {"trailing blanks dropped", {}, "AB  <Enter>", 13, 0, "AB", 0},
      {"a lone blank stays", {}, " <Enter>", 13, 0, " ", 0},
      {"word right", {.length = 16, .initial = "hello big world"}, "<CtrlRight>X<Enter>", 13, 0,
       "hello Xig world", 0},
      {"word right twice", {.length = 16, .initial = "hello big world"},
       "<CtrlRight><CtrlRight>X<Enter>", 13, 0, "hello big Xorld", 0},
      {"word left", {.length = 16, .initial = "hello big world"}, "<End><CtrlLeft>X<Enter>", 13, 0,
       "hello big Xorld", 0},
      {"word left from inside a word", {.length = 20, .initial = "hello big world"},
       "<End><Left><Left><Left><Left><Left><CtrlLeft><CtrlLeft><Ins>X<Enter>", 13, 0,
       "Xhello big world", 0},
      {"word right in a full field stays on the last cell", {.length = 4, .initial = "abc"},
       "<CtrlRight>z", 'z', 0, "abz", 0},
      {"Ctrl-Left is Home in I", {.type = 'I', .initial = "123"}, "<End><CtrlLeft>9<Enter>", 13, 0,
       "9", 0},
      {"Ctrl-Right is End in I", {.type = 'I', .length = 8, .initial = "123"},
       "<CtrlRight>4<Enter>", 13, 0, "1234", 0},
      {"Ctrl-Right in a full I field stays on the last cell", {.type = 'I', .length = 4,
       .initial = "123"}, "<CtrlRight>9", '9', 0, "129", 0},
  };
  expect_edits(cases, std::size(cases));
}

TEST_F(EditField, TypeRulesInTheEditor) {
  // Each refused character costs one beep and leaves the text alone, so "a-b 1" in a B field beeps
  // for the hyphen and the blank. Whether a sign or point is refused at position 0 depends on the
  // mode: overwriting starts a new number and checks against an empty text, so "-" replaces "123",
  // while inserting keeps the old number and checks against it, so a second "-" in front of "-5"
  // is refused.
  const EditCase cases[] = {
      {"B", {.type = 'B'}, "a-b 1<Enter>", 13, 0, "AB1", 2},
      {"C FID4", {.type = 'C', .length = 2, .allowed = "FID4"}, "xf", 'F', 0, "F", 1},
      {"N minus only in front", {.type = 'N'}, "12-3<Home>-<Enter>", 13, 0, "-", 1},
      {"N second minus", {.type = 'N', .initial = "-5"}, "<Ins>-<Enter>", 13, 0, "-5", 1},
      {"M one point", {.type = 'M'}, "1.5.2<Enter>", 13, 0, "1.52", 1},
      {"T symbol", {.type = 'T'}, "ab-cde<Enter>", 13, 0, "AB-CD", 1},
      {"T at sign", {.type = 'T'}, "x@yz<Enter>", 13, 0, "X@Y", 1},
      {"T hash only in front", {.type = 'T'}, "#a#<Enter>", 13, 0, "#A", 1},
      {"U", {.type = 'U'}, "ab c<Enter>", 13, 0, "AB C", 0},
      {"I digits", {.type = 'I', .length = 6}, "1a2<Enter>", 13, 0, "12", 1},
      // Typed over an old number at the first position, a new one starts:
      // the old text's point or minus does not refuse the new one's.
      {"M point over an old number", {.type = 'M', .initial = "1240.03"}, ".5<Enter>", 13, 0,
       ".5", 0},
      {"N minus over an old one", {.type = 'N', .initial = "-5"}, "-7<Enter>", 13, 0, "-7", 0},
      {"M point inserted at 0", {.type = 'M', .initial = "1.5"}, "<Ins>.<Enter>", 13, 0, "1.5", 1},
  };
  expect_edits(cases, std::size(cases));
}

TEST_F(EditField, DatesTypedDigitByDigit) {
  // Eight characters and the terminator make up the 9 bytes, so the last digit of the year fills
  // the last cell and ends the edit.
  const TestField date{.type = 'D', .length = 9};
  const TestField whole{.type = 'D', .length = 9, .initial = "12/31/97"};
  // A digit no date can have is refused and keeps its cell blank; the
  // runs that cannot leave end on the Esc of the emptied keyboard.
  const EditCase cases[] = {
      {"full date ends on the last digit", date, "123197", '7', 0, "12/31/97", 0},
      {"month 13 refused", date, "13<Esc>", 27, 0, "1 /", 1},
      {"February 30 refused", date, "023<Esc>", 27, 0, "02/", 1},
      {"April 31 refused", date, "0431<Esc>", 27, 0, "04/3 /", 1},
      {"day 32 refused", date, "0132<Esc>", 27, 0, "01/3 /", 1},
      {"02/29/97 corrected to 28", date, "022997", '7', 0, "02/28/97", 0},
      {"02/29/00 accepted", date, "022900", '0', 0, "02/29/00", 0},
      {"02/29/04 accepted", date, "022904", '4', 0, "02/29/04", 0},
      {"year 00 accepted", date, "010100", '0', 0, "01/01/00", 0},
      {"29 while the year is blank", date, "0229<Esc>", 27, 0, "02/29/", 0},
      {"Backspace over the delimiter", date, "12<BS>01597", '7', 0, "10/15/97", 0},
      {"Left over the delimiter", date, "12<Left>01597", '7', 0, "10/15/97", 0},
      {"Left from the first digit ends", whole, "<Left>", 75, 1, "12/31/97", 0},
      {"Del moves the segment only", whole, "<Del><Enter><Esc>", 27, 0, "2 /31/97", 1},
      {"Del without a delimiter ahead", whole, "<End><Left><Del><Enter><Esc>", 27, 0, "12/31/7",
       1},
      {"Ctrl-K blanks the segment", whole, "<Right><Right><CtrlK><Enter><Esc>", 27, 0, "12/  /97",
       1},
      {"Ctrl-K in the last part", whole, "<End><Left><CtrlK><Enter><Esc>", 27, 0, "12/31/", 1},
      {"Ctrl-D empties, and empty may leave", whole, "<CtrlD><Enter>", 13, 0, "", 0},
  };
  // Del and Ctrl-K stay within the part they are used in. Ahead of a delimiter they leave blanks,
  // so "12" becomes "2 " and the rest of the date keeps its places; in the last part the text gets
  // shorter, "12/31/97" to "12/31/7". Either way date_text_fault finds a missing digit, so Enter
  // beeps and only Esc leaves. After Backspace or Left over the delimiter the cursor is at
  // position 1, and the 0 typed next turns month 12 into 10.
  expect_edits(cases, std::size(cases));
}

// Delimiters and dates that are not whole, in each date order.
TEST_F(EditField, DatesAreLeftOnlyWhole) {
  // There is no column for the extended flag because every row ends on an ordinary key; the Down
  // and Ctrl-PgDn in them are refused.
  const struct {
    const char* order;
    const char* initial;
    const char* keys;
    uint16_t key;
    const char* value;
    // Filling the last cell tries to leave as well, so it can beep a second time. In "02/30/26"
    // the 3 is refused and its cell stays blank, the 0 goes into the next cell, and the final 6
    // then finds the date not whole: two beeps.
    int beeps;
  } cases[] = {
      // The delimiter typed after the editor typed it steps over it.
      {"MDY/", "", "12/15/26", '6', "12/15/26", 0},
      {"DMY.", "", "31.12.26", '6', "31.12.26", 0},
      {"YMD.", "", "26.02.28", '8', "26.02.28", 0},
      // Elsewhere, and a second one, and another order's, it is refused.
      {"MDY/", "", "1/<Esc>", 27, "1", 1},
      {"MDY/", "", "12//<Esc>", 27, "12/", 1},
      {"DMY.", "", "31/12.26", '6', "31.12.26", 1},
      // An impossible digit does not push the ones after it into its part.
      {"MDY/", "", "02/30/26<Esc>", 27, "02/ 0/26", 2},
      {"YMD/", "", "26/02/30<Esc>", 27, "26/02/ 0", 2},
      {"DMY/", "", "32/04/26<Esc>", 27, "3 /04/26", 2},
      // Incomplete parts: refused, and edited again from the missing digit.
      {"MDY/", "", "1215<Enter><Esc>", 27, "12/15/", 1},
      {"MDY/", "", "1215<Enter>26", '6', "12/15/26", 1},
      {"MDY/", "", "12152<Down><Esc>", 27, "12/15/2", 1},
      {"DMY.", "", "3112<Enter>26", '6', "31.12.26", 1},
      {"YMD/", "", "2612<Enter><CtrlPgDn>01", '1', "26/12/01", 2},
      {"MDY/", "12/15/26", "<Right>3<Enter>1<Enter>", 13, "11/15/26", 2},
      // A whole text that is no date (insert mode can make one) is refused.
      {"MDY/", "01/31/26", "<Ins>0<Enter><Esc>", 27, "00/31/26", 1},
      // Esc leaves whatever the text.
      {"MDY/", "", "12<Esc>", 27, "12/", 0},
  };
  for (const auto& c : cases) {
    // The order has to be set before the edit, since both the key checks and the date picture read
    // it from the settings.
    form_test::start_form_test(c.order);
    FieldRun r = run_field({.type = 'D', .length = 9, .initial = c.initial}, c.keys);
    // The same keys could stand in rows of different orders, so a failure names the order too.
    SCOPED_TRACE(std::string(c.order) + " " + c.keys);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.beeps, c.beeps);
  }
}

TEST_F(EditField, PicturedText) {
  // Mask and position types run side by side: each of the seven digit places has its own I, and
  // position 3 is the hyphen in both.
  const TestField phone{.type = 'P', .length = 9, .mask = "999-9999", .position_types = "III-IIII"};
  // The editor puts in mask punctuation itself, so seven digits fill eight cells. With the mask
  // "-99" the hyphen is there before any key, and finish_typed clears a text that is nothing else.
  // Edits keep within a segment: inserting 9 before "12" pushes the 2 out and gives "91", and
  // Backspace at position 1 leaves "2 ", whose 2 the 7 then replaces.
  const EditCase cases[] = {
      {"punctuation typed by the editor", phone, "5551234", '4', 0, "555-1234", 0},
      {"position types refuse", phone, "55a5<Enter>", 13, 0, "555-", 1},
      {"only the automatic punctuation is no text",
       {.type = 'P', .length = 5, .mask = "-99", .position_types = "AII"}, "<Enter>", 13, 0, "", 0},
      {"insert within a segment loses its last character",
       {.type = 'P', .length = 6, .initial = "12-34", .mask = "99-99", .position_types = "II-II"},
       "<Ins>9<Enter>", 13, 0, "91-34", 0},
      {"Backspace within a segment",
       {.type = 'P', .length = 6, .initial = "12-34", .mask = "99-99", .position_types = "II-II"},
       "<Right><BS>7<Enter>", 13, 0, "7 -34", 0},
  };
  expect_edits(cases, std::size(cases));
}

TEST_F(EditField, NumbersBoundsAndDisplayForms) {
  const struct {
    TestField field;
    const char* keys;
    const char* value;
    double number;
    const char* shown;
  } cases[] = {
      {{.type = 'I', .length = 4, .maximum = "99", .minimum = "1"}, "150<Enter>", "99", 99.0, "99 "},
      {{.type = 'I', .length = 4, .maximum = "99", .minimum = "1"}, "0<Enter>", "1", 1.0, "1  "},
      {{.type = 'N', .length = 10}, "1234567<Enter>", "1234567", 1234567.0, "1,234,567"},
      {{.type = 'N', .length = 10}, "-1234<Enter>", "-1234", -1234.0, "   -1,234"},
      {{.type = 'N', .length = 10}, "007<Enter>", "007", 7.0, "        7"},
      {{.type = 'N', .length = 10}, "0<Enter>", "0", 0.0, "        0"},
      {{.type = 'M', .length = 10}, "1234.56<Enter>", "1234.56", 1234.56, " 1,234.56"},
      {{.type = 'M', .length = 10}, "0.5<Enter>", "0.5", 0.5, "       .5"},
      {{.type = 'R', .length = 6}, "42<Enter>", "42", 42.0, "   42"},
      {{.type = 'I', .length = 8, .maximum = "32767", .minimum = "0"}, "40000<Enter>", "32767",
       32767.0, "32767  "},
  };
  for (const auto& c : cases) {
    form_test::start_form_test();
    FieldRun r = run_field(c.field, c.keys);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(r.value, c.value);
    EXPECT_DOUBLE_EQ(r.numeric, c.number);
    // Both sides count every cell, blanks included: length 10 gives nine characters, which
    // "1,234,567" fills exactly.
    EXPECT_EQ(r.cells, c.shown);
    EXPECT_EQ(r.cells_attr, form_test::kFieldAttr);
  }
  // An empty numeric field leaves the numeric value alone.
  FieldRun r = run_field({.type = 'N'}, "<Enter>", 5.0);
  // finish_typed sets the number only for a text that is not empty, so the 5.0 given beforehand
  // has to survive.
  EXPECT_DOUBLE_EQ(r.numeric, 5.0);
}

TEST_F(EditField, ScreenWhileEditing) {
  FieldRun r = run_field({.type = 'D', .length = 9, .prompt = "Enter the date"}, "1<Ins>2<Esc>");
  // There is one wait for each key, taken before the key acts: waits[0] is the field as opened and
  // waits[3] is what the 2 left behind. This has to be an ASSERT because the entries are read
  // below.
  ASSERT_EQ(r.waits.size(), 4u);
  // The date picture stands in the empty field, in the input colours,
  // the prompt on the message line and the underline cursor on cell 0.
  EXPECT_EQ(r.waits[0].cells, "MM/DD/YY");
  EXPECT_EQ(r.waits[0].cells_attr, form_test::kInputAttr);
  EXPECT_EQ(r.waits[0].cursor_column, 0);
  EXPECT_EQ(r.waits[0].cursor_start, 6);  // colour display: underline on lines 6-7
  EXPECT_EQ(r.waits[0].cursor_end, 7);
  EXPECT_NE(r.waits[0].message.find("Enter the date"), std::string::npos);
  // The typed text covers the picture from the left, and the places not reached yet go on showing
  // their letters.
  EXPECT_EQ(r.waits[1].cells, "1M/DD/YY");
  EXPECT_EQ(r.waits[1].cursor_column, 1);
  // Insert mode shows the block cursor.
  EXPECT_EQ(r.waits[2].cursor_start, 0);
  EXPECT_EQ(r.waits[2].cursor_end, 7);
  // 2 cannot be inserted into the month's last place, so it is typed over
  // it and insert mode goes off; the editor types the delimiter itself.
  EXPECT_EQ(r.waits[3].cells, "12/DD/YY");
  // The 2 went to position 1 and the delimiter to position 2, so the cursor stands on the first
  // digit of the day.
  EXPECT_EQ(r.waits[3].cursor_column, 3);
  EXPECT_EQ(r.waits[3].cursor_start, 6);
  // Leaving: the text alone in the field colours, the message line blank
  // in the screen colours, the cursor hidden.
  EXPECT_EQ(r.cells, "12/     ");
  EXPECT_EQ(r.cells_attr, form_test::kFieldAttr);
  // Row 24 is the message line, the last of the 25 rows.
  EXPECT_EQ(host::screen_row(24), std::string(80, ' '));
  EXPECT_EQ(host::cell_attr(24, 40), form_test::kScreenAttr);
  // Bit 5 of the start line is the one that switches the cursor off on a PC display.
  EXPECT_TRUE(host::pc().cursor_start & 0x20);
}

TEST_F(EditField, DateCorrectionIsRedrawnAtOnce) {
  FieldRun r = run_field({.type = 'D', .length = 9, .initial = "02/29/"}, "<End>97");
  ASSERT_GE(r.waits.size(), 3u);
  EXPECT_EQ(r.waits[0].cells, "02/29/YY");
  // This is the wait before the 7. The year's first digit corrects nothing, so the 29 is still
  // there; the 7 makes the year 1997, which has no February 29, and the day becomes 28.
  EXPECT_EQ(r.waits[2].cells, "02/29/9Y");
  EXPECT_EQ(r.value, "02/28/97");
  EXPECT_EQ(r.cells, "02/28/97");
}

TEST_F(EditField, MonochromeCursorShapes) {
  host::pc().equipment_word = host::kEquipmentMonochrome;
  FieldRun r = run_field({}, "<Ins>x<Ins><Esc>");
  ASSERT_EQ(r.waits.size(), 4u);
  // The monochrome character cell has 14 lines, so the underline starts at 12 and the insert block
  // runs from 0 to 13, against 6 and 0 to 7 on the colour display.
  EXPECT_EQ(r.waits[0].cursor_start, 12);
  EXPECT_EQ(r.waits[1].cursor_start, 0);
  EXPECT_EQ(r.waits[1].cursor_end, 13);
  EXPECT_EQ(r.waits[2].cursor_start, 0);  // insert mode stays on while typing
  EXPECT_EQ(r.waits[3].cursor_start, 12);
}

TEST_F(EditField, TypingAtTheStartBlanksTheOldValue) {
  FieldRun r = run_field({.initial = "ABCDEF"}, "x<Esc>");
  ASSERT_EQ(r.waits.size(), 2u);
  EXPECT_EQ(r.waits[0].cells, "ABCDEF   ");
  // The old letters go from the screen with the first key, not just from the value when the edit
  // ends.
  EXPECT_EQ(r.waits[1].cells, "x        ");
}

TEST_F(EditField, MaskIsRestoredAfterADateEdit) {
  FieldDef f = form_test::field_def_of({.type = 'D', .length = 9});
  // The pointer itself is kept for the comparison. During the edit the field points at a picture
  // on the heap that is released before edit_field returns, so a mask that was not put back would
  // point at freed memory.
  const char* empty_mask = f.mask_text;
  allocate_field_buffers(&f, 1);
  form_test::push_keys("<Esc>");
  uint16_t key = 0;
  edit_field(&f, &key);
  EXPECT_EQ(f.mask_text, empty_mask);
  free_field_buffers(&f, 1);
  EXPECT_EQ(f.value_text, nullptr);
  EXPECT_EQ(f.initial_value, nullptr);
}

// F1 with a real help page: the viewer shows it, restores the screen and
// the edit goes on at the same place with the same text.
TEST_F(EditField, HelpKeepsPositionAndText) {
  // mkdtemp writes the final name over the X characters, so this must be an array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/vrn_forms_help_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  char old_dir[4096];
  // The help file is opened by its bare name, so the test has to work inside the temporary
  // directory and needs the way back.
  ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
  ASSERT_EQ(chdir(dir_template), 0);
  int16_t handle = host::dos_create("FORMTEST.MSG").handle();
  // DOS keeps handles 0 to 4 for its standard devices, so a file gets 5 or higher.
  ASSERT_GE(handle, 5);
  ASSERT_EQ(start_message_file(handle), 0);
  const char* lines[] = {"                Form help", "Type the value."};
  // Page 7 is the number the field below gives as its help page.
  ASSERT_EQ(write_message_lines(handle, 7, MessageWindow{2, 8, 20, 60, 2}, lines, 2), 0);
  host::dos_close(handle);
  set_help_file_name("FORMTEST.MSG");
  ASSERT_EQ(show_help(0), 0);

  // The first Esc is meant for the help viewer. If the editor got it, the edit would end with
  // "ABC" and the keys after it would be left over.
  FieldRun r = run_field({.initial = "ABC", .row = 5, .column = 30, .help = 7},
                         "<Right><F1><Esc>x<Ins>y<Enter>");
  show_help(-1);
  // Going back and removing the directory come before the checks on the edit, so a failure there
  // does not leave later tests in the wrong directory.
  ASSERT_EQ(chdir(old_dir), 0);
  std::system((std::string("rm -rf ") + dir_template).c_str());

  // Waits: Right, F1, the help viewer's key, x, Ins, y, Enter.
  ASSERT_EQ(r.waits.size(), 7u);
  EXPECT_NE(r.waits[2].message.find("Press any key"), std::string::npos) << "help shown";
  EXPECT_EQ(host::screen_text().find("Type the value."), std::string::npos) << "help closed";
  // The fourth wait is the first one after the help closed; text and cursor are as they were when
  // F1 was pressed.
  EXPECT_EQ(r.waits[3].cells, "ABC      ");
  EXPECT_EQ(r.waits[3].cursor_column, 1);
  // From position 1 the x goes over the B, giving "AxC", and the y is inserted at position 2.
  EXPECT_EQ(r.value, "AxyC");
}

// Keys typed ahead go at the field's entry; pasted text (kept keys) does
// not, and what a full field cannot take of a pasted line is dropped up to
// its line end instead of spilling into the next field.
TEST_F(EditField, PastedTextSurvivesTheEntryFlush) {
  host::push_text("xy");
  // These keys differ from the "xy" above only in being kept. Had the flush spared both, the value
  // would be "xyab".
  host::push_kept_text("ab\r");
  FieldRun r = run_field({.length = 10}, "");
  EXPECT_EQ(r.value, "ab");
  EXPECT_EQ(r.key, 13);
  EXPECT_EQ(host::keys_left(), 0u);

  form_test::start_form_test();
  host::push_kept_text("abcdef\rgh");
  r = run_field({.length = 4}, "");
  // Three cells take "abc". The "def" and its line end are dropped without a beep, and "gh" stays
  // in the keyboard.
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(r.beeps, 0);
  EXPECT_EQ(host::keys_left(), 2u) << "the next line is left for the next field";

  // Typed keys beyond a full field are left as they always were.
  form_test::start_form_test();
  r = run_field({.length = 4}, "abcdef");
  EXPECT_EQ(r.value, "abc");
  // Keys that are not kept ones are not dropped, so "def" is still waiting after the c ended the
  // edit.
  EXPECT_EQ(host::keys_left(), 3u);
}

}  // namespace
}  // namespace vrn
