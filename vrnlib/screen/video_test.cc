// Video and keyboard primitives on the headless back end: attribute rules,
// cursor shapes, key codes, screen-area runs, timed waits, beeps and the
// software-interrupt call.
#include "vrnlib/screen/video.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/bios.h"
#include "host/clock.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/screen_counters.h"

namespace vrn {
namespace {

class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    reset_screen_counters();
  }
};

TEST_F(Video, AttributeBytesOfColourPairs) {
  struct Case {
    int16_t foreground, background;
    uint8_t attribute, scroll_attribute;
  };
  constexpr Case kCases[] = {
      {20, 1, 0x94, 0x94},  // blinking red on blue
      {7, 0, 0x07, 0x07},   {15, 7, 0x7F, 0x7F}, {16, 0, 0x80, 0x80},
      {31, 7, 0xFF, 0xFF},
      {3, 9, 0x13, 0x93},   // background above 7: the two rules part
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
    EXPECT_EQ(attribute_of({c.foreground, c.background}), c.attribute);
    EXPECT_EQ(scroll_attribute_of({c.foreground, c.background}), c.scroll_attribute);
  }
}

TEST_F(Video, WritesPutCellsWithAttributes) {
  set_cursor(3, 10);
  write_text("Hi", {20, 1});
  EXPECT_EQ(host::cell_char(3, 10), 'H');
  EXPECT_EQ(host::cell_char(3, 11), 'i');
  EXPECT_EQ(host::cell_attr(3, 11), 0x94);
  int16_t row, column;
  get_cursor(&row, &column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 12);

  // write_cell drops the blink: colour = foreground AND 7.
  write_cell('x', {20, 1});
  EXPECT_EQ(host::cell_attr(3, 12), 0x14);
  write_cell_advance('y', {2, 0});
  get_cursor(&row, &column);
  EXPECT_EQ(column, 13);

  set_cursor(5, 0);
  write_cells(3, '*', {14, 4});
  write_chars(2, '#');
  EXPECT_EQ(host::screen_row(5).substr(0, 4), "##* ");
  EXPECT_EQ(host::cell_attr(5, 0), 0x4E);  // write_chars keeps the attribute
  get_cursor(&row, &column);
  EXPECT_EQ(column, 0);  // neither moves the cursor

  uint8_t ch;
  int16_t fg, bg;
  set_cursor(3, 11);
  EXPECT_EQ(read_cell(&ch, &fg, &bg), 0);
  EXPECT_EQ(ch, 'i');
  EXPECT_EQ(fg, 20);
  EXPECT_EQ(bg, 1);

  set_cursor(0, 0);
  EXPECT_EQ(cursor_left(), -1);
  set_cursor(0, 1);
  EXPECT_EQ(cursor_left(), 0);
  get_cursor(&row, &column);
  EXPECT_EQ(column, 0);
}

TEST_F(Video, PositionOffTheScreenDrawsNothing) {
  const std::string before = host::screen_text();
  const int16_t positions[][2] = {{25, 0}, {-1, 0}, {0, -1}, {0, 80}, {300, 300}, {-32768, 5}};
  for (const auto& p : positions) {
    write_text_at(p[0], p[1], {15, 1}, "text off the screen");
    write_cells(100, 'X', {15, 1});
  }
  EXPECT_EQ(host::screen_text(), before);
}

TEST_F(Video, CursorShapesOnColourAndMonochrome) {
  struct Case {
    uint16_t equipment;
    int16_t hidden, start, end;
    int16_t result;
    uint8_t start_register, end_register;
  };
  constexpr uint16_t kColour = host::kEquipmentColour80, kMono = host::kEquipmentMonochrome;
  constexpr Case kCases[] = {
      {kColour, 0, 12, 13, 0, 6, 7},   {kMono, 0, 12, 13, 0, 12, 13},
      {kColour, 0, 0, 13, 0, 0, 13},   {kColour, 1, 0, 0, 0, 0x20, 0},
      {kColour, 0, 0, 14, -1, 0x06, 0x07},  // refused: registers as at reset
      {kMono, 0, -1, 13, -1, 0x06, 0x07},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.hidden << "," << c.start << "," << c.end);
    host::reset_pc();
    host::pc().equipment_word = c.equipment;
    EXPECT_EQ(set_cursor_shape(c.hidden, c.start, c.end), c.result);
    EXPECT_EQ(host::pc().cursor_start, c.start_register);
    EXPECT_EQ(host::pc().cursor_end, c.end_register);
  }
}

TEST_F(Video, DisplayTypeFromEquipmentWord) {
  const struct {
    uint16_t equipment;
    int16_t colour;
  } kCases[] = {{0x0030, 0}, {0x0020, 1}, {0x0010, 1}, {0x0000, 1}, {0xFFFF, 0}};
  for (const auto& c : kCases) {
    host::pc().equipment_word = c.equipment;
    EXPECT_EQ(is_colour_display(), c.colour) << c.equipment;
    EXPECT_EQ(is_monochrome_display(), 1 - c.colour) << c.equipment;
  }
}

TEST_F(Video, ReadKeyCodes) {
  struct Case {
    uint16_t word;
    uint16_t code;
    int16_t extended;
  };
  constexpr Case kCases[] = {
      {0x3B00, 59, 1},  // F1
      {0x0000, 3, 1},   // Ctrl-Break
      {0x2E03, 3, 1},   // Ctrl-C
      {0x1E61, 97, 0},  // a
      {0x1C0D, 13, 0},  // Enter
      {0x8400, 132, 1}, // Ctrl-PgUp
      {0x0E7F, 127, 0}, // Ctrl-Backspace
  };
  for (const Case& c : kCases) host::push_key_word(c.word);
  for (const Case& c : kCases) {
    uint16_t code = 0xFFFF;
    EXPECT_EQ(read_key(&code), c.extended) << std::hex << c.word;
    EXPECT_EQ(code, c.code) << std::hex << c.word;
  }
  host::push_extended(72);
  const KeyCode up = read_key_code();
  EXPECT_EQ(up.code, keys::up);
  EXPECT_TRUE(up.extended);
}

TEST_F(Video, KeyPollsLeaveOrTakeKeysAsTheySay) {
  uint16_t code = 0;
  EXPECT_EQ(key_waiting(), 0);
  EXPECT_EQ(read_key_if_waiting(&code), -1);
  host::push_char('q');
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(key_waiting(), 1);  // still there
  EXPECT_EQ(read_key_if_waiting(&code), 0);
  EXPECT_EQ(code, 'q');
  host::push_text("abc");
  host::push_extended(59);
  EXPECT_EQ(flush_keyboard(), 0);
  EXPECT_EQ(host::keys_left(), 0u);
}

TEST_F(Video, EscapePressedConsumesAnyWaitingKey) {
  EXPECT_FALSE(escape_pressed());
  host::push_char('a');
  host::push_char(27);
  host::push_extended(1);  // scan code 1 without a character: not Esc
  EXPECT_FALSE(escape_pressed());
  EXPECT_TRUE(escape_pressed());
  EXPECT_FALSE(escape_pressed());
  EXPECT_EQ(host::keys_left(), 0u);
}

TEST_F(Video, ScreenAreaRuns) {
  struct Case {
    int16_t top, left, bottom, right;
    uint32_t runs, bytes;
  };
  constexpr Case kCases[] = {
      {24, 0, 24, 79, 1, 160},
      {8, 5, 16, 75, 9, 1278},
      {0, 0, 24, 79, 1, 4000},
      {3, 0, 4, 78, 2, 316},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << "-" << c.bottom << "," << c.right);
    const size_t size = 2u * (c.bottom - c.top + 1) * (c.right - c.left + 1);
    std::vector<uint8_t> buffer(size);
    reset_screen_counters();
    EXPECT_EQ(save_screen_area(c.top, c.left, c.bottom, c.right, buffer.data()), 0);
    EXPECT_EQ(screen_counters().runs_copied, c.runs);
    EXPECT_EQ(screen_counters().bytes_copied, c.bytes);
    reset_screen_counters();
    EXPECT_EQ(restore_screen_area(c.top, c.left, c.bottom, c.right, buffer.data()), 0);
    EXPECT_EQ(screen_counters().runs_copied, c.runs);
  }
}

TEST_F(Video, SaveAndRestoreBringTheScreenBack) {
  for (int r = 0; r < 25; ++r) write_text_at(r, 0, {static_cast<int16_t>(r % 16), 1}, "row text 0123456789");
  const std::string before = host::screen_text();
  std::vector<uint8_t> buffer(2 * 9 * 71);
  ASSERT_EQ(save_screen_area(8, 5, 16, 75, buffer.data()), 0);
  EXPECT_EQ(buffer[0], host::cell_char(8, 5));
  EXPECT_EQ(buffer[1], host::cell_attr(8, 5));
  EXPECT_EQ(buffer[142], host::cell_char(9, 5));  // next row after 71 cells
  clear_screen_coloured({15, 4});
  ASSERT_EQ(restore_screen_area(8, 5, 16, 75, buffer.data()), 0);
  EXPECT_EQ(host::screen_row(8).substr(5, 14), before.substr(8 * 81 + 5, 14));
  EXPECT_EQ(host::cell_attr(8, 10), 0x18);  // colour 8 on blue came back
  EXPECT_EQ(host::cell_attr(7, 10), 0x4F);  // outside the area: still cleared
}

TEST_F(Video, ScreenAreasRefusedInGraphicsModesAndClippedOffTheScreen) {
  uint8_t buffer[18];
  for (int16_t mode : {4, 5, 6}) {
    set_video_mode(mode);
    EXPECT_EQ(save_screen_area(0, 0, 0, 8, buffer), -1) << mode;
    EXPECT_EQ(restore_screen_area(0, 0, 0, 8, buffer), -1) << mode;
  }
  set_video_mode(3);
  EXPECT_EQ(save_screen_area(5, 5, 4, 9, buffer), -2);  // inverted
  EXPECT_EQ(save_screen_area(0, 9, 0, 5, buffer), -2);

  // A 3x3 rectangle around (0, 0): only the cells on the screen are
  // copied, each to its place in the buffer of the whole rectangle.
  set_cursor(0, 0);
  write_cells(2, 'A', {7, 0});
  set_cursor(1, 0);
  write_cells(2, 'B', {7, 0});
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  EXPECT_EQ(save_screen_area(-1, -1, 1, 1, buffer), 0);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13}) EXPECT_EQ(buffer[i], 0xEE) << i;
  EXPECT_EQ(buffer[8], 'A');
  EXPECT_EQ(buffer[10], 'A');
  EXPECT_EQ(buffer[14], 'B');
  EXPECT_EQ(buffer[16], 'B');
}

TEST_F(Video, WaitTimeOrKeyRefusesArgumentsOutOfRange) {
  const struct {
    int16_t h, m, s, hs, result;
  } kCases[] = {{24, 0, 0, 0, -1}, {-1, 0, 0, 0, -1}, {0, 60, 0, 0, -2}, {0, -1, 0, 0, -2},
                {0, 0, 60, 0, -3}, {0, 0, -5, 0, -3}, {0, 0, 0, 100, -4}, {0, 0, 0, -1, -4},
                {24, 60, 60, 100, -1}};
  host::set_clock_step(0);  // a wait that starts would never end: none may start
  for (const auto& c : kCases)
    EXPECT_EQ(wait_time_or_key(c.h, c.m, c.s, c.hs), c.result) << c.h << c.m << c.s << c.hs;
}

uint64_t hundredths_of(const host::DateTime& t) {
  return ((t.hours * 60ull + t.minutes) * 60ull + t.seconds) * 100ull + t.hundredths;
}

TEST_F(Video, WaitTimeOrKeyWaitsTheTimeAcrossMidnight) {
  host::set_clock(host::DateTime{1993, 7, 2, 5, 23, 59, 50, 0});
  host::set_clock_step(7);
  EXPECT_EQ(wait_time_or_key(0, 0, 20, 0), 0);
  const host::DateTime after = host::clock_now();
  EXPECT_EQ(after.day, 3);
  EXPECT_GE(hundredths_of(after), 1000u);  // 00:00:10
  EXPECT_LT(hundredths_of(after), 1030u);

  host::set_clock(host::DateTime{1993, 7, 2, 5, 12, 0, 0, 0});
  host::set_clock_step(50);
  EXPECT_EQ(wait_time_or_key(0, 1, 0, 0), 0);
  const uint64_t t = hundredths_of(host::clock_now());
  EXPECT_GE(t, 12 * 360000u + 6000u);
  EXPECT_LT(t, 12 * 360000u + 6200u);
}

TEST_F(Video, WaitTimeOrKeyEndsAtOnceForAWaitingKeyAndLeavesIt) {
  host::set_clock_step(1);
  host::push_char('k');
  const uint64_t start = hundredths_of(host::clock_now());
  EXPECT_EQ(wait_time_or_key(0, 1, 0, 0), 0);
  EXPECT_LT(hundredths_of(host::clock_now()) - start, 10u);
  uint16_t code = 0;
  EXPECT_EQ(read_key(&code), 0);
  EXPECT_EQ(code, 'k');
}

TEST_F(Video, ElapsedTimeBorrowsUnitByUnit) {
  struct Case {
    int16_t start[4], now[4];
    int16_t elapsed[4];
    double seconds;
  };
  constexpr Case kCases[] = {
      {{23, 59, 50, 0}, {0, 0, 10, 0}, {0, 0, 20, 0}, 20.0},
      {{12, 0, 0, 50}, {12, 0, 1, 25}, {0, 0, 0, 75}, 0.75},
      {{8, 30, 0, 0}, {8, 30, 0, 0}, {0, 0, 0, 0}, 0.0},
      {{10, 30, 0, 0}, {10, 29, 59, 99}, {23, 59, 59, 99}, 86399.99},
      {{1, 2, 3, 4}, {3, 5, 7, 9}, {2, 3, 4, 5}, 7384.05},
  };
  for (const Case& c : kCases) {
    int16_t h, m, s, hs;
    const double seconds = elapsed_time(c.start[0], c.start[1], c.start[2], c.start[3], c.now[0],
                                        c.now[1], c.now[2], c.now[3], &h, &m, &s, &hs);
    EXPECT_NEAR(seconds, c.seconds, 1e-9);
    EXPECT_EQ(h, c.elapsed[0]);
    EXPECT_EQ(m, c.elapsed[1]);
    EXPECT_EQ(s, c.elapsed[2]);
    EXPECT_EQ(hs, c.elapsed[3]);
  }
}

TEST_F(Video, BeepsSoundForTheirTicksAndLeaveTheSpeakerOff) {
  error_beep();
  short_beep();
  ASSERT_EQ(host::beep_count(500), 2);
  std::vector<host::SoundEvent> s;
  for (const auto& e : host::sounds())
    if (e.frequency == 500) s.push_back(e);
  EXPECT_GE(s[0].ticks, 4u);
  EXPECT_LE(s[0].ticks, 5u);
  EXPECT_GE(s[1].ticks, 2u);
  EXPECT_LE(s[1].ticks, 3u);
  EXPECT_FALSE(host::pc().speaker_on);

  // Frequency 0: silent, but it still waits four ticks.
  host::clear_sounds();
  const uint32_t before = host::timer_ticks();
  beep(0, 4);
  EXPECT_GE(host::timer_ticks() - before, 4u);
  EXPECT_EQ(host::beep_count(500), 0);
  for (const auto& e : host::sounds()) EXPECT_EQ(e.frequency, 0);
  EXPECT_FALSE(host::pc().speaker_on);
}

TEST_F(Video, IssueInterrupt) {
  RegisterBlock in, out;
  in.ah = 0x0F;
  // Interrupt 0 is skipped and clears the output block.
  out.ds = out.es = out.si = out.di = out.ah = out.al = out.bh = out.bl = 0xFFFF;
  out.ch = out.cl = out.dh = out.dl = 0xFFFF;
  EXPECT_EQ(issue_interrupt(0, &in, &out), 0);
  const uint16_t* words = &out.ds;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(words[i], 0) << i;

  // Video 0Fh: mode in AL, columns in AH; each 8-bit register in its own word.
  EXPECT_EQ(issue_interrupt(0x10, &in, &out), 0);
  EXPECT_EQ(out.al, 3);
  EXPECT_EQ(out.ah, 80);

  // Equipment word comes back in AH:AL.
  EXPECT_EQ(issue_interrupt(0x11, &in, &out), 0);
  EXPECT_EQ((out.ah << 8) | out.al, host::pc().equipment_word);

  // A failing service: carry set, AX = 1 is the result.
  in = RegisterBlock{};
  in.ah = 0x99;
  EXPECT_EQ(issue_interrupt(0x21, &in, &out), 1);
  EXPECT_EQ(issue_interrupt(0x33, &in, &out), 1);

  // DS and ES travel unless 0.
  in = RegisterBlock{};
  in.ah = 0x2C;
  in.ds = 0x1234;
  in.es = 0;
  EXPECT_EQ(issue_interrupt(0x21, &in, &out), 0);
  EXPECT_EQ(out.ds, 0x1234);
  EXPECT_EQ(out.es, 0);
  EXPECT_EQ(out.ch, 12);  // the headless clock starts at 12:00
}

TEST_F(Video, ClearingAndModes) {
  write_text_at(10, 10, {15, 4}, "text");
  EXPECT_EQ(clear_screen_coloured({20, 1}), 0);
  EXPECT_EQ(host::cell_char(10, 10), ' ');
  EXPECT_EQ(host::cell_attr(24, 79), 0x94);
  int16_t row, column;
  get_cursor(&row, &column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);

  set_cursor(5, 5);
  EXPECT_EQ(clear_screen(), 0);
  EXPECT_EQ(host::cell_attr(24, 79), 0x07);
  get_cursor(&row, &column);
  EXPECT_EQ(row + column, 0);

  const struct {
    int16_t code, mode, columns;
    bool palette_set;
  } kModes[] = {{0, 3, 80, true}, {1, 4, 80, true}, {2, 6, 80, false}, {7, 7, 80, true},
                {-1, 0x7F, 80, true}};
  for (const auto& m : kModes) {
    host::reset_pc();
    set_video_mode_and_palette(m.code, 2, 5);
    int16_t mode, columns, page;
    get_video_mode(&mode, &columns, &page);
    EXPECT_EQ(mode, m.mode) << m.code;
    EXPECT_EQ(columns, m.columns) << m.code;
    EXPECT_EQ(host::pc().palette_id, m.palette_set ? 2 : 0) << m.code;
    EXPECT_EQ(host::pc().palette_background, m.palette_set ? 5 : 0) << m.code;
  }
}

}  // namespace
}  // namespace vrn
