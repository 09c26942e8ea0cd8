// The terminal back end's pieces that need no terminal: the strings that
// take and give back the screen for real terminal descriptions, the
// program's terminal modes, and the starting screen size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/terminal_caps.h"
#include "host/terminal_modes.h"
#include "host/terminal_render.h"

namespace host {
namespace {

// A description by name, as a user's TERM selects it; false when this
// machine has no such description.
bool load_description(const char* term) {
  setenv("TERM", term, 1);
  return load_terminal_description() == DescriptionResult::loaded;
}

struct ScreenStringsCase {
  const char* term;
  int lines;
  const char* take;
  const char* exit;
};

// What the screen is taken and given back with, byte for byte: users'
// terminals have seen exactly these since the first release.
constexpr ScreenStringsCase kScreenStrings[] = {
    {"xterm-256color", 25,
     "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[?1l\x1b>\x1b[?1034h\x1b[H\x1b[2J",
     "\x1b[25;1H\x1b[?1049l\x1b[23;0;0t\r\x1b[?1l\x1b>"},
    {"xterm-256color", 30,
     "\x1b[?1049h\x1b[22;0;0t\x1b[1;30r\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[?1l\x1b>\x1b[?1034h\x1b[H\x1b[2J",
     "\x1b[30;1H\x1b[?1049l\x1b[23;0;0t\r\x1b[?1l\x1b>"},
    {"screen", 25, "\x1b(B\x1b)0\x1b[?1049h\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?1l\x1b>\x1b[H\x1b[J",
     "\x1b[25;1H\x1b[?1049l\r\x1b[?1l\x1b>"},
    {"linux", 25, "\x1b)0\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?7h\x1b[H\x1b[J", "\x1b[25;1H\r"},
    {"vt100", 25, "\x1b(B\x1b)0\x1b[1;25r\x1b[m\x0f\x1b[?7h\x1b[?1l\x1b>\x1b[H\x1b[J",
     "\x1b[25;1H\r\x1b[?1l\x1b>"},
    {"rxvt-unicode-256color", 25, "\x1b[?1049h\x1b[1;25r\x1b[m\x1b(B\x1b[4l\x1b[?7h\x1b>\x1b[H\x1b[2J",
     "\x1b[25;1H\x1b[r\x1b[?1049l\r\x1b>"},
};

TEST(TerminalScreenStrings, TakeAndExitAsTerminalsKnowThem) {
  const char* saved = std::getenv("TERM");
  const std::string saved_term = saved ? saved : "";
  int checked = 0;
  for (const ScreenStringsCase& c : kScreenStrings) {
    if (!load_description(c.term)) continue;
    ++checked;
    EXPECT_EQ(screen_take_string(c.lines), c.take) << c.term << " " << c.lines;
    EXPECT_EQ(screen_exit_string(c.lines, false), c.exit) << c.term << " " << c.lines;
    drop_terminal_description();
  }
  if (saved) setenv("TERM", saved_term.c_str(), 1); else unsetenv("TERM");
  if (checked == 0) GTEST_SKIP() << "no terminal descriptions on this machine";
}

TEST(TerminalScreenStrings, ExitShowsTheCursorTheMessageHid) {
  if (!load_description("xterm-256color")) GTEST_SKIP() << "no xterm-256color description";
  EXPECT_EQ(screen_exit_string(25, true), "\x1b[25;1H\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t\r\x1b[?1l\x1b>");
  drop_terminal_description();
}

TEST(TerminalModes, RawWithoutEchoSignalsOrFlowControl) {
  termios user{};
  user.c_iflag = ICRNL | IXON | IXOFF | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | IUTF8 | IMAXBEL;
  user.c_oflag = OPOST | ONLCR;
  user.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN | ECHOCTL | ECHOKE;
  user.c_cflag = CS8 | CREAD;
  user.c_cc[VERASE] = 0x7F;
  user.c_cc[VMIN] = 0;
  user.c_cc[VTIME] = 5;
  const termios t = program_modes_of(user);
  EXPECT_EQ(t.c_iflag, static_cast<tcflag_t>(IUTF8 | IMAXBEL));
  EXPECT_EQ(t.c_oflag, static_cast<tcflag_t>(OPOST));
  EXPECT_EQ(t.c_lflag, static_cast<tcflag_t>(ECHOE | ECHOK | ECHOCTL | ECHOKE | NOFLSH));
  EXPECT_EQ(t.c_cflag, user.c_cflag);
  EXPECT_EQ(t.c_cc[VERASE], 0x7F);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

struct SizeCase {
  ScreenSize window;
  const char* lines;
  const char* columns;
  ScreenSize described;
  ScreenSize expected;
};

constexpr SizeCase kSizes[] = {
    {{25, 80}, nullptr, nullptr, {24, 80}, {25, 80}},
    {{25, 80}, "30", nullptr, {24, 80}, {30, 80}},     // the environment stands above the window
    {{25, 80}, "", "132", {24, 80}, {25, 132}},
    {{25, 80}, "30x", "-5", {24, 80}, {25, 80}},       // not a positive number: ignored
    {{25, 80}, "0x1e", "0", {24, 80}, {30, 80}},
    {{0, 0}, nullptr, nullptr, {40, 100}, {40, 100}},  // no window size: the description's
    {{0, 0}, nullptr, nullptr, {-1, -1}, {24, 80}},
};

TEST(TerminalSize, WindowThenEnvironmentThenDescription) {
  for (const SizeCase& c : kSizes) {
    const ScreenSize s = starting_screen_size(c.window, c.lines, c.columns, c.described);
    EXPECT_EQ(s.lines, c.expected.lines) << (c.lines ? c.lines : "-") << " " << c.window.lines;
    EXPECT_EQ(s.columns, c.expected.columns) << (c.columns ? c.columns : "-") << " " << c.window.columns;
  }
}

}  // namespace
}  // namespace host
