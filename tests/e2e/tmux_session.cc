// The tmux session harness: runs tmux as a child process (no shell in
// between, so no quoting problems), polls capture-pane for screen text,
// parses the SGR sequences of capture-pane -e into cell styles.
#include "tests/e2e/tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef VRN_BIN_DIR
// A relative path, so it resolves against the current directory of the process that uses it;
// inside a session command that is the pane's directory.
#define VRN_BIN_DIR "build/bin"
#endif

namespace e2e {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
// Budget for a whole tmux command, counted from the fork, not for a single read.
constexpr std::chrono::seconds kTmuxCommandLimit{10};

// Combined with the process id in the socket name: the counter separates sessions within one test
// process, the id separates test processes running side by side.
std::atomic<int> g_session_counter{0};

// Runs tmux with the arguments; collects standard output; bounded in time.
std::string run_tmux(const std::vector<std::string>& arguments, int* exit_code) {
  // Set before the early returns, so a failed pipe or fork reports -1.
  if (exit_code) *exit_code = -1;
  int out[2];
  if (::pipe(out) != 0) return {};
  std::vector<char*> argv;
  // execvp takes pointers to mutable characters. argv points into these strings, so the copy must
  // stay unchanged until the exec, and it is built before the fork so that the child allocates
  // nothing.
  std::vector<std::string> copy = arguments;
  static char tmux_name[] = "tmux";
  argv.push_back(tmux_name);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    // Only standard output is collected. Input and error output go to /dev/null, so tmux cannot
    // read the test's terminal or write messages into it.
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 2);
    }
    ::close(out[0]);
    ::close(out[1]);
    ::execvp("tmux", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + kTmuxCommandLimit;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The kill makes the waitpid below return. A child ended this way did not exit normally, so
    // the caller gets -1 together with the output read so far.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    // A poll timeout goes back to the top, where the deadline check ends the child.
    if (r <= 0) continue;
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file, which comes once no process holds the write end; this is why the parent
    // closes its own copy before the loop.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 127 is the status the child gives when execvp fails, for example because tmux is not
  // installed.
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "", "b". Empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Applies the parameters of one SGR sequence to the style.
void apply_sgr(std::string_view parameters, CellStyle* style) {
  // The text is first split into numbers. A missing number counts as 0, so an empty parameter list
  // is a reset, and "1;;4" reads as 1, 0, 4 and leaves only underline set.
  std::vector<int> numbers;
  int value = 0;
  bool have = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing int on the next multiplication.
      if (value > 100000) value = 100000;
      have = true;
    } else if (c == ';' || c == ':') {
      numbers.push_back(have ? value : 0);
      value = 0;
      have = false;
    }
  }
  numbers.push_back(have ? value : 0);
  for (size_t i = 0; i < numbers.size(); ++i) {
    int n = numbers[i];
    if (n == 0) {
      *style = CellStyle{};
    } else if (n == 1) {
      style->bold = true;
    } else if (n == 4) {
      style->underline = true;
    } else if (n == 5 || n == 6) {
      style->blink = true;
    } else if (n == 7) {
      style->reverse = true;
    } else if (n == 22) {
      style->bold = false;
    } else if (n == 24) {
      style->underline = false;
    } else if (n == 25) {
      style->blink = false;
    } else if (n == 27) {
      style->reverse = false;
    } else if (n >= 30 && n <= 37) {
      style->foreground = n - 30;
    } else if (n >= 40 && n <= 47) {
      style->background = n - 40;
    } else if (n >= 90 && n <= 97) {
      // Bright colours follow the eight basic ones in the palette: 97 becomes 97 - 90 + 8 = 15.
      style->foreground = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      style->background = n - 100 + 8;
    } else if (n == 39) {
      style->foreground = -1;
    } else if (n == 49) {
      style->background = -1;
    } else if (n == 38 || n == 48) {
      int* target = n == 38 ? &style->foreground : &style->background;
      // The arguments of an extended colour must be skipped, or they would be read as attributes.
      // In "38;5;208;48;5;17;5" the first 5 selects the palette and 208 is the foreground, 48;5;17
      // sets the background, and only the last 5 means blink. The bounds check leaves the colour
      // unchanged when the sequence is cut short.
      if (i + 2 < numbers.size() && numbers[i + 1] == 5) {
        *target = numbers[i + 2];
        i += 2;
      } else if (i + 4 < numbers.size() && numbers[i + 1] == 2) {
        *target = -2;  // direct colour: not a palette number
        i += 4;
      }
    }
  }
}

// Length of the UTF-8 sequence that starts with the byte (1 for a stray byte).
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes and invalid lead bytes also count as one, so the parser moves forward on
  // malformed input.
  return 1;
}

// Scans /proc for direct children of the process and keeps the one with the latest start time.
// Returns -1 when there is none or /proc cannot be opened.
pid_t newest_child_of(pid_t parent) {
  pid_t best = -1;
  unsigned long long best_start = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return -1;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || (end && *end)) continue;
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    // A process may end between the directory read and this open; it is then skipped.
    if (!f) continue;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // Fields after the command name in parentheses: state ppid ... starttime (field 22).
    char* close = std::strrchr(line, ')');
    // The command name may itself contain spaces and parentheses, so fields are counted from the
    // last closing one.
    if (!close) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(close + 1, " %c %ld", &state, &ppid) != 2 || ppid != parent) continue;
    unsigned long long start = 0;
    // Two characters past the parenthesis is field 3, the state. The loop steps over 19 spaces,
    // for k from 3 to 21, and stops at field 22.
    char* field = close + 2;
    for (int k = 3; k < 22 && field; ++k) {
      field = std::strchr(field, ' ');
      if (field) ++field;
    }
    if (field) start = std::strtoull(field, nullptr, 10);
    // Start times are counted in clock ticks, so two children can tie; the one listed later then
    // wins.
    if (best < 0 || start >= best_start) {
      best = static_cast<pid_t>(pid);
      best_start = start;
    }
  }
  ::closedir(proc);
  return best;
}

}  // namespace

std::string bin_dir() { return VRN_BIN_DIR; }
std::string program_path(std::string_view name) { return bin_dir() + "/" + std::string(name); }

// Walks the text once. Escape sequences change the running style or are dropped, and each
// remaining character becomes a cell carrying a copy of that style. Starting with one row keeps
// rows.back() valid for the first character.
std::vector<std::vector<CellStyle>> parse_styled_capture(std::string_view text) {
  std::vector<std::vector<CellStyle>> rows(1);
  CellStyle style;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1B) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        size_t j = i + 2;
        while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
        // Only sequences ending in 'm' change the style; others of this form are skipped whole, so
        // their parameters do not turn into cells.
        if (j < text.size() && text[j] == 'm') apply_sgr(text.substr(i + 2, j - i - 2), &style);
        // For an unterminated sequence j is the text size, so this moves past the end and the loop
        // stops.
        i = j + 1;
      } else if (i + 1 < text.size() && text[i + 1] == ']') {
        // Operating system command: ends with BEL or ESC backslash.
        size_t j = i + 2;
        while (j < text.size() && text[j] != '\a' && !(text[j] == 0x1B)) ++j;
        // BEL is one byte to skip, ESC backslash two.
        i = (j < text.size() && text[j] == 0x1B) ? j + 2 : j + 1;
      } else {
        i += 2;
      }
      continue;
    }
    size_t n = utf8_length(c);
    // A character cut off at the end of the text is clipped to the bytes that are there.
    if (i + n > text.size()) n = text.size() - i;
    CellStyle cell = style;
    cell.text = std::string(text.substr(i, n));
    rows.back().push_back(cell);
    i += n;
  }
  // The final newline has opened a row that holds nothing: "a\n" is one row, not two. Empty text
  // still gives one empty row.
  if (!rows.empty() && rows.back().empty() && !text.empty() && text.back() == '\n') rows.pop_back();
  return rows;
}

TmuxSession::TmuxSession(const std::string& command, SessionOptions options) {
  rows_ = options.rows;
  shell_ = command.empty();
  // The same name serves for the tmux socket and, for a command session, the status file.
  socket_ = "vrn-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++g_session_counter);
  target_ = "vrn";
  // PS1 is fixed because the constructor and wait_for_status_line recognise the prompt by its "$".
  std::vector<std::string> pane_command = {"env", "TERM=" + options.term, "LANG=" + options.lang,
                                           "LC_ALL=" + options.lang, "PS1=$ "};
  // env applies assignments in order, so an entry here overrides a default above it, such as TERM.
  for (const std::string& e : options.environment) pane_command.push_back(e);
  pane_command.push_back("/bin/sh");
  if (!shell_) {
    // The command runs under a small shell that writes its exit status to a
    // file: tmux is sometimes slow to reap a pane's process, and the status
    // is wanted at once.
    status_file_ = "/tmp/" + socket_ + ".status";
    // A file left by an earlier process with the same id would otherwise be read as this command's
    // status.
    std::remove(status_file_.c_str());
    pane_command.push_back("-c");
    // The command and the path arrive as $1 and $2 (the "sh" below is $0), so neither needs
    // quoting. The inner shell is needed because an "exit 3" in the command ends only that shell;
    // the outer one goes on to write 3.
    pane_command.push_back("/bin/sh -c \"$1\"; echo $? > \"$2\"");
    pane_command.push_back("sh");
    pane_command.push_back(command);
    pane_command.push_back(status_file_);
  }
  // A placeholder session starts the server, so that the options (no status
  // line, panes kept after their command ends) hold before the real
  // session is made: its program sees the full size from its first instant.
  std::vector<std::string> a = {"-f", "/dev/null", "-L", socket_, "new-session", "-d", "-s",
                                "placeholder", "sleep 600", ";", "set-option", "-g", "status",
                                "off", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                                "set-option", "-g", "default-terminal", options.term, ";",
                                "new-session", "-d", "-s", target_, "-x",
                                std::to_string(options.columns), "-y", std::to_string(options.rows)};
  // These are options of the last new-session, so they must come before the pane command, where
  // option parsing ends.
  if (!options.directory.empty()) {
    a.push_back("-c");
    a.push_back(options.directory);
  }
  a.insert(a.end(), pane_command.begin(), pane_command.end());
  // The placeholder goes last: a tmux server with no session left exits by default, so the real
  // session must exist first.
  a.insert(a.end(), {";", "kill-session", "-t", "placeholder"});
  int code = -1;
  run_tmux(a, &code);
  started_ = code == 0;
  // Waiting for the prompt keeps a test from typing before the shell is ready. started_ must be
  // set by now, since wait_for returns false at once without it.
  if (started_ && shell_) wait_for_text("$");
}

// kill-server runs even if the start failed, because the server may have come up before a later
// command of the chain failed.
TmuxSession::~TmuxSession() {
  std::vector<std::string> a = {"-L", socket_, "kill-server"};
  run_tmux(a, nullptr);
  if (!status_file_.empty()) std::remove(status_file_.c_str());
  // The server leaves its socket file behind when killed.
  const char* dir = std::getenv("TMUX_TMPDIR");
  std::string socket_path = std::string(dir && *dir ? dir : "/tmp") + "/tmux-" +
                            std::to_string(::getuid()) + "/" + socket_;
  ::unlink(socket_path.c_str());
}

// The socket name goes first, as an option of tmux itself; without it the command would reach the
// user's default server.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments, int* exit_code) {
  std::vector<std::string> a = {"-L", socket_};
  a.insert(a.end(), arguments.begin(), arguments.end());
  return run_tmux(a, exit_code);
}

void TmuxSession::send_key(std::string_view name) {
  tmux({"send-keys", "-t", target_, std::string(name)});
}

void TmuxSession::send_keys(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) send_key(n);
}

void TmuxSession::send_text(std::string_view text) {
  tmux({"send-keys", "-t", target_, "-l", std::string(text)});
}

void TmuxSession::paste_text(std::string_view text) {
  // "--" ends the options, so pasted text may begin with a dash. The paste below deletes the
  // buffer again through -d.
  tmux({"set-buffer", "-b", "e2e-paste", "--", std::string(text)});
  tmux({"paste-buffer", "-p", "-d", "-b", "e2e-paste", "-t", target_});
}

void TmuxSession::send_line(std::string_view text) {
  send_text(text);
  send_key("Enter");
}

std::vector<std::string> TmuxSession::capture_arguments(bool styled) {
  // -N keeps trailing spaces, so blank cells at the end of a line still have a style to look at.
  std::vector<std::string> a = {"capture-pane", "-p", "-N", "-t", target_};
  if (styled) a.push_back("-e");
  // When the command of a kept pane ends, tmux scrolls the screen up one
  // line to write "Pane is dead" at the bottom: the last screen is then the
  // newest history line and all visible rows but the last.
  if (exited()) a.insert(a.end(), {"-S", "-1", "-E", std::to_string(rows_ - 2)});
  // With 25 rows the range -1 to 23 is again 25 lines, so row numbers mean the same before and
  // after the command ends.
  return a;
}

std::vector<std::string> TmuxSession::screen_rows() {
  std::vector<std::string> lines = split_lines(tmux(capture_arguments(false)));
  // Pads a short capture; when tmux fails, the result is rows_ empty strings.
  lines.resize(static_cast<size_t>(rows_));
  return lines;
}

std::string TmuxSession::screen_text() {
  std::string s;
  std::vector<std::string> rows = screen_rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) s.push_back('\n');
    s += rows[i];
  }
  return s;
}

// Takes a fresh capture on each call, so two calls may see different screens; use screen_rows to
// compare rows of one moment.
std::string TmuxSession::screen_row(int r) {
  std::vector<std::string> rows = screen_rows();
  if (r < 0 || r >= static_cast<int>(rows.size())) return {};
  return rows[static_cast<size_t>(r)];
}

std::vector<std::vector<CellStyle>> TmuxSession::screen_cells() {
  std::vector<std::vector<CellStyle>> rows =
      parse_styled_capture(tmux(capture_arguments(true)));
  rows.resize(static_cast<size_t>(rows_));
  return rows;
}

CellStyle TmuxSession::cell(int row, int column) {
  std::vector<std::vector<CellStyle>> rows = screen_cells();
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  const std::vector<CellStyle>& line = rows[static_cast<size_t>(row)];
  // Outside the captured cells the text is "", which differs from the " " of a blank cell.
  if (column < 0 || column >= static_cast<int>(line.size())) return {};
  return line[static_cast<size_t>(column)];
}

bool TmuxSession::wait_for(const std::function<bool(const std::string&)>& ready,
                           std::chrono::milliseconds timeout) {
  if (!started_) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is tested before the clock, so even a zero timeout gets one look. The deadline is
    // not checked during a capture, so the wait can overrun by the time the tmux commands take.
    if (ready(screen_text())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Matches within the joined rows, so text that wraps onto the next row is not found.
bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  std::string wanted(text);
  return wait_for([&](const std::string& s) { return s.find(wanted) != std::string::npos; },
                  timeout);
}

// Succeeds at the first look if the text has not appeared yet, so wait for it to appear before
// waiting for it to go.
bool TmuxSession::wait_for_text_gone(std::string_view text, std::chrono::milliseconds timeout) {
  std::string wanted(text);
  return wait_for([&](const std::string& s) { return s.find(wanted) == std::string::npos; },
                  timeout);
}

bool TmuxSession::wait_for_status_line(std::string_view marker,
                                       std::chrono::milliseconds timeout) {
  const std::string wanted(marker);
  return wait_for([&](const std::string& screen) {
    const std::vector<std::string> rows = split_lines(screen);
    // The last row is left out, as no prompt can follow it.
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
      const std::string& row = rows[r];
      // Tries further occurrences in the row, since an earlier one may lack the number.
      for (size_t at = row.find(wanted); at != std::string::npos; at = row.find(wanted, at + 1)) {
        size_t end = at + wanted.size();
        const size_t digits = end;
        while (end < row.size() && row[end] >= '0' && row[end] <= '9') ++end;
        // For the marker ":x=", the typed ":x=$?" has no digit after it and is rejected, ":x=0"
        // followed by blanks passes, and ":x=0 done" fails on the text after the number.
        if (end == digits || row.find_first_not_of(' ', end) != std::string::npos) continue;
        for (size_t later = r + 1; later < rows.size(); ++later)
          if (rows[later].rfind("$", 0) == 0) return true;
      }
    }
    return false;
  }, timeout);
}

bool TmuxSession::wait_for_cursor(int row, int column, std::chrono::milliseconds timeout) {
  if (!started_) return false;
  // Row before column, matching the cursor_y,cursor_x order asked of tmux below.
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::string at = tmux({"display-message", "-p", "-t", target_, "#{cursor_y},#{cursor_x}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    if (at == want) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// tmux prints 1 for a dead pane. If the command fails the output is empty, which reads as not
// ended.
bool TmuxSession::exited() {
  return tmux({"display-message", "-p", "-t", target_, "#{pane_dead}"}).rfind("1", 0) == 0;
}

int TmuxSession::exit_status() {
  if (status_file_.empty()) return -1;
  // The pane's terminal may close a moment before the status is written.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    if (FILE* f = std::fopen(status_file_.c_str(), "r")) {
      int status = -1;
      int got = std::fscanf(f, "%d", &status);
      std::fclose(f);
      // The shell creates the file before echo fills it, so an open that yields no number is tried
      // again. Reading the file before asking tmux gives the status even if the pane is not yet
      // marked dead.
      if (got == 1) return status;
    }
    if (!exited() || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
  if (!started_) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (exited()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void TmuxSession::resize(int columns, int rows) {
  // Later captures are padded or cut to this height, so it must change together with the window.
  rows_ = rows;
  tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

int TmuxSession::pane_pid() {
  return std::atoi(tmux({"display-message", "-p", "-t", target_, "#{pane_pid}"}).c_str());
}

bool TmuxSession::signal_program(int signal_number) {
  pid_t pid = pane_pid();
  // atoi gives 0 when tmux printed nothing, and kill with 0 would signal the test's own process
  // group.
  if (pid <= 0) return false;
  // The pane runs env, which execs sh; sh -c may exec the command itself,
  // else the program is the newest child of the shell.
  pid_t child = newest_child_of(pid);
  // Without a child the pane's own process gets the signal.
  if (child > 0) pid = child;
  // True means the signal was sent, not that the program has ended; wait_for_exit tells that.
  return ::kill(pid, signal_number) == 0;
}

}  // namespace e2e
