// The pseudo-terminal harness and its terminal model.
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace e2e {

namespace {

// The DEC special graphics set as ncurses uses it for boxes and lines.
char32_t line_drawing(char32_t c) {
  switch (c) {
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'a': return U'\u2592';
    case '`': return U'\u25C6';
    case '~': return U'\u00B7';
    default: return c;
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The numeric parameters of a control sequence ("" and missing ones as 0);
// a leading private marker ('?', '>', '=') is skipped.
std::vector<int> numbers(const std::string& text) {
  std::vector<int> out(1, 0);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    } else if (c == ';' || c == ':') {
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace

TextTerminal::TextTerminal(int columns, int rows)
    : columns_(columns), rows_(rows),
      grid_(static_cast<size_t>(rows), std::vector<char32_t>(static_cast<size_t>(columns), U' ')),
      bottom_(rows - 1) {}

std::string TextTerminal::row(int r) const { return cells(r, 0, columns_); }

std::string TextTerminal::cells(int r, int c, int count) const {
  std::string out;
  if (r < 0 || r >= rows_) return out;
  for (int i = std::max(c, 0); i < std::min(c + count, columns_); ++i)
    append_utf8(out, grid_[static_cast<size_t>(r)][static_cast<size_t>(i)]);
  return out;
}

std::string TextTerminal::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    if (r > 0) out.push_back('\n');
    out += row(r);
  }
  return out;
}

void TextTerminal::erase(int r, int from, int to) {
  if (r < 0 || r >= rows_) return;
  from = std::clamp(from, 0, columns_);
  to = std::clamp(to, 0, columns_);
  for (int c = from; c < to; ++c) grid_[static_cast<size_t>(r)][static_cast<size_t>(c)] = U' ';
}

void TextTerminal::scroll_up(int top, int bottom, int n) {
  n = std::clamp(n, 0, bottom - top + 1);
  for (int i = 0; i < n; ++i) {
    grid_.erase(grid_.begin() + top);
    grid_.insert(grid_.begin() + bottom, std::vector<char32_t>(static_cast<size_t>(columns_), U' '));
  }
}

void TextTerminal::scroll_down(int top, int bottom, int n) {
  n = std::clamp(n, 0, bottom - top + 1);
  for (int i = 0; i < n; ++i) {
    grid_.erase(grid_.begin() + bottom);
    grid_.insert(grid_.begin() + top, std::vector<char32_t>(static_cast<size_t>(columns_), U' '));
  }
}

void TextTerminal::line_feed() {
  if (row_ == bottom_) {
    scroll_up(top_, bottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void TextTerminal::reverse_index() {
  if (row_ == top_) {
    scroll_down(top_, bottom_, 1);
  } else if (row_ > 0) {
    --row_;
  }
}

void TextTerminal::put(char32_t c) {
  if (line_drawing_) c = line_drawing(c);
  if (wrap_pending_) {
    column_ = 0;
    line_feed();
    wrap_pending_ = false;
  }
  grid_[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = c;
  last_ = c;
  if (column_ == columns_ - 1) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

void TextTerminal::escape(char final_byte) {
  if (intermediate_ == '(') {
    line_drawing_ = final_byte == '0';
    return;
  }
  if (intermediate_ != 0) return;  // other character sets, DEC tests
  switch (final_byte) {
    case '7': saved_row_ = row_; saved_column_ = column_; break;
    case '8': row_ = saved_row_; column_ = saved_column_; wrap_pending_ = false; break;
    case 'M': reverse_index(); break;
    case 'D': line_feed(); break;
    case 'E': column_ = 0; line_feed(); break;
    case 'c': *this = TextTerminal(columns_, rows_); break;
    default: break;  // keypad modes and the like
  }
}

void TextTerminal::control_sequence(char final_byte) {
  const bool private_mode = !parameters_.empty() &&
                            (parameters_[0] == '?' || parameters_[0] == '>' || parameters_[0] == '=');
  const std::vector<int> p = numbers(parameters_);
  const int n = std::max(p[0], 1);
  const auto at = [&](size_t i) { return i < p.size() ? p[i] : 0; };
  if (private_mode) {
    // The alternate screen starts blank.
    if ((final_byte == 'h' || final_byte == 'l') && p[0] == 1049) {
      for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
    }
    return;
  }
  if (intermediate_ != 0) return;
  wrap_pending_ = false;
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(std::max(at(0), 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(std::max(at(1), 1) - 1, 0, columns_ - 1);
      break;
    case 'A': row_ = std::max(row_ - n, 0); break;
    case 'B': row_ = std::min(row_ + n, rows_ - 1); break;
    case 'C': column_ = std::min(column_ + n, columns_ - 1); break;
    case 'D': column_ = std::max(column_ - n, 0); break;
    case 'G':
    case '`': column_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'K':
      if (p[0] == 0) erase(row_, column_, columns_);
      else if (p[0] == 1) erase(row_, 0, column_ + 1);
      else erase(row_, 0, columns_);
      break;
    case 'J':
      if (p[0] == 0) {
        erase(row_, column_, columns_);
        for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, columns_);
      } else if (p[0] == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, columns_);
        erase(row_, 0, column_ + 1);
      } else {
        for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
      }
      break;
    case 'X': erase(row_, column_, column_ + n); break;
    case 'b':
      for (int i = 0; i < std::min(n, rows_ * columns_); ++i) put(last_);
      break;
    case '@': {
      auto& line = grid_[static_cast<size_t>(row_)];
      const int k = std::min(n, columns_ - column_);
      line.insert(line.begin() + column_, static_cast<size_t>(k), U' ');
      line.resize(static_cast<size_t>(columns_));
      break;
    }
    case 'P': {
      auto& line = grid_[static_cast<size_t>(row_)];
      const int k = std::min(n, columns_ - column_);
      line.erase(line.begin() + column_, line.begin() + column_ + k);
      line.resize(static_cast<size_t>(columns_), U' ');
      break;
    }
    case 'L':
      if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n);
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n);
      break;
    case 'S': scroll_up(top_, bottom_, n); break;
    case 'T': scroll_down(top_, bottom_, n); break;
    case 'r': {
      const int top = std::max(at(0), 1) - 1;
      const int bottom = (at(1) == 0 ? rows_ : at(1)) - 1;
      if (top < bottom && bottom < rows_) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = 0;
      column_ = 0;
      break;
    }
    case 's': saved_row_ = row_; saved_column_ = column_; break;
    case 'u': row_ = saved_row_; column_ = saved_column_; break;
    default: break;  // colours (m), modes (h, l), window reports (t)
  }
}

void TextTerminal::feed(std::string_view bytes) {
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
          parameters_.clear();
          intermediate_ = 0;
        } else if (b == ']') {
          state_ = State::kOsc;
        } else if (b >= 0x20 && b <= 0x2F) {
          intermediate_ = static_cast<char>(b);
          state_ = State::kEscapeIntermediate;
        } else {
          intermediate_ = 0;
          escape(static_cast<char>(b));
          state_ = State::kText;
        }
        continue;
      case State::kEscapeIntermediate:
        escape(static_cast<char>(b));
        intermediate_ = 0;
        state_ = State::kText;
        continue;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          control_sequence(static_cast<char>(b));
          state_ = State::kText;
        } else if (b >= 0x20 && b <= 0x2F) {
          intermediate_ = static_cast<char>(b);
        } else if (b == 0x1B) {
          state_ = State::kEscape;
        } else if (parameters_.size() < 64) {
          parameters_.push_back(static_cast<char>(b));
        }
        continue;
      case State::kOsc:
        if (b == 0x07) state_ = State::kText;
        else if (b == 0x1B) state_ = State::kOscEscape;
        continue;
      case State::kOscEscape:
        state_ = b == '\\' ? State::kText : State::kOsc;
        continue;
      case State::kText:
        break;
    }
    if (utf8_left_ > 0) {
      if ((b & 0xC0) == 0x80) {
        utf8_value_ = (utf8_value_ << 6) | (b & 0x3F);
        if (--utf8_left_ == 0) put(utf8_value_);
        continue;
      }
      utf8_left_ = 0;
      put(U'\uFFFD');
    }
    if (b >= 0xC0 && b < 0xF8) {
      utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      utf8_value_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
      continue;
    }
    if (b >= 0x80) continue;
    switch (b) {
      case 0x1B: state_ = State::kEscape; break;
      case '\r': column_ = 0; wrap_pending_ = false; break;
      case '\n':
      case 0x0B:
      case 0x0C: line_feed(); wrap_pending_ = false; break;
      case 0x08:
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        break;
      case '\t': column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1); break;
      case 0x0E: line_drawing_ = true; break;   // SO: G1, which ncurses sets to line drawing
      case 0x0F: line_drawing_ = false; break;  // SI
      default:
        if (b >= 0x20 && b < 0x7F) put(b);
        break;
    }
  }
}

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "LANG" || name == "LC_ALL" || name == "COLUMNS" ||
        name == "LINES" || name == "TMUX" || name.rfind("VRN_", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("TERM=xterm-256color");
  env.push_back("LANG=C.UTF-8");
  env.push_back("COLUMNS=80");
  env.push_back("LINES=25");
  for (const std::string& e : environment) env.push_back(e);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers, env_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  for (std::string& e : env) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return;
  if (pid == 0) {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  pid_ = pid;
  master_ = master;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) kill_group();
  if (master_ >= 0) ::close(master_);
}

void PtySession::send(std::string_view bytes) {
  size_t done = 0;
  for (int tries = 0; done < bytes.size() && tries < 1000; ++tries) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      pump(std::chrono::milliseconds(1));
    }
  }
}

void PtySession::pump(std::chrono::milliseconds timeout) {
  if (master_ < 0) return;
  char buffer[8192];
  pollfd p{master_, POLLIN, 0};
  int wait = static_cast<int>(timeout.count());
  for (;;) {
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EIO: every process on the terminal has ended
    screen_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    wait = 0;  // take what else is waiting, then return
  }
}

bool PtySession::wait_for(const std::function<bool(const TextTerminal&)>& ready,
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ready(screen_)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (exited()) {
      pump(std::chrono::milliseconds(0));
      return ready(screen_);
    }
    pump(std::min(left, std::chrono::milliseconds(50)));
  }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_for([text](const TextTerminal& t) { return t.text().find(text) != std::string::npos; },
                  timeout);
}

bool PtySession::wait_for_cursor(int row, int column, std::chrono::milliseconds timeout) {
  return wait_for(
      [row, column](const TextTerminal& t) {
        return t.cursor_row() == row && t.cursor_column() == column;
      },
      timeout);
}

bool PtySession::kill_group() {
  if (pid_ <= 0 || reaped_) return false;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, 0);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) return false;
  }
  reaped_ = true;
  status_ = status;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool PtySession::exited() {
  if (pid_ <= 0) return true;
  if (reaped_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = status;
  }
  return reaped_;
}

}  // namespace e2e
