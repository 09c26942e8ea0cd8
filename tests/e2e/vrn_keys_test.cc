// vrn-keys in a real terminal (tmux): frames as box-drawing characters,
// CGA colours as the right terminal colours, every key of the key table
// typed as README says arriving with its code and extended flag, the
// terminal back in its normal modes after every way out, and the wait for
// a terminal that is too small.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

const std::string kProgram = program_path("vrn-keys");
constexpr const char* kQuestion = "Do the frames and colours look right";

// Starts vrn-keys and answers its question, so that keys are shown.
void answer_question(TmuxSession& s) {
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  s.send_key("y");
  ASSERT_TRUE(s.wait_for_text("Keys pressed")) << s.screen_text();
}

TEST(VrnKeys, FrameStylesAreBoxDrawingCharacters) {
  TmuxSession s(kProgram);
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  std::string top = s.screen_row(0), side = s.screen_row(1), bottom = s.screen_row(3);
  EXPECT_NE(top.find("┌ Style 1 ─┐"), std::string::npos) << top;
  EXPECT_NE(top.find("╔ Style 2 ═╗"), std::string::npos) << top;
  EXPECT_NE(top.find("╒ Style 3 ═╕"), std::string::npos) << top;
  EXPECT_NE(side.find("│single    │"), std::string::npos) << side;
  EXPECT_NE(side.find("║double    ║"), std::string::npos) << side;
  EXPECT_NE(side.find("│dbl/single│"), std::string::npos) << side;
  EXPECT_NE(bottom.find("└──────────┘"), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("╚══════════╝"), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("╘══════════╛"), std::string::npos) << bottom;
  // Style 0 is NUL cells: blank, with the title.
  EXPECT_EQ(top.find("   Style 0    "), 0u) << top;
  EXPECT_NE(s.screen_row(4).find("├──────"), std::string::npos);
}

struct ColourCase {
  int cga_foreground, cga_background;
  int terminal_foreground, terminal_background;
};

// CGA blue is 1 and red 4; terminals have red 1 and blue 4.  Bright
// foregrounds are the terminal's colours 8-15 on a 256-colour terminal.
constexpr ColourCase kColours[] = {
    {1, 0, 4, 0}, {4, 0, 1, 0}, {6, 3, 3, 6}, {3, 4, 6, 1},
    {7, 5, 7, 5}, {12, 1, 9, 4}, {14, 6, 11, 3}, {9, 2, 12, 2},
};

TEST(VrnKeys, CgaColoursAreTheTerminalsColours) {
  TmuxSession s(kProgram);
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  auto cells = s.screen_cells();
  for (const ColourCase& c : kColours) {
    // The samples: foreground f on background b at row 7 + b, columns 6 + 4f .. +3 (" ff ").
    const CellStyle& cell = cells[7 + c.cga_background][6 + 4 * c.cga_foreground + 1];
    EXPECT_EQ(cell.foreground, c.terminal_foreground) << c.cga_foreground << " on " << c.cga_background;
    EXPECT_EQ(cell.background, c.terminal_background) << c.cga_foreground << " on " << c.cga_background;
    EXPECT_FALSE(cell.blink);
  }
  // Foreground 20 on 1: blinking red on blue.
  const CellStyle& blinking = cells[15][11];
  EXPECT_EQ(blinking.text, "b");
  EXPECT_TRUE(blinking.blink);
  EXPECT_EQ(blinking.foreground, 1);
  EXPECT_EQ(blinking.background, 4);
}

TEST(VrnKeys, TerminalWithoutColoursIsMonochrome) {
  SessionOptions o;
  o.term = "vt100";
  TmuxSession s(kProgram, o);
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  auto cells = s.screen_cells();
  EXPECT_EQ(cells[7][6 + 4 * 7 + 1].foreground, -1);  // no colour at all
  EXPECT_TRUE(cells[7 + 7][6 + 1].reverse);          // light background: reverse
  EXPECT_TRUE(cells[7][6 + 4 * 15 + 1].bold);         // bright: bold
}

struct KeyCase {
  const char* keys;     // tmux send-keys name, or literal text when literal is set
  bool literal;
  const char* shown;    // what vrn-keys shows after "Key n: "
};

// Every key of the key table, then the alternatives README gives.
constexpr KeyCase kKeys[] = {
    {"C-d", false, "code 4 (ordinary) Ctrl-D"},
    {"BSpace", false, "code 8 (ordinary) Backspace"},
    {"C-j", false, "code 10 (ordinary) Ctrl-Enter"},
    {"C-k", false, "code 11 (ordinary) Ctrl-K"},
    {"Enter", false, "code 13 (ordinary) Enter"},
    {"C-p", false, "code 16 (ordinary) Ctrl-P"},
    {"Escape", false, "code 27 (ordinary) Esc"},
    {"+", true, "code 43 (ordinary) +"},
    {"C-h", false, "code 127 (ordinary) Ctrl-Backspace"},
    {"C-c", false, "code 3 (extended) Ctrl-C"},
    {"F1", false, "code 59 (extended) F1"},
    {"F3", false, "code 61 (extended) F3"},
    {"S-F3", false, "code 86 (extended) Shift-F3"},
    {"Home", false, "code 71 (extended) Home"},
    {"Up", false, "code 72 (extended) Up"},
    {"PPage", false, "code 73 (extended) PgUp"},
    {"Left", false, "code 75 (extended) Left"},
    {"Right", false, "code 77 (extended) Right"},
    {"End", false, "code 79 (extended) End"},
    {"Down", false, "code 80 (extended) Down"},
    {"NPage", false, "code 81 (extended) PgDn"},
    {"IC", false, "code 82 (extended) Ins"},
    {"DC", false, "code 83 (extended) Del"},
    {"C-Left", false, "code 115 (extended) Ctrl-Left"},
    {"C-Right", false, "code 116 (extended) Ctrl-Right"},
    {"C-End", false, "code 117 (extended) Ctrl-End"},
    {"C-NPage", false, "code 118 (extended) Ctrl-PgDn"},
    {"C-Home", false, "code 119 (extended) Ctrl-Home"},
    {"C-PPage", false, "code 132 (extended) Ctrl-PgUp"},
    // Alternatives.
    {"M-Enter", false, "code 10 (ordinary) Ctrl-Enter"},
    {"M-BSpace", false, "code 127 (ordinary) Ctrl-Backspace"},
    {"M-Left", false, "code 115 (extended) Ctrl-Left"},
    {"M-b", false, "code 115 (extended) Ctrl-Left"},
    {"M-Right", false, "code 116 (extended) Ctrl-Right"},
    {"M-f", false, "code 116 (extended) Ctrl-Right"},
    {"M-End", false, "code 117 (extended) Ctrl-End"},
    {"M->", false, "code 117 (extended) Ctrl-End"},
    {"M-NPage", false, "code 118 (extended) Ctrl-PgDn"},
    {"M-Home", false, "code 119 (extended) Ctrl-Home"},
    {"M-<", false, "code 119 (extended) Ctrl-Home"},
    {"M-PPage", false, "code 132 (extended) Ctrl-PgUp"},
    {"M-h", false, "code 59 (extended) F1"},
    {"M-3", false, "code 61 (extended) F3"},
    {"M-i", false, "code 82 (extended) Ins"},
    // A character of code page 437's upper half typed as UTF-8.
    {"\xc3\xa9", true, "code 130 (ordinary)"},
    {"a", true, "code 97 (ordinary) 'a'"},
};

TEST(VrnKeys, EveryKeyArrivesWithItsCode) {
  TmuxSession s(kProgram);
  answer_question(s);
  int number = 0;
  for (const KeyCase& k : kKeys) {
    if (k.literal)
      s.send_text(k.keys);
    else
      s.send_key(k.keys);
    std::string expected = "Key " + std::to_string(++number) + ": " + k.shown;
    ASSERT_TRUE(s.wait_for_text(expected, std::chrono::milliseconds(3000)))
        << "sent " << k.keys << ", screen:\n" << s.screen_text();
  }
  // Esc twice in a row ends the program.
  s.send_keys({"Escape", "Escape"});
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
  EXPECT_EQ(s.exit_status(), 0);
}

enum class WayOut { esc_twice, sigterm, sighup, crash };

// Runs vrn-keys from a shell in the pane, ends it the given way, and checks
// with stty that the terminal is back in its normal modes and screen.
void check_terminal_restored(WayOut how) {
  SessionOptions o;
  // In a sanitizer build the address checker would take the crash signal
  // for its own report; the program's own handler is what is tested here.
  o.environment.push_back("ASAN_OPTIONS=handle_segv=0");
  TmuxSession s("", o);
  ASSERT_TRUE(s.started());
  s.send_line("echo marker-before-start");
  ASSERT_TRUE(s.wait_for_text("marker-before-start"));
  s.send_line(kProgram + " --crash-key");
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  s.send_key("y");
  ASSERT_TRUE(s.wait_for_text("Keys pressed"));
  switch (how) {
    case WayOut::esc_twice: s.send_keys({"Escape", "Escape"}); break;
    case WayOut::sigterm: ASSERT_TRUE(s.signal_program(SIGTERM)); break;
    case WayOut::sighup: ASSERT_TRUE(s.signal_program(SIGHUP)); break;
    case WayOut::crash: s.send_text("!"); break;
  }
  // Back on the normal screen, with the shell's earlier output.
  ASSERT_TRUE(s.wait_for_text_gone(kQuestion)) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("marker-before-start")) << s.screen_text();
  s.send_line("clear; stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e icanon -e -echo -e echo "
              "-e -icrnl -e icrnl -e -isig -e isig -e -ixon -e ixon | tr '\\n' ' '; echo :done$?");
  ASSERT_TRUE(s.wait_for_status_line(":done")) << s.screen_text();
  std::string screen = s.screen_text();
  std::string modes = screen.substr(0, screen.find(":done"));
  modes = " " + modes.substr(modes.rfind('\n') + 1);
  for (const char* mode : {"icanon", "echo", "icrnl", "isig", "ixon"}) {
    EXPECT_NE(modes.find(std::string(" ") + mode + " "), std::string::npos) << mode << "\n" << screen;
    EXPECT_EQ(modes.find(std::string(" -") + mode + " "), std::string::npos) << mode << "\n" << screen;
  }
}

TEST(VrnKeys, TerminalRestoredAfterNormalEnd) { check_terminal_restored(WayOut::esc_twice); }
TEST(VrnKeys, TerminalRestoredAfterSigterm) { check_terminal_restored(WayOut::sigterm); }
TEST(VrnKeys, TerminalRestoredAfterHangupSignal) { check_terminal_restored(WayOut::sighup); }
TEST(VrnKeys, TerminalRestoredAfterCrash) { check_terminal_restored(WayOut::crash); }

TEST(VrnKeys, TooSmallTerminalWaitsAndHoldsKeys) {
  TmuxSession s(kProgram);
  ASSERT_TRUE(s.wait_for_text(kQuestion)) << s.screen_text();
  s.resize(70, 20);
  ASSERT_TRUE(s.wait_for_text("Please enlarge the terminal to 80x25")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find(kQuestion), std::string::npos);
  // A key typed while the terminal is too small waits until it has grown.
  s.send_key("y");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(s.wait_for_text("Please enlarge"));
  s.resize(80, 25);
  ASSERT_TRUE(s.wait_for_text("Keys pressed")) << s.screen_text();
  EXPECT_NE(s.screen_row(0).find("┌ Style 1 ─┐"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_row(17).find("Yes"), std::string::npos) << s.screen_text();
}

}  // namespace
}  // namespace e2e
