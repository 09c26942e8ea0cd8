// Boxes, dividers, windows, scrolling, blanking, centred text, the yes/no
// questions and the dialog pattern on the headless back end.
#include "vrnlib/screen/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/screen_picture.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/screen/screen_counters.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

using pictures::attribute_picture;
using pictures::picture_is;
using pictures::screen_picture;

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    reset_screen_counters();
  }
  // Fills the screen with a pattern so that any change shows.
  static void fill_screen() {
    for (int16_t r = 0; r < 25; ++r) {
      set_cursor(r, 0);
      write_cells(80, static_cast<uint8_t>('a' + r % 26), {static_cast<int16_t>(r % 16), 2});
    }
  }
  static std::string screen_with_attributes() {
    std::string s;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        s.push_back(static_cast<char>(host::cell_char(r, c)));
        s.push_back(static_cast<char>(host::cell_attr(r, c)));
      }
    return s;
  }
};

TEST_F(Windows, BoxFrameAndCentredTitle) {
  fill_screen();
  draw_box(0, 18, 0, 79, 3, 14, 1, 15, " Master Ticker List ");
  // The frame in its colours, the title in the title foreground on the
  // frame's background; inside and below nothing changed.
  EXPECT_TRUE(picture_is(screen_picture({0, 0, 19, 79}), R"(
╒════════════════════════════ Master Ticker List ══════════════════════════════╕
│bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb│
│cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc│
│dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd│
│eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee│
│ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff│
│gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg│
│hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh│
│iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii│
│jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj│
│kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk│
│llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll│
│mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm│
│nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn│
│oooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo│
│pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp│
│qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq│
│rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr│
╘══════════════════════════════════════════════════════════════════════════════╛
tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt)"));
  EXPECT_TRUE(picture_is(attribute_picture({{0x1E, 'f'}, {0x1F, 't'}}, {0, 0, 19, 79}), R"(
fffffffffffffffffffffffffffffttttttttttttttttttttfffffffffffffffffffffffffffffff
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
................................................................................)"));
}

TEST_F(Windows, BoxesThatDrawNothing) {
  const struct {
    int16_t top, bottom, left, right, style;
  } kCases[] = {
      {5, 10, 10, 11, 1},  // inner width 0
      {5, 10, 12, 10, 1},  // inverted
      {5, 5, 10, 40, 1},   // no height
      {9, 5, 10, 40, 1},
      {5, 10, 10, 40, 6},  // no such style
      {5, 10, 10, 40, -1},
  };
  fill_screen();
  const std::string before = screen_with_attributes();
  for (const auto& c : kCases) {
    draw_box(c.top, c.bottom, c.left, c.right, c.style, 15, 1, 15, " T ");
    EXPECT_EQ(screen_with_attributes(), before) << c.top << " " << c.left << " " << c.style;
  }
}

TEST_F(Windows, TitlesEmptyOrMarkedWithAmpersandAreNotDrawn) {
  for (const char* title : {"", "& Hidden ", "&"}) {
    host::reset_pc();
    draw_box(2, 6, 10, 50, 1, 7, 0, 15, title);
    std::string expected(41, static_cast<char>(196));
    expected.front() = static_cast<char>(218);
    expected.back() = static_cast<char>(191);
    EXPECT_EQ(host::screen_row(2).substr(10, 41), expected) << title;
  }
}

TEST_F(Windows, FrameStylesUseTheirCharacters) {
  // Each style drawn over the pattern, with a column either side; style 0
  // writes NULs, style 4 spaces.
  const char* const kStyles[6] = {
      R"(
b␀␀␀␀b
c␀cc␀c
d␀␀␀␀d)",
      R"(
b┌──┐b
c│cc│c
d└──┘d)",
      R"(
b╔══╗b
c║cc║c
d╚══╝d)",
      R"(
b╒══╕b
c│cc│c
d╘══╛d)",
      R"(
b    b
c cc c
d    d)",
      R"(
b┌  ┐b
c cc c
d└  ┘d)",
  };
  for (int16_t style = 0; style < 6; ++style) {
    host::reset_pc();
    fill_screen();
    draw_box(1, 3, 1, 4, style, 7, 0, 7, "");
    EXPECT_TRUE(picture_is(screen_picture({1, 0, 3, 5}, U'␀'), kStyles[style])) << "style " << style;
  }
}

TEST_F(Windows, DividerRunsFromTeeToTee) {
  draw_divider(4, 10, 5, 15, 1);
  const std::string row = host::screen_row(4);
  EXPECT_EQ(static_cast<uint8_t>(row[10]), 195);
  for (int c = 11; c <= 14; ++c) EXPECT_EQ(static_cast<uint8_t>(row[c]), 196) << c;
  EXPECT_EQ(static_cast<uint8_t>(row[15]), 180);
  EXPECT_EQ(row[16], ' ');
  EXPECT_EQ(host::cell_attr(4, 12), 0x1F);
}

TEST_F(Windows, OpenWindowWidensFromTheMiddleThenFramesAndBlanks) {
  fill_screen();
  open_window(5, 3, 75, 10, 3, 14, 1, 15, " Title ");
  EXPECT_EQ(screen_counters().window_band_steps, 18u);
  EXPECT_EQ(host::pc().cursor_start & 0x20, 0x20);  // cursor hidden
  // Columns 3 to 77 of rows 2 to 11: framed, blanked in the frame's
  // colours, and nothing changed around the window.
  EXPECT_TRUE(picture_is(screen_picture({2, 3, 11, 77}), R"(
ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
dd╒═══════════════════════════════ Title ═══════════════════════════════╕dd
ee│                                                                     │ee
ff│                                                                     │ff
gg│                                                                     │gg
hh│                                                                     │hh
ii│                                                                     │ii
jj│                                                                     │jj
kk╘═════════════════════════════════════════════════════════════════════╛kk
lllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll)"));
  EXPECT_TRUE(picture_is(attribute_picture({{0x1E, 'f'}, {0x1F, 't'}}, {2, 3, 11, 77}), R"(
...........................................................................
..fffffffffffffffffffffffffffffffftttttttffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
..fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff..
...........................................................................)"));

  const struct {
    int16_t left, right;
    uint32_t steps;
  } kSteps[] = {{5, 75, 18}, {0, 79, 20}, {10, 11, 0}, {10, 14, 1}, {10, 15, 1}, {10, 16, 2}};
  for (const auto& s : kSteps) {
    open_window(s.left, 2, s.right, 6, 4, 7, 0, 7, "");
    EXPECT_EQ(screen_counters().window_band_steps, s.steps) << s.left << "-" << s.right;
  }
}

TEST_F(Windows, BandCoversTheWindowButItsLeftColumn) {
  // A window of one row has no frame or inside to draw: only the band shows.
  fill_screen();
  open_window(5, 10, 75, 10, 3, 14, 1, 15, "");
  const std::string row = host::screen_row(10);
  EXPECT_EQ(row.substr(6, 70), std::string(70, ' '));
  EXPECT_EQ(row[5], 'k');
  EXPECT_EQ(row[76], 'k');
  EXPECT_EQ(host::cell_attr(10, 6), 0x1E);
  EXPECT_EQ(host::cell_attr(10, 75), 0x1E);
  EXPECT_EQ(host::cell_char(9, 40), 'j');
}

TEST_F(Windows, BandOfANarrowWindowStaysInsideIt) {
  // Window 10..16: half 3, steps 0 and 2 write columns 13-14 and 11-12, 15-16.
  fill_screen();
  open_window(10, 5, 16, 7, 0, 7, 0, 7, "&");
  EXPECT_EQ(host::cell_char(6, 9), 'g');
  EXPECT_EQ(host::cell_char(6, 17), 'g');
}

TEST_F(Windows, ScrollWindowRefusals) {
  const struct {
    int16_t lines, top, left, bottom, right;
  } kRefused[] = {
      {1, 5, 0, 5, 79},    // one row, one line
      {-1, 0, 0, 5, 79},   {0, -1, 0, 5, 79}, {0, 0, -1, 5, 79}, {0, 0, 0, -1, 79},
      {0, 0, 0, 5, -1},    {0, 0, 0, 25, 79}, {0, 0, 81, 5, 81}, {0, 0, 0, 5, 81},
      {0, 6, 0, 5, 79},    {0, 0, 10, 5, 9},  {7, 0, 0, 5, 79},
      {0, 0, 80, 5, 80},   // left 80 is beyond the last column
  };
  fill_screen();
  const std::string before = screen_with_attributes();
  for (const auto& c : kRefused) {
    EXPECT_EQ(scroll_window(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, 0), -1)
        << c.lines << " " << c.top << "," << c.left << " " << c.bottom << "," << c.right;
  }
  EXPECT_EQ(screen_with_attributes(), before);
}

TEST_F(Windows, ScrollWindowMovesAndBlanks) {
  fill_screen();
  EXPECT_EQ(scroll_window(0, 15, 4, 5, 0, 5, 79, 0), 0);  // one row, 0 lines: blanked
  EXPECT_EQ(host::screen_row(5), std::string(80, ' '));
  EXPECT_EQ(host::cell_attr(5, 0), 0x4F);
  EXPECT_EQ(host::cell_char(4, 0), 'e');

  EXPECT_EQ(scroll_window(1, 7, 0, 10, 10, 12, 20, 0), 0);  // up
  EXPECT_EQ(host::cell_char(10, 10), 'l');
  EXPECT_EQ(host::cell_char(11, 10), 'm');
  EXPECT_EQ(host::cell_char(12, 10), ' ');
  EXPECT_EQ(host::cell_char(10, 9), 'k');

  EXPECT_EQ(scroll_window(2, 20, 1, 15, 0, 20, 80, 1), 0);  // down, right = columns
  EXPECT_EQ(host::cell_char(15, 0), ' ');
  EXPECT_EQ(host::cell_attr(16, 79), 0x94);
  EXPECT_EQ(host::cell_char(17, 79), 'p');
}

TEST_F(Windows, BlankCellsWrapsAtLineEndsAndStopsAtTheScreenEdge) {
  struct Case {
    int16_t row, column, count, result;
    int cells[4][2];  // the blanked cells, -1 for none
  };
  const Case kCases[] = {
      {21, 78, 4, 4, {{21, 78}, {21, 79}, {22, 0}, {22, 1}}},
      {0, 1, -4, 2, {{0, 1}, {0, 0}, {-1, -1}, {-1, -1}}},
      {24, 78, 5, 2, {{24, 78}, {24, 79}, {-1, -1}, {-1, -1}}},
      {3, 0, -2, 2, {{3, 0}, {2, 79}, {-1, -1}, {-1, -1}}},
      {7, 7, 0, 0, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " x " << c.count);
    fill_screen();
    const std::string before = screen_with_attributes();
    EXPECT_EQ(blank_cells(c.row, c.column, c.count), c.result);
    std::string expected = before;
    for (const auto& cell : c.cells)
      if (cell[0] >= 0) expected[(cell[0] * 80 + cell[1]) * 2] = ' ';
    EXPECT_EQ(screen_with_attributes(), expected);  // attributes kept
  }
  EXPECT_EQ(blank_cells(25, 0, 1), -1);
  EXPECT_EQ(blank_cells(-1, 0, 1), -1);
  EXPECT_EQ(blank_cells(0, 80, 1), -2);
  EXPECT_EQ(blank_cells(0, -1, 1), -2);
  EXPECT_EQ(blank_cells(24, 79, -32768), 2000);  // the whole screen, then row -1
  set_video_mode(1);                             // 40 columns
  EXPECT_EQ(blank_cells(0, 40, 1), -2);
  EXPECT_EQ(blank_cells(0, 39, 2), 2);
}

TEST_F(Windows, CentreTextOnTheCursorRow) {
  set_cursor(6, 0);
  EXPECT_EQ(centre_text("abcd", 15, 1), 0);
  EXPECT_EQ(host::screen_row(6).find("abcd"), 38u);
  EXPECT_EQ(host::cell_attr(6, 38), 0x1F);
  set_cursor(7, 3);
  EXPECT_EQ(centre_text("abc", 7, 0), 0);
  EXPECT_EQ(host::screen_row(7).find("abc"), 38u);
  const std::string before = host::screen_text();
  EXPECT_EQ(centre_text("", 7, 0), -1);
  EXPECT_EQ(host::screen_text(), before);

  // Wider than the row: the part that fits, on that row alone.
  const std::string wide = std::string(80, 'w') + "tail";
  set_cursor(9, 0);
  EXPECT_EQ(centre_text(wide.c_str(), 7, 0), 0);
  EXPECT_EQ(host::screen_row(9), std::string(80, 'w'));
  EXPECT_EQ(host::screen_row(10), std::string(80, ' '));
}

TEST_F(Windows, MessageLineIsBlankedThenCentred) {
  fill_screen();
  show_message_line("Press F1 for help", {14, 4});
  EXPECT_EQ(host::screen_row(24),
            std::string(31, ' ') + "Press F1 for help" + std::string(32, ' '));
  EXPECT_EQ(host::cell_attr(24, 0), 0x4E);
  EXPECT_EQ(host::cell_attr(24, 79), 0x4E);
  clear_message_line({7, 0});
  EXPECT_EQ(host::screen_row(24), std::string(80, ' '));
  EXPECT_EQ(host::cell_attr(24, 40), 0x07);
  EXPECT_EQ(host::cell_char(23, 0), 'x');
}

TEST_F(Windows, YesNoAnswers) {
  const struct {
    uint16_t word;
    int16_t answer;
  } kCases[] = {{'Y', 1}, {'y', 1}, {'N', 0}, {'n', 0}};
  for (const auto& c : kCases) {
    host::push_key_word(c.word);
    EXPECT_EQ(ask_yes_no(1), c.answer) << c.word;
    host::push_key_word(c.word);
    EXPECT_EQ(ask_yes_no_or_key(1, 0, keys::enter), c.answer) << c.word;
  }
  EXPECT_EQ(host::beep_count(500), 0);
}

TEST_F(Windows, AskYesNoOrKeyEndsOnItsKeyAndBeepsOnOthers) {
  host::push_char('x');
  host::push_extended(59);           // F1
  host::push_key_word(0x1559);       // Y with its scan code
  EXPECT_EQ(ask_yes_no_or_key(1, 0, keys::enter), 1);
  EXPECT_EQ(host::beep_count(500), 2);

  host::clear_sounds();
  host::push_extended(13);  // scan code 13 extended: not the Enter key
  host::push_char(27);
  host::push_char(13);
  EXPECT_EQ(ask_yes_no_or_key(1, 0, keys::enter), -1);
  EXPECT_EQ(host::beep_count(500), 2);
  for (const auto& s : host::sounds()) EXPECT_LE(s.ticks, 3u);  // short beeps

  host::clear_sounds();
  host::push_char('q');
  host::push_char(27);
  EXPECT_EQ(ask_yes_no_or_key(0, 0, keys::esc), -1);
  EXPECT_EQ(host::beep_count(500), 0);  // beep flag off

  host::push_extended(keys::f1);
  EXPECT_EQ(ask_yes_no_or_key(1, 1, keys::f1), -1);
}

TEST_F(Windows, DialogAnswerShowsNoAndEchoes) {
  settings.input_colours = {15, 4};
  settings.field_colours = {0, 7};
  const ColourPair echo{14, 1};

  host::push_char('y');
  EXPECT_EQ(ask_dialog_answer(10, 40, echo, true, 0, keys::enter), 1);
  EXPECT_EQ(host::screen_row(10).substr(40, 3), "Yes");
  EXPECT_EQ(host::cell_attr(10, 41), 0x1E);
  EXPECT_EQ(host::pc().cursor_start & 0x20, 0x20);

  host::push_char(13);
  EXPECT_EQ(ask_dialog_answer(12, 40, echo, true, 0, keys::enter), -1);
  EXPECT_EQ(host::screen_row(12).substr(40, 3), "No ");
  EXPECT_EQ(host::cell_attr(12, 40), 0x4F);  // N in the input colours
  EXPECT_EQ(host::cell_attr(12, 41), 0x70);  // o in the field colours

  host::push_char('n');
  EXPECT_EQ(ask_dialog_answer(14, 40, echo, false, 0, 0), 0);
  EXPECT_EQ(host::cell_attr(14, 40), 0x1E);
  settings = Settings{};
}

TEST_F(Windows, DialogPatternRestoresTheScreenAndGivesTheBufferBack) {
  fill_screen();
  const std::string before = screen_with_attributes();
  const int32_t allocations = heap_counters().allocations;
  const int32_t frees = heap_counters().frees;

  SavedArea area = save_area(2, 5, 6, 75);
  ASSERT_NE(area.buffer, nullptr);
  scroll_window(0, 7, 1, 2, 5, 6, 75, 1);
  draw_box(2, 6, 5, 75, 4, 15, 3, 15, " DELETE TICKER DATA FILE ");
  write_text_at(4, 10, {7, 1}, "Delete the ticker data file?");
  restore_area(&area);

  EXPECT_EQ(area.buffer, nullptr);
  EXPECT_EQ(screen_with_attributes(), before);
  EXPECT_EQ(heap_counters().allocations, allocations + 1);
  EXPECT_EQ(heap_counters().frees, frees + 1);
}

TEST_F(Windows, SavedAreaIsClippedToTheScreen) {
  fill_screen();
  const std::string before = screen_with_attributes();
  SavedArea area = save_area(-3, -10, 30, 200);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.bottom, 24);
  EXPECT_EQ(area.right, 79);
  clear_screen();
  restore_area(&area);
  EXPECT_EQ(screen_with_attributes(), before);

  const int32_t allocations = heap_counters().allocations;
  SavedArea off = save_area(30, 0, 40, 10);  // nothing on the screen
  EXPECT_EQ(off.buffer, nullptr);
  restore_area(&off);
  EXPECT_EQ(heap_counters().allocations, allocations);
}

}  // namespace
}  // namespace vrn
