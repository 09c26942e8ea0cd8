// The terminal back end.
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
// then take their default action.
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

#include <curses.h>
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
#include "host/program.h"
#include "host/terminal_caps.h"
#include "host/terminal_render.h"
#include "host/virtual_pc.h"

namespace host {

namespace {

constexpr const char* kHandoverVariable = "VRN_SCREEN_HANDOVER";
constexpr const char* kKeysHandoverVariable = "VRN_KEYS_HANDOVER";
constexpr const char* kPasteModeOn = "\x1b[?2004h";
constexpr const char* kPasteModeOff = "\x1b[?2004l";
// Decoded keys waiting for the program; beyond this a paste is cut off.
constexpr size_t kMaxQueuedKeys = 1u << 16;
constexpr const char* kSpoolName = "VRNPRINT.SPL";
constexpr const char* kTooSmallMessage = "Please enlarge the terminal to 80x25";

// Terminal control strings kept in plain buffers for the signal handlers.
struct ControlString {
  char bytes[128] = {};
  size_t length = 0;
};

struct TerminalState {
  bool taken = false;       // raw modes set, screen ours
  bool suspended = false;   // handed back for exec / exit, still on the alternate screen
  bool alternate = false;   // the terminal shows the alternate screen (ours or inherited)
  bool unicode = true;
  bool too_small = false;
  bool message_shown = false;
  SCREEN* screen = nullptr;
  termios user_modes{};
  bool have_user_modes = false;
  RenderState render;
  KeyDecoder decoder;
  std::deque<KeyStroke> keys;
  std::vector<DecodedKey> decoded;
  // Started by hand-over and not yet waited for a key: keys are kept.
  bool starting = false;
  std::string kept_stderr;
  FILE* spool = nullptr;
  int wake_pipe[2] = {-1, -1};
  // Clock throttle for busy-wait loops.
  timespec last_clock{};
  int quick_clock_reads = 0;
};

TerminalState g;
volatile sig_atomic_t g_resized = 0;
// For the signal handlers: leave the alternate screen, show the cursor, reset colours.
ControlString g_leave_screen;
// Show the cursor, reset colours (handing over without leaving the alternate screen).
ControlString g_hand_over;

uint64_t monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec / 1000000);
}

void write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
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

void on_resize(int) {
  g_resized = 1;
  if (g.wake_pipe[1] >= 0) {
    char c = 0;
    ssize_t ignored = ::write(g.wake_pipe[1], &c, 1);
    (void)ignored;
  }
}

// Puts the user's terminal back from a signal handler: only
// async-signal-safe calls.
void restore_from_signal() {
  if (g.have_user_modes && (g.taken || g.suspended)) tcsetattr(0, TCSADRAIN, &g.user_modes);
  if (g.alternate) write_all(1, g_leave_screen.bytes, g_leave_screen.length);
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

bool terminal_too_small() { return LINES < kScreenRows || COLS < kScreenColumns; }

void show_too_small_message() {
  werase(stdscr);
  int width = COLS > 0 ? COLS : 1;
  std::string text = kTooSmallMessage;
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
  mvwaddstr(stdscr, LINES > 1 ? LINES / 2 : 0, 0, text.c_str());
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
  g.message_shown = true;
}

void redraw_all() {
  clearok(curscr, TRUE);
  invalidate_render(&g.render);
  g.message_shown = false;
}

void handle_resize() {
  if (!g_resized) return;
  g_resized = 0;
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  g.too_small = terminal_too_small();
  redraw_all();
}

bool take_terminal() {
  if (g.taken) return true;
  if (g.suspended) {
    // Taken before and handed back (a failed exec): raw modes again, full redraw.
    reset_prog_mode();
    write_all(1, kPasteModeOn, std::strlen(kPasteModeOn));
    g.suspended = false;
    g.taken = true;
    unsetenv(kHandoverVariable);
    redraw_all();
    return true;
  }
  if (!isatty(0) || !isatty(1)) return false;
  if (tcgetattr(0, &g.user_modes) == 0) g.have_user_modes = true;
  g.screen = newterm(nullptr, stdout, stdin);
  if (g.screen == nullptr) return false;
  set_term(g.screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  // CR and LF distinct on input, no flow control, 8-bit clean.
  termios t{};
  if (tcgetattr(0, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &t);
    def_prog_mode();
  }
  uint8_t erase = g.have_user_modes ? static_cast<uint8_t>(g.user_modes.c_cc[VERASE]) : 0x7F;
  g.decoder = make_key_decoder(erase);
  learn_terminal_keys();
  // Curses has its set-up strings (alternate screen, modes) buffered: out
  // with them before the renderer writes cells of its own.
  wrefresh(stdscr);
  std::fflush(stdout);
  write_all(1, kPasteModeOn, std::strlen(kPasteModeOn));
  init_render(&g.render, 1, g.unicode);
  if (g.wake_pipe[0] < 0 && ::pipe(g.wake_pipe) == 0) {
    for (int fd : g.wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  g.taken = true;
  g.alternate = true;
  unsetenv(kHandoverVariable);
  g.too_small = terminal_too_small();
  redraw_all();
  return true;
}

void close_spool() {
  if (g.spool) {
    std::fclose(g.spool);
    g.spool = nullptr;
  }
}

// Draws the screen, or the too-small message.
void terminal_flush() {
  // Printed bytes reach the spool file whenever the program waits for or
  // polls a key, so a report is on disk before the user can do anything else.
  if (g.spool) std::fflush(g.spool);
  if (!take_terminal()) return;
  handle_resize();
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
  write_all(1, g_hand_over.bytes, g_hand_over.length);
  reset_shell_mode();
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
  if (g.screen) {
    if (g.taken || g.suspended) {
      if (g.taken) reset_shell_mode();
      endwin();
    }
    g.taken = false;
    g.suspended = false;
  }
  if (g.alternate) {
    write_all(1, g_leave_screen.bytes, g_leave_screen.length);
    g.alternate = false;
  }
  if (g.have_user_modes) tcsetattr(0, TCSADRAIN, &g.user_modes);
  if (!g.kept_stderr.empty()) {
    write_all(2, g.kept_stderr.data(), g.kept_stderr.size());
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
  for (;;) {
    if (g_resized) {
      handle_resize();
      terminal_flush();
    }
    if (!g.too_small && !g.keys.empty()) {
      KeyStroke k = g.keys.front();
      g.keys.pop_front();
      return k;
    }
    int64_t escape_wait = key_decoder_wait_ms(g.decoder, monotonic_ms());
    int timeout = escape_wait >= 0 ? static_cast<int>(escape_wait) : -1;
    if (!wait) {
      if (!read_input(false, 0)) exit_program(1);
      if (!g.too_small && !g.keys.empty()) continue;
      return std::nullopt;
    }
    // The program waits for a key: it has caught up with its start.
    g.starting = false;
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
  // A loop that reads the clock over and over (a timed wait) gets a short
  // sleep now and then, so that it does not keep a processor core busy.
  timespec m;
  clock_gettime(CLOCK_MONOTONIC, &m);
  int64_t since_ns = (m.tv_sec - g.last_clock.tv_sec) * 1000000000ll + (m.tv_nsec - g.last_clock.tv_nsec);
  g.last_clock = m;
  if (since_ns < 1000000) {
    if (++g.quick_clock_reads >= 50) {
      g.quick_clock_reads = 0;
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  } else {
    g.quick_clock_reads = 0;
  }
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

void terminal_sound(uint16_t frequency, bool on) {
  if (!on || frequency == 0) return;
  if (take_terminal()) beep();
}

// The spool can be written: open, or creatable / appendable in the current directory.
bool spool_writable() {
  if (g.spool) return true;
  struct stat st{};
  if (::stat(kSpoolName, &st) == 0) {
    // A file without any write permission bit is read-only, for root too.
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && ::access(kSpoolName, W_OK) == 0;
  }
  return ::access(".", W_OK) == 0;
}

uint8_t terminal_print(uint8_t character) {
  if (!g.spool) {
    if (!spool_writable()) return kPrinterIoError;
    g.spool = std::fopen(kSpoolName, "ab");
    if (!g.spool) return kPrinterIoError;
  }
  if (std::fputc(character, g.spool) == EOF) {
    close_spool();
    return kPrinterIoError;
  }
  return kPrinterReady;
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
    write_all(1, g_leave_screen.bytes, g_leave_screen.length);
    g.alternate = false;
  }
  std::fflush(fd == 2 ? stderr : stdout);
  write_all(fd == 2 ? 2 : 1, text.data(), text.size());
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
                        terminal_write_out};

// Why start_terminal() refused; the terminal is never touched before the
// answer is known, so a refused start leaves it as the user had it.
enum class Refusal : uint8_t { none, not_a_terminal, type_not_set, type_unknown, type_cannot_draw };
Refusal g_refusal = Refusal::none;

constexpr const char* kTermExample = "for example TERM=xterm-256color";

// A description that curses cannot draw a full screen with: a generic or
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
