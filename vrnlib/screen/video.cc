// Video and keyboard primitives over the BIOS services of the host layer.
//
// Guarantees: nothing here writes outside the video memory of the active
// page or outside a caller's buffer, whatever the arguments.  The BIOS
// clips writes at the end of the page; set_cursor puts the cursor off the
// screen (row 25) for a position outside it, so that what is drawn there
// is lost instead of landing somewhere else; the screen-area copies clip
// each row to the screen and keep the buffer layout of the full rectangle.
// Video memory of the virtual PC is never real hardware, so the run copier
// needs no retrace waits: every run is copied as one block.
#include "vrnlib/screen/video.h"

#include <cstring>

#include "host/bios.h"
#include "host/clock.h"
#include "host/interrupt.h"
#include "host/virtual_pc.h"
#include "vrnlib/screen/screen_counters.h"

namespace vrn {

namespace {

ScreenCounters g_counters;

// The row a cursor is parked on when asked for a position off the screen:
// the cell index it gives lies past the end of the page, where the BIOS
// writes nothing.
constexpr uint8_t kOffScreenRow = host::kScreenRows;

uint8_t active_page() { return host::pc().active_page; }  // 0040:0062

int16_t screen_columns() {
  uint8_t mode = 0, columns = 0, page = 0;
  host::bios_get_video_mode(&mode, &columns, &page);
  return columns;
}

bool is_graphics_mode(uint8_t mode) { return mode >= 4 && mode <= 6; }

// Copies one run of cells between video memory and a buffer.  On a real
// colour adapter in text modes 0-3 this is where the retrace-synchronised
// copy would go; the virtual PC's video memory shows no snow, so every
// display (B000h or B800h) takes the block copy.
void copy_run(uint8_t* destination, const uint8_t* source, size_t cells) {
  std::memcpy(destination, source, cells * 2);
  ++g_counters.runs_copied;
  g_counters.bytes_copied += static_cast<uint32_t>(cells * 2);
}

// Copies the rectangle between the page and the buffer.  to_screen picks
// the direction.  Rows and columns off the screen are skipped; the buffer
// keeps the layout of the whole rectangle.
int16_t copy_area(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer,
                  bool to_screen) {
  uint8_t mode = 0, columns8 = 0, page = 0;
  host::bios_get_video_mode(&mode, &columns8, &page);
  if (is_graphics_mode(mode)) return -1;
  if (buffer == nullptr || bottom < top || right < left) return -2;
  const int32_t columns = columns8;
  const int32_t width = static_cast<int32_t>(right) - left + 1;
  uint8_t* base = host::page_base(page);
  const int32_t first_row = top < 0 ? 0 : top;
  const int32_t last_row = bottom > host::kScreenRows - 1 ? host::kScreenRows - 1 : bottom;
  if (first_row > last_row) return 0;
  if (width == columns && left == 0) {
    // The whole width: one run over all the rows on the screen.
    uint8_t* screen = base + static_cast<size_t>(first_row * columns) * 2;
    uint8_t* saved = buffer + static_cast<size_t>(first_row - top) * columns * 2;
    size_t cells = static_cast<size_t>(last_row - first_row + 1) * columns;
    if (to_screen)
      copy_run(screen, saved, cells);
    else
      copy_run(saved, screen, cells);
    return 0;
  }
  const int32_t first_column = left < 0 ? 0 : left;
  const int32_t last_column = right > columns - 1 ? columns - 1 : right;
  if (first_column > last_column) return 0;
  const size_t cells = static_cast<size_t>(last_column - first_column + 1);
  for (int32_t row = first_row; row <= last_row; ++row) {
    uint8_t* screen = base + static_cast<size_t>(row * columns + first_column) * 2;
    uint8_t* saved = buffer + (static_cast<size_t>(row - top) * static_cast<size_t>(width) +
                               static_cast<size_t>(first_column - left)) *
                                  2;
    if (to_screen)
      copy_run(screen, saved, cells);
    else
      copy_run(saved, screen, cells);
  }
  return 0;
}

void speaker_stop() { host::speaker_off(); }

// Waits until the BIOS tick counter has changed `ticks` times.
void wait_ticks(uint32_t ticks) {
  uint32_t last = host::timer_ticks();
  uint32_t changes = 0;
  // A clock that never moves must not hang the module: give up after far
  // more reads than any real tick takes.
  uint64_t reads_left = static_cast<uint64_t>(ticks) * 50000000ull;
  while (changes < ticks && reads_left-- > 0) {
    host::release_time_slice();
    uint32_t now = host::timer_ticks();
    if (now != last) {
      ++changes;
      last = now;
    }
  }
}

}  // namespace

const ScreenCounters& screen_counters() { return g_counters; }
void reset_screen_counters() { g_counters = ScreenCounters{}; }
void record_window_band_steps(uint32_t steps) { g_counters.window_band_steps = steps; }

uint8_t attribute_of(ColourPair colours) {
  // Unsigned arithmetic: colour numbers from a damaged parameter file may be
  // anything, and only the low byte counts.
  const uint32_t f = static_cast<uint16_t>(colours.foreground);
  const uint32_t b = static_cast<uint16_t>(colours.background);
  const uint32_t fore = colours.foreground > 15 ? (0x80u | (f & 0x0Fu)) : f;
  return static_cast<uint8_t>(((b << 4) & 0x70u) | fore);
}

uint8_t scroll_attribute_of(ColourPair colours) {
  const uint32_t f = static_cast<uint16_t>(colours.foreground);
  const uint32_t b = static_cast<uint16_t>(colours.background);
  if (colours.foreground < 16) return static_cast<uint8_t>((b << 4) + f);
  return static_cast<uint8_t>(((b << 4) + f - 16u) | 0x80u);
}

// --- writing ---

void write_cells(int16_t count, uint8_t character, ColourPair colours) {
  if (count <= 0) return;
  host::bios_write_char_attr(active_page(), character, attribute_of(colours),
                             static_cast<uint16_t>(count));
}

void write_chars(int16_t count, uint8_t character) {
  if (count <= 0) return;
  host::bios_write_char(active_page(), character, static_cast<uint16_t>(count));
}

void write_text(const char* text, ColourPair colours) {
  if (text == nullptr) return;
  const uint8_t attribute = attribute_of(colours);
  const uint8_t page = active_page();
  for (const char* p = text; *p != '\0'; ++p) {
    host::bios_write_char_attr(page, static_cast<uint8_t>(*p), attribute, 1);
    uint8_t row = 0, column = 0;
    host::bios_get_cursor_position(page, &row, &column, nullptr, nullptr);
    host::bios_set_cursor_position(page, row, static_cast<uint8_t>(column + 1));
  }
}

int16_t write_text_at(int16_t row, int16_t column, ColourPair colours, const char* text) {
  set_cursor(row, column);
  write_text(text, colours);
  return 0;
}

void write_teletype(uint8_t character, int16_t colour) {
  host::bios_teletype(character, static_cast<uint8_t>(colour));
}

void write_cell(uint8_t character, ColourPair colours) {
  ColourPair used = colours;
  if (used.foreground > 15) used.foreground = static_cast<int16_t>(used.foreground & 7);
  host::bios_write_char_attr(active_page(), character, attribute_of(used), 1);
}

void write_cell_advance(uint8_t character, ColourPair colours) {
  write_cell(character, colours);
  advance_cursor();
}

int16_t read_cell(uint8_t* character, int16_t* foreground, int16_t* background) {
  uint8_t ch = 0, attribute = 0;
  host::bios_read_char_attr(active_page(), &ch, &attribute);
  if (character) *character = ch;
  if (foreground) *foreground = static_cast<int16_t>((attribute & 0x0F) + ((attribute & 0x80) ? 16 : 0));
  if (background) *background = static_cast<int16_t>((attribute & 0x70) >> 4);
  return 0;
}

// --- cursor and mode ---

void set_cursor(int16_t row, int16_t column) {
  const int16_t columns = screen_columns();
  if (row < 0 || row >= host::kScreenRows || column < 0 || column >= columns) {
    host::bios_set_cursor_position(active_page(), kOffScreenRow, 0);
    return;
  }
  host::bios_set_cursor_position(active_page(), static_cast<uint8_t>(row),
                                 static_cast<uint8_t>(column));
}

void get_cursor(int16_t* row, int16_t* column) {
  uint8_t r = 0, c = 0;
  host::bios_get_cursor_position(active_page(), &r, &c, nullptr, nullptr);
  if (row) *row = r;
  if (column) *column = c;
}

void advance_cursor() {
  uint8_t row = 0, column = 0;
  const uint8_t page = active_page();
  host::bios_get_cursor_position(page, &row, &column, nullptr, nullptr);
  host::bios_set_cursor_position(page, row, static_cast<uint8_t>(column + 1));
}

int16_t cursor_left() {
  uint8_t row = 0, column = 0;
  const uint8_t page = active_page();
  host::bios_get_cursor_position(page, &row, &column, nullptr, nullptr);
  if (column == 0) return -1;
  host::bios_set_cursor_position(page, row, static_cast<uint8_t>(column - 1));
  return 0;
}

void get_video_mode(int16_t* mode, int16_t* columns, int16_t* page) {
  uint8_t m = 0, c = 0, p = 0;
  host::bios_get_video_mode(&m, &c, &p);
  if (mode) *mode = m;
  if (columns) *columns = c;
  if (page) *page = p;
}

int16_t set_cursor_shape(int16_t hidden, int16_t start_line, int16_t end_line) {
  if (start_line < 0 || start_line > 13 || end_line < 0 || end_line > 13) return -1;
  if (is_colour_display() && start_line == 12 && end_line == 13) {
    start_line = 6;
    end_line = 7;
  }
  const uint8_t start = hidden ? static_cast<uint8_t>(start_line | 0x20)
                               : static_cast<uint8_t>(start_line & 0x0F);
  host::CpuRegisters r;
  r.ax = host::make_word(0x01, 0);
  r.cx = host::make_word(start, static_cast<uint8_t>(end_line));
  host::software_interrupt(0x10, r);
  return 0;
}

void set_video_mode(int16_t mode) {
  host::bios_set_video_mode(static_cast<uint8_t>(mode & 0xFF));
}

void set_video_mode_and_palette(int16_t mode_code, int16_t palette, int16_t background) {
  switch (mode_code) {
    case 0: set_video_mode(3); break;
    case 1: set_video_mode(4); break;
    case 2: set_video_mode(6); return;  // two-colour graphics: no palette
    default: set_video_mode(mode_code); break;
  }
  host::bios_set_palette(0, static_cast<uint8_t>(background));
  host::bios_set_palette(1, static_cast<uint8_t>(palette));
}

int16_t clear_screen() {
  host::bios_scroll(false, 0, 0x07, 0, 0, host::kScreenRows - 1,
                    static_cast<uint8_t>(screen_columns()));
  host::bios_set_cursor_position(active_page(), 0, 0);
  return 0;
}

int16_t clear_screen_coloured(ColourPair colours) {
  uint8_t mode = 0, columns = 0, page = 0;
  host::bios_get_video_mode(&mode, &columns, &page);
  if (is_graphics_mode(mode)) {
    set_video_mode(mode);
  } else {
    host::bios_scroll(false, 0, scroll_attribute_of(colours), 0, 0, host::kScreenRows - 1,
                      static_cast<uint8_t>(columns - 1));
  }
  host::bios_set_cursor_position(active_page(), 0, 0);
  return 0;
}

int16_t is_colour_display() {
  return ((host::bios_equipment_word() >> 4) & 0x03) == 0x03 ? 0 : 1;
}

int16_t is_monochrome_display() { return is_colour_display() ? 0 : 1; }

// --- screen areas ---

int16_t save_screen_area(int16_t top, int16_t left, int16_t bottom, int16_t right,
                         uint8_t* buffer) {
  return copy_area(top, left, bottom, right, buffer, false);
}

int16_t restore_screen_area(int16_t top, int16_t left, int16_t bottom, int16_t right,
                            const uint8_t* buffer) {
  // The buffer is only read in this direction.
  return copy_area(top, left, bottom, right, const_cast<uint8_t*>(buffer), true);
}

// --- keyboard ---

namespace {

struct KeyWaitNote {
  char text[81] = {};
  ColourPair colours;
};
KeyWaitNote g_key_wait_note;

// Shows the note over row 24 and waits for the key; the row is put back.
uint16_t read_key_under_note() {
  constexpr int16_t kRow = 24;
  uint8_t saved[2 * 80] = {};
  save_screen_area(kRow, 0, kRow, 79, saved);
  int16_t row = 0, column = 0;
  get_cursor(&row, &column);
  const ColourPair colours = g_key_wait_note.colours;
  set_cursor(kRow, 0);
  write_cells(80, ' ', colours);
  const auto length = static_cast<int16_t>(std::strlen(g_key_wait_note.text));
  write_text_at(kRow, static_cast<int16_t>((80 - length) / 2), colours, g_key_wait_note.text);
  g_key_wait_note.text[0] = '\0';
  set_cursor(row, column);
  const uint16_t word = host::bios_read_key();
  restore_screen_area(kRow, 0, kRow, 79, saved);
  return word;
}

}  // namespace

void show_at_next_key_wait(const char* text, ColourPair colours) {
  g_key_wait_note.text[0] = '\0';
  if (text == nullptr) return;
  std::strncat(g_key_wait_note.text, text, sizeof g_key_wait_note.text - 1);
  g_key_wait_note.colours = colours;
}

int16_t read_key(uint16_t* code) {
  const uint16_t word = g_key_wait_note.text[0] != '\0' ? read_key_under_note() : host::bios_read_key();
  const uint8_t al = host::low_byte(word), ah = host::high_byte(word);
  uint16_t result;
  int16_t extended;
  if (al == 0) {
    result = ah == 0 ? 3 : ah;  // AH 0 is Ctrl-Break
    extended = 1;
  } else if (al == 3) {
    result = 3;  // Ctrl-C arrives as Ctrl-Break does
    extended = 1;
  } else {
    result = al;
    extended = 0;
  }
  if (code) *code = result;
  return extended;
}

KeyCode read_key_code() {
  KeyCode key;
  key.extended = read_key(&key.code) != 0;
  return key;
}

int16_t key_waiting() { return host::bios_key_waiting(nullptr) ? 1 : 0; }

int16_t read_key_if_waiting(uint16_t* code) {
  if (!key_waiting()) return -1;
  return read_key(code);
}

int16_t flush_keyboard() {
  // The BIOS buffer holds 15 keys; the bound keeps a key flood from the
  // terminal from holding the module here.  The flush stops at a kept key:
  // pasted text and keys typed while the program was starting are input
  // the user means, not keys typed ahead of the question.
  for (int i = 0; i < 256; ++i) {
    bool kept = false;
    if (!host::bios_key_waiting(nullptr, &kept) || kept) break;
    uint16_t code = 0;
    read_key(&code);
  }
  return 0;
}

int16_t drop_pasted_line_rest() {
  for (int i = 0; i < 4096; ++i) {
    uint16_t key = 0;
    bool kept = false;
    if (!host::bios_key_waiting(&key, &kept) || !kept) break;
    uint16_t code = 0;
    read_key(&code);
    const uint8_t character = static_cast<uint8_t>(key & 0xFF);
    if (character == '\r' || character == '\t') break;
  }
  return 0;
}

int16_t wait_time_or_key(int16_t hours, int16_t minutes, int16_t seconds, int16_t hundredths) {
  if (hours < 0 || hours > 23) return -1;
  if (minutes < 0 || minutes > 59) return -2;
  if (seconds < 0 || seconds > 59) return -3;
  if (hundredths < 0 || hundredths > 99) return -4;
  const double target = hours * 3600.0 + minutes * 60.0 + hundredths / 100.0 + seconds;
  const host::DateTime start = host::clock_now();
  double elapsed = 0.0;
  for (;;) {
    if (elapsed >= target || key_waiting()) return 0;
    const host::DateTime now = host::clock_now();
    int16_t h, m, s, hs;
    elapsed = elapsed_time(start.hours, start.minutes, start.seconds, start.hundredths, now.hours,
                           now.minutes, now.seconds, now.hundredths, &h, &m, &s, &hs);
  }
}

// --- sound and system ---

void beep(uint16_t frequency, uint16_t ticks) {
  if (frequency != 0) {
    speaker_stop();
    host::speaker_on(frequency);
  }
  if (ticks != 0) wait_ticks(ticks);
  speaker_stop();
}

void error_beep() { beep(500, 4); }
void short_beep() { beep(500, 2); }

int16_t issue_interrupt(int16_t number, const RegisterBlock* in, RegisterBlock* out) {
  if (number == 0) {
    if (out) *out = RegisterBlock{};
    return 0;
  }
  const RegisterBlock given = in ? *in : RegisterBlock{};
  host::CpuRegisters r;
  r.ax = host::make_word(static_cast<uint8_t>(given.ah), static_cast<uint8_t>(given.al));
  r.bx = host::make_word(static_cast<uint8_t>(given.bh), static_cast<uint8_t>(given.bl));
  r.cx = host::make_word(static_cast<uint8_t>(given.ch), static_cast<uint8_t>(given.cl));
  r.dx = host::make_word(static_cast<uint8_t>(given.dh), static_cast<uint8_t>(given.dl));
  r.si = given.si;
  r.di = given.di;
  if (given.es != 0) r.es = given.es;
  if (given.ds != 0) r.ds = given.ds;
  r.carry = false;
  host::software_interrupt(static_cast<uint8_t>(number & 0xFF), r);
  int16_t result = 0;
  if (r.carry) result = r.ax != 0 ? static_cast<int16_t>(r.ax) : 99;
  if (out) {
    *out = RegisterBlock{};
    out->ds = r.ds;
    out->es = r.es;
    out->si = r.si;
    out->di = r.di;
    out->ah = host::high_byte(r.ax);
    out->al = host::low_byte(r.ax);
    out->bh = host::high_byte(r.bx);
    out->bl = host::low_byte(r.bx);
    out->ch = host::high_byte(r.cx);
    out->cl = host::low_byte(r.cx);
    out->dh = host::high_byte(r.dx);
    out->dl = host::low_byte(r.dx);
  }
  return result;
}

void copy_far(uint16_t count, const void* source, void* destination) {
  if (count == 0 || source == nullptr || destination == nullptr) return;
  std::memmove(destination, source, count);
}

double elapsed_time(int16_t start_hours, int16_t start_minutes, int16_t start_seconds,
                    int16_t start_hundredths, int16_t now_hours, int16_t now_minutes,
                    int16_t now_seconds, int16_t now_hundredths, int16_t* hours,
                    int16_t* minutes, int16_t* seconds, int16_t* hundredths) {
  // Unit by unit from hundredths to hours, with borrow; the hours wrap at
  // 24 so that a wait across midnight comes out right.
  const int32_t start[4] = {start_hundredths, start_seconds, start_minutes, start_hours};
  const int32_t now[4] = {now_hundredths, now_seconds, now_minutes, now_hours};
  constexpr int32_t kModulus[4] = {100, 60, 60, 24};
  int32_t difference[4] = {};
  int32_t borrow = 0;
  for (int unit = 0; unit < 4; ++unit) {
    if (now[unit] > start[unit] || (now[unit] == start[unit] && borrow == 0)) {
      difference[unit] = now[unit] - start[unit] - borrow;
      borrow = 0;
    } else {
      difference[unit] = now[unit] + kModulus[unit] - start[unit] - borrow;
      borrow = 1;
    }
  }
  if (hundredths) *hundredths = static_cast<int16_t>(difference[0]);
  if (seconds) *seconds = static_cast<int16_t>(difference[1]);
  if (minutes) *minutes = static_cast<int16_t>(difference[2]);
  if (hours) *hours = static_cast<int16_t>(difference[3]);
  return difference[0] / 100.0 + difference[1] + difference[2] * 60.0 + difference[3] * 3600.0;
}

}  // namespace vrn
