// A lighter end-to-end harness than tmux: one built program on a pseudo-
// terminal of its own (forkpty, 80x25, TERM and LANG as a user's terminal
// has them), keys written as the bytes a terminal sends, and the program's
// output fed to a small terminal model that keeps the text of the screen
// and the cursor.  Made for tests that start and kill programs hundreds of
// times, where a tmux server and a capture per look would cost too much.
//
// The model knows what ncurses writes for xterm-256color: printable UTF-8,
// CR, LF, BS, TAB, cursor motion (CUP, CUU/CUD/CUF/CUB, HPA, VPA), erase
// (EL, ED, ECH), REP, insert and delete of characters and lines, the
// scrolling region, index and reverse index, save and restore of the
// cursor, the DEC line-drawing set; colours and modes are read and
// dropped.  Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class TextTerminal {
 public:
  explicit TextTerminal(int columns = 80, int rows = 25);

  // Takes the next bytes the program wrote; an escape sequence may be cut
  // between two calls.
  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Row r as UTF-8, trailing blanks kept; "" when out of range.
  std::string row(int r) const;
  // `count` cells of row r from column c as UTF-8.
  std::string cells(int r, int c, int count) const;
  // The rows joined with '\n'.
  std::string text() const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

 private:
  void put(char32_t c);
  void line_feed();
  void reverse_index();
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  void erase(int r, int from, int to);
  void control_sequence(char final_byte);
  void escape(char final_byte);

  int columns_, rows_;
  std::vector<std::vector<char32_t>> grid_;
  int row_ = 0, column_ = 0;
  bool wrap_pending_ = false;
  int top_ = 0, bottom_ = 0;
  int saved_row_ = 0, saved_column_ = 0;
  bool line_drawing_ = false;
  char32_t last_ = U' ';
  // Parser state.
  enum class State { kText, kEscape, kEscapeIntermediate, kCsi, kOsc, kOscEscape };
  State state_ = State::kText;
  std::string parameters_;
  char intermediate_ = 0;
  char32_t utf8_value_ = 0;
  int utf8_left_ = 0;
};

class PtySession {
 public:
  // Starts argv[0] (a path) with the arguments in `directory` on a new
  // pseudo-terminal; the environment is the test's, with TERM, LANG,
  // COLUMNS and LINES set, the package's hand-over variables (VRN_*)
  // removed, and `environment` ("NAME=value") added.
  PtySession(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& environment = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes the bytes to the terminal (keys as the terminal sends them).
  void send(std::string_view bytes);

  // Reads what the program wrote, for up to `timeout`; returns at the
  // first bytes read (or at once when some were waiting).
  void pump(std::chrono::milliseconds timeout);
  // Waits until the predicate holds for the screen; false on timeout or
  // when the program ended without it holding.
  bool wait_for(const std::function<bool(const TextTerminal&)>& ready,
                std::chrono::milliseconds timeout);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout);
  bool wait_for_cursor(int row, int column, std::chrono::milliseconds timeout);

  const TextTerminal& screen() const { return screen_; }

  // SIGKILL to the program's process group (the session it leads), then
  // waits for it to end.  True when it ended by that signal.
  bool kill_group();
  // True when the program has ended (it is reaped); exit_status() is then
  // its status as waitpid gave it.
  bool exited();
  int exit_status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  TextTerminal screen_;
};

}  // namespace e2e
