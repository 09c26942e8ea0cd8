// The headless back end: memory-only screen, scripted keys, a settable
// clock that moves on at each read, recorded beeps, printer bytes and execs.
#include "host/headless.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/faults.h"
#include "host/virtual_pc.h"
#include "host/write_all.h"

namespace host {

namespace {

struct HeadlessState {
  std::deque<KeyStroke> script;
  int exhausted = 0;
  uint64_t hundredths_of_day = 12ull * 3600 * 100;  // time of day
  int32_t day_offset = 0;                          // days after the base date
  DateTime base{1993, 7, 2, 5, 0, 0, 0, 0};
  uint32_t step = 1;
  std::vector<SoundEvent> sounds;
  uint32_t sound_start_tick = 0;
  std::vector<uint8_t> printed;
  uint8_t printer_status = 0x90;
  std::vector<ExecRecord> execs;
  int exec_result = 2;
  std::string out, err;
};

HeadlessState g;

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void civil_from_days(int64_t z, int* y, unsigned* m, unsigned* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yy + (*m <= 2));
}

int64_t days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateTime headless_now() {
  DateTime t;
  int64_t days = days_from_civil(g.base.year, g.base.month, g.base.day) + g.day_offset;
  int y;
  unsigned m, d;
  civil_from_days(days, &y, &m, &d);
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint8_t>(m);
  t.day = static_cast<uint8_t>(d);
  t.weekday = static_cast<uint8_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  uint64_t h = g.hundredths_of_day;
  t.hundredths = static_cast<uint8_t>(h % 100);
  t.seconds = static_cast<uint8_t>((h / 100) % 60);
  t.minutes = static_cast<uint8_t>((h / 6000) % 60);
  t.hours = static_cast<uint8_t>(h / 360000);
  // The clock moves on after each read, across midnight into the next day.
  g.hundredths_of_day += g.step;
  while (g.hundredths_of_day >= 8640000ull) {
    g.hundredths_of_day -= 8640000ull;
    ++g.day_offset;
  }
  return t;
}

// Memory only: there is nothing to draw.
void headless_flush() {}

// Script word of push_pause: not a key the BIOS can deliver.
constexpr uint16_t kPauseMark = 0xFFFF;

std::function<void()> key_wait_hook;

std::optional<KeyStroke> headless_fetch(bool wait) {
  if (wait && key_wait_hook) key_wait_hook();
  while (!g.script.empty() && g.script.front().word == kPauseMark) {
    if (!wait) return std::nullopt;
    g.script.pop_front();
  }
  if (!g.script.empty()) {
    KeyStroke k = g.script.front();
    g.script.pop_front();
    return k;
  }
  if (!wait) return std::nullopt;
  if (++g.exhausted > kExhaustedReadLimit) {
    std::fprintf(stderr, "headless: key script exhausted %d times; a loop ignores Esc\n", g.exhausted);
    std::abort();
  }
  return KeyStroke{0x011B, false};  // Esc
}

void headless_sound(uint16_t frequency, bool on) {
  uint32_t now = timer_ticks();
  if (on) {
    g.sound_start_tick = now;
  } else {
    g.sounds.push_back(SoundEvent{frequency, frequency ? now - g.sound_start_tick : 0});
  }
}

uint8_t headless_print(uint8_t c) {
  if (g.printer_status & 0x08) return g.printer_status;
  g.printed.push_back(c);
  return g.printer_status;
}

uint8_t headless_printer_status() { return g.printer_status; }
void headless_nothing() {}

// Standard error is also passed through to the real stream, so that a
// death test can match what a module wrote before it stopped.
void headless_write(int fd, std::string_view text) {
  (fd == 2 ? g.err : g.out).append(text);
  if (fd == 2) write_all(2, text);
}

const Backend kHeadless{true,
                        headless_flush,
                        headless_fetch,
                        headless_now,
                        headless_sound,
                        headless_print,
                        headless_printer_status,
                        headless_nothing,
                        headless_nothing,
                        headless_write,
                        headless_nothing};

}  // namespace

int headless_replace_program(std::string_view program, std::string_view launch_line) {
  g.execs.push_back(ExecRecord{std::string(program), std::string(launch_line)});
  return g.exec_result;
}

void start_headless() {
  g = HeadlessState{};
  key_wait_hook = nullptr;
  set_backend(kHeadless);
  reset_pc();
  clear_faults();
}

void push_key_word(uint16_t word) { g.script.push_back(KeyStroke{word, false}); }
void push_char(uint8_t character) { push_key_word(character); }
void push_text(std::string_view text) {
  for (char c : text) push_char(static_cast<uint8_t>(c));
}
void push_kept_text(std::string_view text) {
  for (char c : text) g.script.push_back(KeyStroke{static_cast<uint8_t>(c), true});
}
void push_extended(uint8_t scan) { push_key_word(static_cast<uint16_t>(scan << 8)); }
void set_key_wait_hook(std::function<void()> hook) { key_wait_hook = std::move(hook); }
void push_pause() { push_key_word(kPauseMark); }
size_t keys_left() {
  size_t n = pc().keyboard.size();
  for (const KeyStroke& k : g.script) n += k.word != kPauseMark;
  return n;
}
int exhausted_reads() { return g.exhausted; }

void set_clock(const DateTime& when) {
  g.base = when;
  g.day_offset = 0;
  g.hundredths_of_day =
      ((when.hours * 60ull + when.minutes) * 60ull + when.seconds) * 100ull + when.hundredths;
}
void set_clock_step(uint32_t hundredths) { g.step = hundredths; }

const std::vector<SoundEvent>& sounds() { return g.sounds; }
int beep_count(uint16_t frequency) {
  int n = 0;
  for (const SoundEvent& s : g.sounds) n += s.frequency == frequency;
  return n;
}
void clear_sounds() { g.sounds.clear(); }
const std::vector<uint8_t>& printed_bytes() { return g.printed; }
void set_printer_status(uint8_t status) { g.printer_status = status; }
const std::vector<ExecRecord>& exec_calls() { return g.execs; }
void set_exec_result(int error_number) { g.exec_result = error_number; }
std::string stdout_text() { return g.out; }
std::string stderr_text() { return g.err; }

std::string screen_row(int row) {
  std::string s;
  if (row < 0 || row >= kScreenRows) return s;
  const uint8_t* base = page_base(pc().active_page);
  for (int c = 0; c < pc().columns; ++c) {
    uint8_t ch = base[(c + row * pc().columns) * 2];
    s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return s;
}

std::string screen_text() {
  std::string s;
  for (int r = 0; r < kScreenRows; ++r) {
    if (r) s.push_back('\n');
    s += screen_row(r);
  }
  return s;
}

uint8_t cell_char(int row, int column) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= pc().columns) return 0;
  return page_base(pc().active_page)[(column + row * pc().columns) * 2];
}

uint8_t cell_attr(int row, int column) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= pc().columns) return 0;
  return page_base(pc().active_page)[(column + row * pc().columns) * 2 + 1];
}

}  // namespace host
