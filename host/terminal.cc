// The terminal back end: termios for the modes, the terminfo description
// for the control strings, and the renderer as the one writer of output.
//
// Lifecycle.  start_terminal() only selects the back end, looks up the
// terminal's capabilities and installs the handlers; the terminal itself
// (raw modes, alternate screen) is taken on the first flush or key fetch,
// so a program that only prints a line and ends never changes the
// terminal.  suspend() puts the user's terminal modes back but stays on
// the alternate screen, so that the next program of the package, started
// by exec, takes over without the user's command line showing in between;
// the exec'd program learns from VRN_SCREEN_HANDOVER that it inherits the
// alternate screen and leaves it on its way out even if it never draws.
// The final exit (atexit) leaves the alternate screen; the termination and
// crash signals restore the terminal with async-signal-safe calls only and
// then take their default action.  A stop signal (SIGTSTP, sent by another
// process: Ctrl-Z is a key here) gives the terminal back the same way,
// stops, and on continuing takes it again and draws the whole screen.
//
// Keys.  Raw bytes from standard input go through the key decoder; the
// Esc timeout is honoured with poll().  While the terminal is smaller than
// 80x25 a plain message is shown and keys are held back.  The terminal is
// put in bracketed paste mode while it is taken, so pasted text comes as
// keys the type-ahead flush leaves alone; the queue of decoded keys is
// unbounded (a pasted row is longer than a PC's 15-key buffer) up to a
// generous limit.
//
// Keys across exec.  Keys decoded but not yet taken when the program hands
// the terminal over travel to the next program in VRN_KEYS_HANDOVER; bytes
// not read yet stay in the terminal, which keeps them across exec (nothing
// here flushes terminal input).  A program started by hand-over keeps the
// keys that come before it first waits for one (typed while it started)
// through the type-ahead flush.
#include "host/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/bios.h"
#include "host/key_decoder.h"
#include "host/print_spool.h"
#include "host/program.h"
#include "host/terminal_caps.h"
#include "host/terminal_modes.h"
#include "host/terminal_render.h"
#include "host/timing_notes.h"
#include "host/virtual_pc.h"
#include "host/write_all.h"

namespace host {

namespace {

constexpr const char* kHandoverVariable = "VRN_SCREEN_HANDOVER";
constexpr const char* kKeysHandoverVariable = "VRN_KEYS_HANDOVER";
constexpr const char* kPasteModeOn = "\x1b[?2004h";
constexpr const char* kPasteModeOff = "\x1b[?2004l";
// Decoded keys waiting for the program; beyond this a paste is cut off.
constexpr size_t kMaxQueuedKeys = 1u << 16;
constexpr const char* kTooSmallMessage = "Please enlarge the terminal to 80x25";

// Terminal control strings kept in plain buffers for the signal handlers.
struct ControlString {
  char bytes[128] = {};
  size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

// Loops that wait by asking over and over (for a key, for the clock to move
// on) get a short pause after every 50 asks that come less than a
// millisecond apart, so that they do not keep a processor core busy.
struct Pacer {
  timespec last{};
  int quick = 0;
  uint64_t work = 0;  // work_done() at the latest ask
};
constexpr int kQuickAsksBeforePause = 50;
constexpr int kPauseMs = 1;

// Counts one ask; true when the caller should pause now.
bool pause_due(Pacer* p) {
  timespec m;
  clock_gettime(CLOCK_MONOTONIC, &m);
  const int64_t since_ns = (m.tv_sec - p->last.tv_sec) * 1000000000ll + (m.tv_nsec - p->last.tv_nsec);
  p->last = m;
  if (since_ns >= 1000000) {
    p->quick = 0;
    return false;
  }
  if (++p->quick < kQuickAsksBeforePause) return false;
  p->quick = 0;
  return true;
}

struct TerminalState {
  bool opened = false;      // taken at least once: description loaded, modes known
  bool taken = false;       // raw modes set, screen ours
  bool suspended = false;   // handed back for exec / exit, still on the alternate screen
  bool alternate = false;   // the terminal shows the alternate screen (ours or inherited)
  bool unicode = true;
  bool too_small = false;
  bool message_shown = false;
  bool message_hid_cursor = false;  // the too-small message was shown (cursor hidden)
  termios user_modes{};
  termios program_modes{};
  bool have_user_modes = false;
  ScreenSize size;
  RenderState render;
  KeyDecoder decoder;
  std::deque<KeyStroke> keys;
  std::vector<DecodedKey> decoded;
  // Started by hand-over and not yet waited for a key: keys are kept.
  bool starting = false;
  std::string kept_stderr;
  int wake_pipe[2] = {-1, -1};
  Pacer key_polls;     // a loop that polls the keyboard (a timed wait for a key)
  Pacer clock_waits;   // a loop that watches the clock (a tone's length)
};

TerminalState g;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;  // stopped and continued: take the screen again
// For the signal handlers: leave the alternate screen, show the cursor, reset colours.
ControlString g_leave_screen;
// Reset colours, the keypad's local mode (handing over without leaving the alternate screen).
ControlString g_hand_over;

uint64_t monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec / 1000000);
}

void append_bytes(ControlString* out, std::string_view s) {
  size_t n = s.size();
  if (out->length + n >= sizeof out->bytes) return;
  std::memcpy(out->bytes + out->length, s.data(), n);
  out->length += n;
}

void append_capability(ControlString* out, const char* name) {
  std::string s = terminal_string(name);
  size_t n = s.size();
  if (out->length + n >= sizeof out->bytes) return;
  std::memcpy(out->bytes + out->length, s.data(), n);
  out->length += n;
}

// --- signals ---

// Wakes a key wait blocked in poll().
void wake_key_wait() {
  if (g.wake_pipe[1] >= 0) {
    char c = 0;
    ssize_t ignored = ::write(g.wake_pipe[1], &c, 1);
    (void)ignored;
  }
}

void on_resize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  wake_key_wait();
  errno = saved_errno;
}

// Puts the user's terminal back from a signal handler: only
// async-signal-safe calls.
void restore_from_signal() {
  if (g.have_user_modes && (g.taken || g.suspended)) tcsetattr(0, TCSADRAIN, &g.user_modes);
  if (g.alternate) write_all(1, g_leave_screen.view());
}

// SIGTSTP: the user's terminal back, stopped as the default action does,
// and on continuing the program's modes again at once (keys typed from now
// on must not echo); the screen is taken again and drawn whole at the next
// flush or key wait.  In an orphaned process group the stop is discarded
// and the program goes on at once.
void on_stop(int) {
  const int saved_errno = errno;
  const bool had_screen = g.taken;
  if (had_screen) restore_from_signal();
  struct sigaction plain{};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction ours{};
  sigaction(SIGTSTP, &plain, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (had_screen) {
    if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.program_modes);
    g_continued = 1;
    wake_key_wait();
  }
  errno = saved_errno;
}

// Catches SIGTSTP while the terminal is ours, unless the program was
// started with the stop signal ignored or handled by someone else.
void install_stop_handler() {
  struct sigaction current{};
  if (sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction stop{};
  stop.sa_handler = on_stop;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

void on_fatal_signal(int signal_number) {
  restore_from_signal();
  // SA_RESETHAND put the default action back; it runs when the handler returns
  // for a raised signal, at once for a fault that repeats.
  raise(signal_number);
}

void install_signal_handlers() {
  struct sigaction fatal{};
  fatal.sa_handler = on_fatal_signal;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    sigaction(s, &fatal, nullptr);
  }
  struct sigaction resize{};
  resize.sa_handler = on_resize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
}

// --- taking and handing back ---

void learn_terminal_keys() {
  struct Named {
    const char* capability;
    uint16_t word;
  };
  static constexpr Named kTerminfoKeys[] = {
      {"kf1", 0x3B00},  {"kf2", 0x3C00},   {"kf3", 0x3D00},   {"kf4", 0x3E00},
      {"kf5", 0x3F00},  {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
      {"kf9", 0x4300},  {"kf10", 0x4400},  {"kf11", 0x8500},  {"kf12", 0x8600},
      {"khome", 0x4700}, {"kcuu1", 0x4800}, {"kpp", 0x4900},   {"kcub1", 0x4B00},
      {"kcuf1", 0x4D00}, {"kend", 0x4F00},  {"kcud1", 0x5000}, {"knp", 0x5100},
      {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kLFT5", 0x7300}, {"kRIT5", 0x7400},
      {"kEND5", 0x7500}, {"kNXT5", 0x7600}, {"kHOM5", 0x7700}, {"kPRV5", 0x8400},
      {"kcbt", 0x0F00},
  };
  for (const Named& k : kTerminfoKeys) {
    add_key_sequence(&g.decoder, terminal_string(k.capability), k.word);
  }
}

bool terminal_too_small() { return g.size.lines < kScreenRows || g.size.columns < kScreenColumns; }

void show_too_small_message() {
  render_message(&g.render, kTooSmallMessage, g.size.lines > 1 ? g.size.lines / 2 : 0,
                 g.size.columns > 0 ? g.size.columns : 1);
  g.message_shown = true;
  g.message_hid_cursor = true;
}

void redraw_all() {
  invalidate_render(&g.render);
  g.message_shown = false;
}

// After SIGWINCH: the size the terminal reports now, and a full redraw.
// After a stop and continue: the screen taken again as at the start.
void handle_terminal_events() {
  if (g_continued) {
    g_continued = 0;
    if (g.taken) {
      render_control(&g.render, screen_take_string(g.size.lines) + kPasteModeOn);
      g.alternate = true;
      g_resized = 1;
    }
  }
  if (!g_resized) return;
  g_resized = 0;
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    g.size = ScreenSize{ws.ws_row, ws.ws_col};
    g.render.terminal_columns = g.size.columns;
  }
  g.too_small = terminal_too_small();
  redraw_all();
}

// The size to draw for when the terminal is taken.
ScreenSize terminal_size_now() {
  winsize ws{};
  ScreenSize window;
  if (ioctl(1, TIOCGWINSZ, &ws) == 0) window = ScreenSize{ws.ws_row, ws.ws_col};
  return starting_screen_size(window, std::getenv("LINES"), std::getenv("COLUMNS"),
                              ScreenSize{terminal_number("lines"), terminal_number("cols")});
}

bool take_terminal() {
  if (g.taken) return true;
  if (g.suspended) {
    // Taken before and handed back (a failed exec): raw modes again, full redraw.
    if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.program_modes);
    render_control(&g.render, kPasteModeOn);
    g.suspended = false;
    g.taken = true;
    unsetenv(kHandoverVariable);
    redraw_all();
    return true;
  }
  if (!isatty(0) || !isatty(1)) return false;
  if (tcgetattr(0, &g.user_modes) == 0) g.have_user_modes = true;
  if (load_terminal_description() != DescriptionResult::loaded) return false;
  g.opened = true;
  g.size = terminal_size_now();
  if (g.have_user_modes) {
    g.program_modes = program_modes_of(g.user_modes);
    tcsetattr(0, TCSADRAIN, &g.program_modes);
  }
  uint8_t erase = g.have_user_modes ? static_cast<uint8_t>(g.user_modes.c_cc[VERASE]) : 0x7F;
  g.decoder = make_key_decoder(erase);
  learn_terminal_keys();
  init_render(&g.render, 1, g.unicode);
  g.render.terminal_columns = g.size.columns;
  // Text the program printed before it took the terminal goes out first.
  std::fflush(stdout);
  render_control(&g.render, screen_take_string(g.size.lines) + kPasteModeOn);
  if (g.wake_pipe[0] < 0 && ::pipe(g.wake_pipe) == 0) {
    for (int fd : g.wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  install_stop_handler();
  g.taken = true;
  g.alternate = true;
  unsetenv(kHandoverVariable);
  g.too_small = terminal_too_small();
  redraw_all();
  return true;
}

void close_spool() { spool_close(); }

// Draws the screen, or the too-small message.
void terminal_flush() {
  // Printed bytes reach the spool file whenever the program waits for or
  // polls a key, so a report is on disk before the user can do anything else.
  spool_flush();
  if (!take_terminal()) return;
  handle_terminal_events();
  if (g.too_small) {
    if (!g.message_shown) show_too_small_message();
    return;
  }
  render_screen(&g.render, pc());
}

void terminal_suspend() {
  close_spool();
  if (!g.taken) return;
  terminal_flush();
  std::fflush(stdout);
  render_control(&g.render, g_hand_over.view());
  if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.user_modes);
  g.taken = false;
  g.suspended = true;
  // The next program of the package finds the alternate screen in use.
  setenv(kHandoverVariable, "1", 1);
  // and the keys typed for it that this one has read already.
  std::string words;
  char hex[8];
  auto hand_on = [&](const std::deque<KeyStroke>& keys) {
    for (const KeyStroke& k : keys) {
      if (words.size() > 4000) return;
      std::snprintf(hex, sizeof hex, "%s%04x", words.empty() ? "" : " ", k.word);
      words += hex;
    }
  };
  hand_on(pc().keyboard);  // looked at, not taken
  hand_on(g.keys);
  if (words.empty()) {
    unsetenv(kKeysHandoverVariable);
  } else {
    setenv(kKeysHandoverVariable, words.c_str(), 1);
  }
}

// The keys the previous program read and did not use: they come first.
void take_handed_over_keys() {
  const char* words = std::getenv(kKeysHandoverVariable);
  if (words) {
    const char* p = words;
    while (*p) {
      char* end = nullptr;
      unsigned long w = std::strtoul(p, &end, 16);
      if (end == p) break;
      if (w > 0 && w <= 0xFFFF) g.keys.push_back(KeyStroke{static_cast<uint16_t>(w), true});
      p = end;
    }
  }
  unsetenv(kKeysHandoverVariable);
}

void terminal_resume() {
  if (g.suspended) take_terminal();
}

// At the final exit: leave the alternate screen, then show what was
// written to standard error while the screen was ours.
void restore_at_exit() {
  close_spool();
  if (g.opened) {
    if (g.taken || g.suspended) {
      std::fflush(stdout);
      std::string out;
      if (g.taken) out = terminal_string("rmkx");
      out += screen_exit_string(g.size.lines, g.message_hid_cursor);
      render_control(&g.render, out);
      if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.user_modes);
    }
    g.taken = false;
    g.suspended = false;
  }
  if (g.alternate) {
    write_all(1, g_leave_screen.view());
    g.alternate = false;
  }
  if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.user_modes);
  if (!g.kept_stderr.empty()) {
    write_all(2, g.kept_stderr);
    g.kept_stderr.clear();
  }
}

// --- keys ---

void queue_decoded() {
  for (const DecodedKey& k : g.decoded) {
    if (g.keys.size() >= kMaxQueuedKeys) break;
    g.keys.push_back(KeyStroke{k.word, k.pasted || g.starting});
  }
  g.decoded.clear();
}

// Reads what standard input has and decodes it; false when the terminal is gone.
bool read_input(bool block, int timeout_ms) {
  pollfd fds[2] = {{0, POLLIN, 0}, {g.wake_pipe[0], POLLIN, 0}};
  int n = ::poll(fds, g.wake_pipe[0] >= 0 ? 2 : 1, block ? timeout_ms : 0);
  if (n < 0) return errno == EINTR;
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(g.wake_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    unsigned char bytes[256];
    ssize_t got = ::read(0, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    uint64_t now = monotonic_ms();
    g.decoded.clear();
    for (ssize_t i = 0; i < got; ++i) feed_key_byte(&g.decoder, bytes[i], now, &g.decoded);
    queue_decoded();
  }
  g.decoded.clear();
  expire_key_bytes(&g.decoder, monotonic_ms(), &g.decoded);
  queue_decoded();
  return true;
}

std::optional<KeyStroke> terminal_fetch_key(bool wait) {
  if (!take_terminal()) return std::nullopt;
  if (wait) note_timing(TimingEvent::wait);
  for (;;) {
    if (g_resized || g_continued) terminal_flush();
    if (!g.too_small && !g.keys.empty()) {
      KeyStroke k = g.keys.front();
      g.keys.pop_front();
      if (wait) note_timing(TimingEvent::key);
      return k;
    }
    int64_t escape_wait = key_decoder_wait_ms(g.decoder, monotonic_ms());
    int timeout = escape_wait >= 0 ? static_cast<int>(escape_wait) : -1;
    if (!wait) {
      // Polled over and over with nothing to give: the poll waits a moment.
      // Polls with file or printer work between them are no waiting loop.
      if (work_done() != g.key_polls.work) {
        g.key_polls.work = work_done();
        g.key_polls.quick = 0;
      }
      const bool pause = pause_due(&g.key_polls);
      if (!read_input(pause, pause ? kPauseMs : 0)) exit_program(1);
      if (!g.too_small && !g.keys.empty()) continue;
      return std::nullopt;
    }
    // The program waits for a key: it has caught up with its start, and
    // the polls it made before were no loop that waits by asking.
    g.starting = false;
    g.key_polls.quick = 0;
    if (!read_input(true, timeout)) {
      // The terminal hung up: nobody will ever press a key again.
      exit_program(1);
    }
  }
}

// --- time, sound, printer, output ---

DateTime terminal_now() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  time_t seconds = t.tv_sec;
  localtime_r(&seconds, &local);
  DateTime d;
  d.year = static_cast<uint16_t>(local.tm_year + 1900);
  d.month = static_cast<uint8_t>(local.tm_mon + 1);
  d.day = static_cast<uint8_t>(local.tm_mday);
  d.weekday = static_cast<uint8_t>(local.tm_wday);
  d.hours = static_cast<uint8_t>(local.tm_hour);
  d.minutes = static_cast<uint8_t>(local.tm_min);
  d.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  d.hundredths = static_cast<uint8_t>(t.tv_nsec / 10000000);
  return d;
}

// A program waiting on the clock gives the processor away for a moment now
// and then.
void terminal_idle() {
  if (pause_due(&g.clock_waits)) {
    timespec pause{0, kPauseMs * 1000000l};
    nanosleep(&pause, nullptr);
  }
}

void terminal_sound(uint16_t frequency, bool on) {
  if (!on || frequency == 0) return;
  if (take_terminal()) render_bell(&g.render);
}

uint8_t terminal_print(uint8_t character) {
  note_work();
  return spool_append(character) ? kPrinterReady : kPrinterIoError;
}

uint8_t terminal_printer_status() { return spool_writable() ? kPrinterReady : kPrinterIoError; }

void terminal_write_out(int fd, std::string_view text) {
  if (g.taken) {
    if (fd == 2) {
      // Kept for the real standard error once the terminal is put back; bounded.
      if (g.kept_stderr.size() < (1u << 20)) g.kept_stderr.append(text);
      return;
    }
    // Standard output is the console: text mode turns LF into CR LF.
    for (char c : text) {
      if (c == '\n') bios_teletype('\r', 7);
      bios_teletype(static_cast<uint8_t>(c), 7);
    }
    return;
  }
  if (g.alternate && !g.suspended) {
    // Inherited the alternate screen from the previous program but never
    // drew: text for the user belongs on the normal screen.
    write_all(1, g_leave_screen.view());
    g.alternate = false;
  }
  std::fflush(fd == 2 ? stderr : stdout);
  write_all(fd == 2 ? 2 : 1, text);
}

const Backend kTerminal{false,
                        terminal_flush,
                        terminal_fetch_key,
                        terminal_now,
                        terminal_sound,
                        terminal_print,
                        terminal_printer_status,
                        terminal_suspend,
                        terminal_resume,
                        terminal_write_out,
                        terminal_idle};

// Why start_terminal() refused; the terminal is never touched before the
// answer is known, so a refused start leaves it as the user had it.
enum class Refusal : uint8_t { none, not_a_terminal, type_not_set, type_unknown, type_cannot_draw };
Refusal g_refusal = Refusal::none;

constexpr const char* kTermExample = "for example TERM=xterm-256color";

// A description that cannot draw a full screen: a generic or
// printing terminal, or one without cursor addressing.
bool description_cannot_draw() {
  return terminal_flag("gn") || terminal_flag("hc") || terminal_string("cup").empty();
}

Refusal refusal_of(DescriptionResult result) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') return Refusal::type_not_set;
  switch (result) {
    case DescriptionResult::loaded: return Refusal::none;
    case DescriptionResult::hardcopy: return Refusal::type_cannot_draw;
    case DescriptionResult::unknown:
    case DescriptionResult::no_database: return Refusal::type_unknown;
  }
  return Refusal::type_unknown;
}

}  // namespace

std::string start_refusal() {
  const char* variable = std::getenv("TERM");
  const std::string term = variable ? variable : "";
  switch (g_refusal) {
    case Refusal::none: return {};
    case Refusal::not_a_terminal: return "standard input and output must be a terminal";
    case Refusal::type_not_set:
      return std::string("the terminal type is not set (TERM is empty); set TERM to one this "
                         "system knows, ") + kTermExample;
    case Refusal::type_unknown:
      return "the terminal type '" + term + "' (TERM) is unknown here; set TERM to one this " +
             "system knows, " + kTermExample;
    case Refusal::type_cannot_draw:
      return "the terminal type '" + term + "' (TERM) cannot place the cursor, so it cannot " +
             "show the screen; set TERM to one that can, " + kTermExample;
  }
  return {};
}

bool start_terminal() {
  g_refusal = Refusal::none;
  if (!isatty(0) || !isatty(1)) {
    g_refusal = Refusal::not_a_terminal;
    return false;
  }
  // Only the character type: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  g.unicode = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  if (const DescriptionResult loaded = load_terminal_description();
      loaded != DescriptionResult::loaded) {
    g_refusal = refusal_of(loaded);
    return false;
  }
  if (description_cannot_draw()) {
    drop_terminal_description();
    g_refusal = Refusal::type_cannot_draw;
    return false;
  }
  int colours = terminal_colours();
  if (colours < 8) {
    // No colours: the package sees a monochrome display in mode 7.
    pc().equipment_word = static_cast<uint16_t>((pc().equipment_word & ~0x0030) | kEquipmentMonochrome);
    pc().video_mode = 7;
  }
  g_leave_screen = ControlString{};
  append_bytes(&g_leave_screen, kPasteModeOff);
  append_capability(&g_leave_screen, "sgr0");
  append_capability(&g_leave_screen, "cnorm");
  append_capability(&g_leave_screen, "rmcup");
  g_hand_over = ControlString{};
  append_bytes(&g_hand_over, kPasteModeOff);
  append_capability(&g_hand_over, "sgr0");
  append_capability(&g_hand_over, "rmkx");
  drop_terminal_description();
  const char* handover = std::getenv(kHandoverVariable);
  g.alternate = handover && handover[0] == '1';
  g.starting = g.alternate;
  unsetenv(kHandoverVariable);
  take_handed_over_keys();
  set_backend(kTerminal);
  static bool installed = false;
  if (!installed) {
    installed = true;
    std::atexit(restore_at_exit);
    install_signal_handlers();
  }
  return true;
}

}  // namespace host
