// End-to-end harness: one built program (or a shell) running in a detached
// tmux session of its own, with keys sent by name and the screen read back.
//
// Each session runs on a private tmux server (-L <unique socket name>,
// -f /dev/null, so no user configuration leaks in), 80x25 unless asked
// otherwise, with TERM and LANG set as a user's terminal would have them.
// The destructor always kills the server.  Every wait is bounded: a test
// that waits for text that never comes fails after the timeout, it never
// hangs.
//
// Keys are tmux send-keys names: Enter, Escape, BSpace, Tab, Up, Down,
// Left, Right, Home, End, PPage, NPage, IC, DC, F1..F12, and modified
// forms C-Left, M-Left, C-h, C-j, C-c, M-Enter ...  Literal text goes with
// send_text.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The directory of the built programs (build/bin), from the build.
std::string bin_dir();
// bin_dir() + "/" + name.
std::string program_path(std::string_view name);

struct SessionOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  // Working directory of the pane; empty: the test's current directory.
  std::string directory;
  // Extra environment for the pane, "NAME=value".
  std::vector<std::string> environment;
};

// One cell's look as capture-pane -e reports it.  Colours are terminal
// colour numbers 0-255, or -1 for the terminal's default colour.
struct CellStyle {
  std::string text;  // the cell's character as UTF-8 (" " for a blank)
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

inline constexpr std::chrono::milliseconds kDefaultWait{5000};

class TmuxSession {
 public:
  // Starts `command` (run by /bin/sh -c in the pane); an empty command
  // starts an interactive /bin/sh, for tests that type a command line and
  // look at the terminal afterwards (stty -a).  The pane stays after the
  // command ends, so its last screen can still be read.
  explicit TmuxSession(const std::string& command, SessionOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // False when tmux could not start the session; every other call then fails softly.
  bool started() const { return started_; }

  // Sends keys by tmux name, one send-keys call per key, in order.
  void send_keys(std::initializer_list<std::string_view> names);
  void send_key(std::string_view name);
  // Sends text literally (send-keys -l).
  void send_text(std::string_view text);
  // Sends text literally, then Enter.
  void send_line(std::string_view text);
  // Pastes text as the terminal does (paste-buffer -p): bracketed by the
  // paste markers when the program asked for bracketed paste; line ends
  // are sent as CR.
  void paste_text(std::string_view text);

  // The visible rows (exactly rows of them, trailing blanks kept) as UTF-8;
  // after the command ended, its last screen.
  std::vector<std::string> screen_rows();
  // The rows joined with '\n'.
  std::string screen_text();
  // Row r of the screen, or "" when out of range.
  std::string screen_row(int r);
  // The cells of the screen with their colours and attributes.
  std::vector<std::vector<CellStyle>> screen_cells();
  CellStyle cell(int row, int column);

  // Waits (bounded) until the screen contains the text; false on timeout.
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the text is no longer on the screen.
  bool wait_for_text_gone(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the predicate holds for the screen text.
  bool wait_for(const std::function<bool(const std::string&)>& ready,
                std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until a row shows `marker` followed by a number that ends the
  // row's text, with the shell's prompt ("$") starting a later row: the
  // answer of `echo MARKER$?` once every command of the line has ended.
  // The echo of the typed line shows MARKER followed by "$?", so it is
  // never taken for the answer.  For shell sessions.
  bool wait_for_status_line(std::string_view marker,
                            std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the terminal's cursor stands at (row, column), 0-based.
  // The field editors discard keys typed ahead when a field is entered and
  // place the cursor in the field only after that, so a key sent once the
  // cursor stands in its field is never discarded.
  bool wait_for_cursor(int row, int column, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the command of the pane has ended; false on timeout.
  bool wait_for_exit(std::chrono::milliseconds timeout = kDefaultWait);
  // True when the pane's command has ended.
  bool exited();
  // Exit status of the ended command, 128 + n when signal n ended it
  // (-1 while it runs, and for a shell session).
  int exit_status();

  // Resizes the window (and the pane) to columns x rows.
  void resize(int columns, int rows);
  // Process id of the pane's process (the shell of a shell session, the
  // status-keeping shell around a command).
  int pane_pid();
  // Sends a signal to the program running in the pane: the newest child of
  // the pane's shell.
  bool signal_program(int signal_number);

  // Runs a tmux command against this session's server; returns its output.
  std::string tmux(const std::vector<std::string>& arguments, int* exit_code = nullptr);

 private:
  std::vector<std::string> capture_arguments(bool styled);

  std::string socket_;
  std::string target_;
  std::string status_file_;
  bool started_ = false;
  bool shell_ = false;
  int rows_ = 25;
};

// The cells of capture-pane -e output, one vector per line.  The colour
// state carries from line to line, as tmux writes it.
std::vector<std::vector<CellStyle>> parse_styled_capture(std::string_view text);

}  // namespace e2e
