// The programs at the size of the largest packages, run by hand:
//   build-rel/bench/scale_bench [--rounds R] [--keys K]
// Two generated packages (vrn-gen): one whose master ticker list is full
// (32,764 securities and the three index tickers, data files without
// days), one of four securities with 30 years of daily prices.  The shell
// runs in a pseudo-terminal of 80x25 as a user would start it, and every
// program of the package writes timing notes (host/timing_notes.h) to a
// pipe of this bench: when it waits for a key with its screen drawn, when
// a waiting read returns a key, when it replaces itself, its peak memory.
// All figures are program side, on the one monotonic clock:
//   - a module's start: from the menu key's read in the shell (and from
//     the shell's exec) to the module's first wait;
//   - the menu back: from the read of the Esc that ends the module (and
//     from the module's exec of the shell) to the menu's wait (a lone Esc
//     reaches a program only after the key decoder's Esc timeout; that
//     wait is not counted);
//   - a key: from the read that returned it to the next wait, the
//     screen drawn on the terminal (Down, PgDn, Ctrl-End, Ctrl-Home and a
//     symbol looked up with Enter in the full master ticker list; PgUp over
//     30 years and the 30-year ticker data report in ticker data);
//   - the shell's start: from the fork to its menu's wait;
//   - peak memory (VmHWM) of each program with the full list.
// Each figure is printed beside its goal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/package_generator.h"

namespace {

constexpr const char* kBinDir = VRN_BIN_DIR;

struct Note {
  long pid = 0;
  std::string event;
  int64_t ns = 0;
  long kb = 0;
};

// One shell session in a pseudo-terminal, with the notes of its programs.
class PtySession {
 public:
  explicit PtySession(const std::string& package) {
    int notes[2];
    if (::pipe(notes) != 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return;
    if (pid_ == 0) {
      ::close(notes[0]);
      if (::chdir(package.c_str()) != 0) ::_exit(127);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("VRN_TIMING_FD", std::to_string(notes[1]).c_str(), 1);
      ::unsetenv("LINES");
      ::unsetenv("COLUMNS");
      ::unsetenv("VRN_SCREEN_HANDOVER");
      ::unsetenv("VRN_KEYS_HANDOVER");
      ::unsetenv("VRN_LOCK_FD");
      char program[] = "./VRN.EXE";
      char* argv[] = {program, nullptr};
      ::execv(program, argv);
      ::_exit(127);
    }
    ::close(notes[1]);
    notes_fd_ = notes[0];
  }
  ~PtySession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (notes_fd_ >= 0) ::close(notes_fd_);
  }
  bool started() const { return pid_ > 0 && notes_fd_ >= 0; }

  void send(const std::string& bytes) {
    output_.clear();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Waits (at most `timeout_ms`) for the next note of the event; nullptr on timeout.
  const Note* wait_for(const std::string& event, int timeout_ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      while (next_ < notes_.size()) {
        const Note& n = notes_[next_++];
        if (n.event == event) return &n;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return nullptr;
      if (!pump(static_cast<int>(left))) return nullptr;
    }
  }
  // Everything the terminal got since the last send.
  const std::string& output() const { return output_; }
  // Reads the terminal's output for a moment (draining it).
  void settle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) pump(ms);
  }
  bool wait_exit(int timeout_ms) {
    for (int i = 0; i < timeout_ms / 10; ++i) {
      pump(10);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        drain_notes();
        return true;
      }
    }
    return false;
  }
  const std::vector<Note>& notes() const { return notes_; }

 private:
  bool pump(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {notes_fd_, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeout_ms);
    if (n < 0) return false;
    if (fds[0].revents & POLLIN) {
      char buffer[65536];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0 && output_.size() < (1u << 22)) output_.append(buffer, static_cast<size_t>(got));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (!drain_notes()) return fds[0].revents & POLLIN;
    }
    return true;
  }
  bool drain_notes() {
    char buffer[4096];
    const ssize_t got = ::read(notes_fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    partial_.append(buffer, static_cast<size_t>(got));
    size_t cut;
    while ((cut = partial_.find('\n')) != std::string::npos) {
      Note n;
      char event[16] = {};
      long long ns = 0;
      if (std::sscanf(partial_.substr(0, cut).c_str(), "%ld %15s %lld %ld", &n.pid, event, &ns, &n.kb) == 4) {
        n.event = event;
        n.ns = ns;
        notes_.push_back(n);
      }
      partial_.erase(0, cut + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int notes_fd_ = -1;
  std::vector<Note> notes_;
  size_t next_ = 0;
  std::string partial_;
  std::string output_;
};

// xterm's keys in keypad transmit mode (the programs set it).
constexpr const char* kDown = "\x1bOB";
constexpr const char* kPageDown = "\x1b[6~";
constexpr const char* kPageUp = "\x1b[5~";
constexpr const char* kCtrlEnd = "\x1b[1;5F";
constexpr const char* kCtrlHome = "\x1b[1;5H";
constexpr const char* kEsc = "\x1b";
constexpr const char* kCtrlP = "\x10";

struct Figures {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  double percentile(double p) const {
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    const size_t at = std::min(s.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(s.size())));
    return s[at];
  }
  double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double sum() const {
    double t = 0;
    for (double v : ms) t += v;
    return t;
  }
};

// The clock of the notes.
int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000ll + now.tv_nsec;
}

double ms_between(const Note* a, const Note* b) { return static_cast<double>(b->ns - a->ns) / 1e6; }

// Sends a key and times it: from its read to the next wait.  -1 on timeout.
double time_key(PtySession& s, const std::string& bytes, int timeout_ms = 20000) {
  s.send(bytes);
  const Note* key = s.wait_for("key", timeout_ms);
  if (key == nullptr) return -1;
  const Note k = *key;
  const Note* wait = s.wait_for("wait", timeout_ms);
  if (wait == nullptr) return -1;
  return ms_between(&k, wait);
}

struct Peaks {
  std::map<std::string, long> kb;
  void note(const std::string& program, long value) { kb[program] = std::max(kb[program], value); }
};

struct StartFigures {
  Figures start, back;            // from the key that started / ended the module
  Figures start_exec, back_exec;  // from the exec
};

// From the menu: starts the function with its menu key, answers the
// shell's date question if asked, times the module's first screen.
// The module's first wait follows the shell's exec.
bool start_function(PtySession& s, char menu_key, StartFigures* f, Peaks* peaks) {
  s.send(std::string(1, menu_key));
  const Note* key = s.wait_for("key");
  if (key == nullptr) return false;
  const Note k = *key;
  const Note* exec = s.wait_for("exec");
  if (exec == nullptr) return false;
  const Note e = *exec;
  peaks->note("vrn", e.kb);
  const Note* first = s.wait_for("wait");
  if (first == nullptr) return false;
  f->start.add(ms_between(&k, first));
  f->start_exec.add(ms_between(&e, first));
  return true;
}

// Esc until the module ends; times the menu back; the module's peak memory.
bool end_function(PtySession& s, const std::string& module, StartFigures* f, Peaks* peaks) {
  for (int tries = 0; tries < 4; ++tries) {
    s.send(kEsc);
    const Note* key = s.wait_for("key", 5000);
    if (key == nullptr) return false;
    const Note k = *key;
    const Note* after = s.wait_for("wait", 5000);
    if (after == nullptr) return false;
    const Note a = *after;
    // Either the module asks again (no exec since its key) or it ended.
    const std::vector<Note>& all = s.notes();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->ns > a.ns) continue;
      if (it->event == "key") break;
      if (it->event == "exec") {
        peaks->note(module, it->kb);
        f->back.add(ms_between(&k, &a));
        f->back_exec.add(ms_between(&*it, &a));
        return true;
      }
    }
  }
  return false;
}

void print_figure(const char* what, const Figures& f, double goal_ms, const char* goal_text) {
  const double p99 = f.percentile(99);
  std::printf("%-34s n=%4zu  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms   goal %s %s\n", what,
              f.ms.size(), f.percentile(50), p99, f.max(), goal_text, p99 <= goal_ms ? "(met)" : "(NOT met)");
}

bool generate(const std::string& dir, int securities, int years) {
  const std::string command = std::string(kBinDir) + "/vrn-gen " + dir + " --securities " +
                              std::to_string(securities) + " --years " + std::to_string(years) + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 10;
  int keys = 600;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--keys") == 0) keys = std::max(10, std::atoi(argv[i + 1]));
  }
  char pattern[] = "/tmp/vrnscaleXXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const std::string scratch = pattern;
  const std::string full = scratch + "/full";
  const std::string long_days = scratch + "/long";
  auto t0 = std::chrono::steady_clock::now();
  if (!generate(full, vrn::gen::kMostSecurities, 0) || !generate(long_days, 4, 30)) {
    std::fprintf(stderr, "scale_bench: vrn-gen failed\n");
    return 2;
  }
  std::printf("packages generated in %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  StartFigures starts, first_round;
  double shell_start_ms = 0;
  std::map<std::string, StartFigures> by_function;
  Peaks peaks;
  Figures down, page_down, ctrl_end, ctrl_home, look_up, page_up_30, report_30;
  bool ok = true;
  {
    const int64_t before_shell = monotonic_ns();
    PtySession s(full);
    const Note* menu = s.started() ? s.wait_for("wait") : nullptr;
    ok = menu != nullptr;
    if (ok) shell_start_ms = static_cast<double>(menu->ns - before_shell) / 1e6;
    if (ok && s.output().find("Move the current date forward") != std::string::npos) {
      s.send("n");
      ok = s.wait_for("wait") != nullptr;
    }
    // The functions, each started and left `rounds` times; the list keys
    // in the first round of the master ticker list.
    const struct {
      char menu_key;
      const char* module;
      const char* title;
    } functions[] = {{'1', "VRNMOD1", "Master Ticker List"}, {'3', "VRNMOD1", "Account List"},
                     {'4', "VRNMOD2", "Ticker Data"},        {'5', "VRNMOD2", "Market Data"},
                     {'6', "VRNMOD9D", "Ticker Chart"},      {'7', "VRNMOD9D", "Market Chart"}};
    for (int round = 0; ok && round < rounds; ++round) {
      for (const auto& f : functions) {
        StartFigures& mine = by_function[f.title];
        const size_t before = mine.start.ms.size();
        if (!(ok = start_function(s, f.menu_key, &mine, &peaks))) break;
        // The first round's starts may find no directory names handed over yet.
        StartFigures& all = round == 0 ? first_round : starts;
        all.start.add(mine.start.ms[before]);
        all.start_exec.add(mine.start_exec.ms[before]);
        if (round == 0 && f.menu_key == '1') {
          for (int i = 0; ok && i < keys; ++i) down.add(time_key(s, kDown));
          for (int i = 0; ok && i < keys; ++i) page_down.add(time_key(s, kPageDown));
          for (int i = 0; ok && i < keys / 3; ++i) {
            ctrl_end.add(time_key(s, kCtrlEnd));
            ctrl_home.add(time_key(s, kCtrlHome));
          }
          // Symbols spread over the list: typed, then Enter looks them up;
          // Esc leaves the form's other fields for the symbol again.
          for (int i = 0; ok && i < keys / 3; ++i) {
            const std::string symbol =
                vrn::gen::security_symbol((i * 7919) % vrn::gen::kMostSecurities, 1);
            for (char c : symbol) time_key(s, std::string(1, c));
            look_up.add(time_key(s, "\r"));
            time_key(s, kEsc);
          }
        }
        if (!(ok = end_function(s, f.module, &mine, &peaks))) break;
        all.back.add(mine.back.ms.back());
        all.back_exec.add(mine.back_exec.ms.back());
      }
    }
    if (ok) {
      s.send("Q");
      s.wait_exit(5000);
      for (const Note& n : s.notes())
        if (n.event == "exit") peaks.note("vrn", n.kb);
    }
  }
  if (ok) {
    // Ticker data over 30 years: the first security's days from the first
    // (Ctrl-End) up to the current date with PgUp, then its report.
    PtySession s(long_days);
    ok = s.started() && s.wait_for("wait") != nullptr;
    if (ok && s.output().find("Move the current date forward") != std::string::npos) {
      s.send("n");
      ok = s.wait_for("wait") != nullptr;
    }
    StartFigures unused;
    Peaks long_peaks;
    ok = ok && start_function(s, '4', &unused, &long_peaks);
    if (ok) {
      for (char c : vrn::gen::security_symbol(0, 1)) time_key(s, std::string(1, c));
      time_key(s, "\r");
      time_key(s, kCtrlEnd);
      // 30 years of trading days, 13 a page, and a few more at the top.
      for (int i = 0; i < 30 * 253 / 13 + 5; ++i) page_up_30.add(time_key(s, kPageUp));
      report_30.add(time_key(s, kCtrlP, 60000));
      time_key(s, " ");
      ok = end_function(s, "VRNMOD2", &unused, &long_peaks);
      std::printf("VRNMOD2 peak over 30 years of days: %ld KB\n", long_peaks.kb["VRNMOD2"]);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (!ok) {
    std::fprintf(stderr, "scale_bench: a program did not answer as expected\n");
    return 1;
  }
  std::printf("master ticker list of 32,767 tickers, key read to screen drawn:\n");
  print_figure("  Down", down, 2, "p99 < 2 ms");
  print_figure("  PgDn", page_down, 2, "p99 < 2 ms");
  print_figure("  Ctrl-End", ctrl_end, 2, "p99 < 2 ms");
  print_figure("  Ctrl-Home", ctrl_home, 2, "p99 < 2 ms");
  print_figure("  symbol look-up (Enter)", look_up, 2, "p99 < 2 ms");
  std::printf("the shell started in the full package: its menu drawn after %.1f ms\n", shell_start_ms);
  std::printf("module start and return, first round (each function's first start in the session):\n");
  print_figure("  menu key to first screen", first_round.start, 15, "< 15 ms");
  print_figure("  module's Esc to menu drawn", first_round.back, 20, "< 20 ms");
  std::printf("module start and return, %d later rounds of 6 functions:\n", rounds - 1);
  print_figure("  menu key to first screen", starts.start, 15, "< 15 ms");
  print_figure("  exec to first screen", starts.start_exec, 15, "< 15 ms");
  print_figure("  module's Esc to menu drawn", starts.back, 20, "< 20 ms");
  print_figure("  module's exec to menu drawn", starts.back_exec, 20, "< 20 ms");
  std::printf("  by function, all rounds (from the menu key and from the Esc):\n");
  for (const auto& [title, f] : by_function) {
    std::printf("    %-20s start p50 %6.2f max %6.2f ms, back p50 %6.2f max %6.2f ms\n", title.c_str(),
                f.start.percentile(50), f.start.max(), f.back.percentile(50), f.back.max());
  }
  std::printf("ticker data over 30 years (%s):\n", "first day to the current date");
  print_figure("  PgUp (13 days)", page_up_30, 1e9, "-");
  std::printf("  whole browse %.1f ms over %zu keys; report of 30 years %.1f ms\n", page_up_30.sum(),
              page_up_30.ms.size(), report_30.sum());
  std::printf("peak memory (VmHWM) with the full list, goal < 16384 KB each:\n");
  for (const auto& [program, kb] : peaks.kb)
    std::printf("  %-10s %6ld KB %s\n", program.c_str(), kb, kb < 16384 ? "(met)" : "(NOT met)");
  return 0;
}
