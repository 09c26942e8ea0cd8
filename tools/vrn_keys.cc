// vrn-keys: shows what this terminal makes of the package's screens and
// keys.  It draws boxes in the six frame styles, a divider, every
// foreground colour on every background, asks a yes/no question, and then
// shows for every key pressed the code and extended flag the programs
// receive, with the key's name from the package's key table.  Esc twice in
// a row leaves.
//
// vrn-keys --crash-key makes '!' crash the program on purpose (a write
// through a null pointer), to check that the terminal is put back after a
// crash.  vrn-keys --help and --version say what it is and which it is.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/program.h"
#include "host/terminal.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace {

using vrn::ColourPair;

constexpr vrn::ProgramInfo kInfo{
    "vrn-keys",
    "usage: vrn-keys [--crash-key]\n"
    "       vrn-keys --help | --version\n"
    "Shows what this terminal makes of the package's screens and keys: boxes in\n"
    "the six frame styles, every foreground colour on every background, a yes/no\n"
    "question, and then, for every key pressed, the code and extended flag the\n"
    "programs receive, with the key's name.  Esc twice in a row leaves.\n"
    "It reads and writes no file; it needs a terminal of at least 80x25 whose\n"
    "type (TERM) this system knows.\n"
    "  --crash-key  '!' crashes the program on purpose, to see that the terminal\n"
    "               is put back after a crash\n"};

constexpr ColourPair kText{7, 0};
constexpr ColourPair kBright{15, 0};
constexpr ColourPair kPrompt{14, 0};
constexpr int16_t kHistoryTop = 19;
constexpr int16_t kHistoryRows = 4;

struct KeyName {
  uint16_t code;
  bool extended;
  const char* name;
};

// The package's key table: the keys the programs act on.
constexpr KeyName kKeyNames[] = {
    {vrn::keys::ctrl_d, false, "Ctrl-D"},
    {vrn::keys::backspace, false, "Backspace"},
    {vrn::keys::ctrl_enter, false, "Ctrl-Enter"},
    {vrn::keys::ctrl_k, false, "Ctrl-K"},
    {vrn::keys::enter, false, "Enter"},
    {vrn::keys::ctrl_p, false, "Ctrl-P"},
    {vrn::keys::esc, false, "Esc"},
    {vrn::keys::plus, false, "+"},
    {vrn::keys::ctrl_backspace, false, "Ctrl-Backspace"},
    {vrn::keys::ctrl_c, true, "Ctrl-C"},
    {vrn::keys::f1, true, "F1"},
    {vrn::keys::f3, true, "F3"},
    {vrn::keys::shift_f3, true, "Shift-F3"},
    {vrn::keys::home, true, "Home"},
    {vrn::keys::up, true, "Up"},
    {vrn::keys::page_up, true, "PgUp"},
    {vrn::keys::left, true, "Left"},
    {vrn::keys::right, true, "Right"},
    {vrn::keys::end, true, "End"},
    {vrn::keys::down, true, "Down"},
    {vrn::keys::page_down, true, "PgDn"},
    {vrn::keys::ins, true, "Ins"},
    {vrn::keys::del, true, "Del"},
    {vrn::keys::ctrl_left, true, "Ctrl-Left"},
    {vrn::keys::ctrl_right, true, "Ctrl-Right"},
    {vrn::keys::ctrl_end, true, "Ctrl-End"},
    {vrn::keys::ctrl_page_down, true, "Ctrl-PgDn"},
    {vrn::keys::ctrl_home, true, "Ctrl-Home"},
    {vrn::keys::ctrl_page_up, true, "Ctrl-PgUp"},
};

// The key's name: from the table, else the character, else "not in the key table".
void name_key(vrn::KeyCode key, char* out, size_t size) {
  for (const KeyName& k : kKeyNames) {
    if (k.code == key.code && k.extended == key.extended) {
      std::snprintf(out, size, "%s", k.name);
      return;
    }
  }
  if (!key.extended && key.code > 32 && key.code < 127) {
    std::snprintf(out, size, "'%c'", static_cast<char>(key.code));
  } else if (!key.extended && key.code == 32) {
    std::snprintf(out, size, "Space");
  } else {
    std::snprintf(out, size, "(not in the key table)");
  }
}

void draw_frame_styles() {
  static const char* const kTitles[6] = {" Style 0 ", " Style 1 ", " Style 2 ",
                                         " Style 3 ", " Style 4 ", " Style 5 "};
  static const char* const kLooks[6] = {"no frame", "single", "double", "dbl/single",
                                        "blank", "corners"};
  for (int16_t s = 0; s < 6; ++s) {
    int16_t left = static_cast<int16_t>(1 + s * 13);
    int16_t right = static_cast<int16_t>(left + 11);
    vrn::draw_box(0, 3, left, right, s, 14, 1, 15, kTitles[s]);
    vrn::scroll_window(0, 15, 1, 1, static_cast<int16_t>(left + 1), 2,
                       static_cast<int16_t>(right - 1), 1);
    vrn::write_text_at(1, static_cast<int16_t>(left + 1), ColourPair{15, 1}, kLooks[s]);
  }
  vrn::draw_divider(4, 0, 79, 7, 0);
}

// Foreground f of 0-15 on background b of 0-7 at row 7 + b, column 6 + 4 f,
// the number of the foreground in the cell; a blinking sample below.
void draw_colour_samples() {
  vrn::write_text_at(5, 0, kBright, "Colours: foreground 0-15 across, background 0-7 down");
  for (int16_t b = 0; b < 8; ++b) {
    char label[8];
    std::snprintf(label, sizeof label, "bg %d", b);
    vrn::write_text_at(static_cast<int16_t>(7 + b), 0, kText, label);
    for (int16_t f = 0; f < 16; ++f) {
      char sample[8];
      std::snprintf(sample, sizeof sample, " %02d ", f);
      vrn::write_text_at(static_cast<int16_t>(7 + b), static_cast<int16_t>(6 + 4 * f),
                         ColourPair{f, b}, sample);
    }
  }
  vrn::write_text_at(15, 0, kText, "blinking:");
  vrn::write_text_at(15, 10, ColourPair{20, 1}, " blinking red on blue ");
  vrn::draw_divider(16, 0, 79, 7, 0);
}

// The yes/no question; returns its answer (1, 0, or -1 for Esc).
int16_t ask_question() {
  const char* question = "Do the frames and colours look right (Y/N)? ";
  vrn::write_text_at(17, 0, kText, question);
  int16_t column = static_cast<int16_t>(std::strlen(question));
  vrn::write_text_at(17, column, ColourPair{0, 7}, "N");
  vrn::write_text_at(17, static_cast<int16_t>(column + 1), kText, "o ");
  vrn::set_cursor(17, column);
  vrn::set_cursor_shape(0, 12, 13);
  int16_t answer = vrn::ask_yes_no_or_key(1, 0, vrn::keys::esc);
  if (answer >= 0) vrn::write_text_at(17, column, kBright, answer ? "Yes" : "No ");
  vrn::set_cursor_shape(1, 0, 0);
  return answer;
}

void show_key(int number, vrn::KeyCode key) {
  char name[40];
  name_key(key, name, sizeof name);
  char line[81];
  std::snprintf(line, sizeof line, "Key %d: code %u (%s) %s", number, key.code,
                key.extended ? "extended" : "ordinary", name);
  // The newest key on top, older ones scroll down.
  vrn::scroll_window(1, 7, 0, kHistoryTop, 0, static_cast<int16_t>(kHistoryTop + kHistoryRows - 1),
                     79, 1);
  vrn::write_text_at(kHistoryTop, 0, kBright, line);
}

// A real invalid memory access, not caught by the undefined-behaviour checker
// of a sanitizer build (so that the crash signal is what ends the program).
__attribute__((no_sanitize("undefined"))) void crash_on_purpose() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  bool crash_key = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--crash-key") {
      crash_key = true;
    } else {
      std::fputs(kInfo.usage, stderr);
      return 2;
    }
  }
  host::set_program_path(argv[0]);
  if (!host::start_terminal()) {
    std::fprintf(stderr, "vrn-keys: %s\n", host::start_refusal().c_str());
    return 1;
  }
  vrn::set_cursor_shape(1, 0, 0);
  vrn::clear_screen();
  draw_frame_styles();
  draw_colour_samples();
  vrn::show_message_line("Press keys to see their codes. Esc twice in a row leaves.", kPrompt);
  ask_question();
  vrn::write_text_at(18, 0, kText, "Keys pressed, newest first:");
  bool last_was_esc = false;
  for (int number = 1;; ++number) {
    vrn::KeyCode key = vrn::read_key_code();
    show_key(number, key);
    bool esc = !key.extended && key.code == vrn::keys::esc;
    if (esc && last_was_esc) break;
    last_was_esc = esc;
    if (crash_key && !key.extended && key.code == '!') crash_on_purpose();
  }
  host::exit_program(0);
}
