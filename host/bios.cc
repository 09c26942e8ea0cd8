// BIOS video, equipment, keyboard, printer and speaker services over the
// virtual PC.  All writes are clipped to the 80x25 (or 40x25) page.
#include "host/bios.h"

#include <algorithm>

#include "host/backend.h"
#include "host/change_file_system.h"
#include "host/clock.h"
#include "host/virtual_pc.h"

namespace host {

namespace {

int page_cells() { return kScreenRows * std::max<int>(1, pc().columns); }

uint8_t* cell_at(uint8_t page, int row, int column) {
  return page_base(page) + (column + row * pc().columns) * 2;
}

void blank_page(uint8_t page, uint8_t attribute) {
  uint8_t* base = page_base(page);
  for (int i = 0; i < kVideoPageBytes; i += 2) {
    base[i] = ' ';
    base[i + 1] = attribute;
  }
}

}  // namespace

void bios_set_video_mode(uint8_t mode) {
  VirtualPc& p = pc();
  p.video_mode = mode & 0x7F;
  p.columns = (p.video_mode == 0 || p.video_mode == 1) ? 40 : 80;
  p.active_page = 0;
  for (auto& c : p.cursor) c = CursorPosition{};
  if ((mode & 0x80) == 0) {
    for (uint8_t pg = 0; pg < kVideoPages; ++pg) blank_page(pg, 0x07);
  }
}

void bios_set_cursor_type(uint8_t start, uint8_t end) {
  pc().cursor_start = start;
  pc().cursor_end = end;
}

void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kVideoPages) return;
  pc().cursor[page] = CursorPosition{row, column};
}

void bios_get_cursor_position(uint8_t page, uint8_t* row, uint8_t* column, uint8_t* start,
                              uint8_t* end) {
  if (page >= kVideoPages) page = 0;
  if (row) *row = pc().cursor[page].row;
  if (column) *column = pc().cursor[page].column;
  if (start) *start = pc().cursor_start;
  if (end) *end = pc().cursor_end;
}

void bios_select_page(uint8_t page) {
  if (page >= kVideoPages) return;
  pc().active_page = page;
}

void bios_scroll(bool down, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                 uint8_t bottom, uint8_t right) {
  const int columns = pc().columns;
  int b = std::min<int>(bottom, kScreenRows - 1);
  int r = std::min<int>(right, columns - 1);
  int t = top, l = left;
  if (t > b || l > r) return;
  const int height = b - t + 1;
  const int width = r - l + 1;
  const uint8_t page = pc().active_page;
  int n = lines;
  if (n == 0 || n >= height) n = height;  // blank the whole window
  if (down) {
    for (int row = b; row >= t; --row) {
      int src = row - n;
      for (int col = l; col <= r; ++col) {
        uint8_t* dst = cell_at(page, row, col);
        if (src >= t) {
          uint8_t* s = cell_at(page, src, col);
          dst[0] = s[0];
          dst[1] = s[1];
        } else {
          dst[0] = ' ';
          dst[1] = attribute;
        }
      }
    }
  } else {
    for (int row = t; row <= b; ++row) {
      int src = row + n;
      for (int col = l; col <= r; ++col) {
        uint8_t* dst = cell_at(page, row, col);
        if (src <= b) {
          uint8_t* s = cell_at(page, src, col);
          dst[0] = s[0];
          dst[1] = s[1];
        } else {
          dst[0] = ' ';
          dst[1] = attribute;
        }
      }
    }
  }
  (void)width;
}

void bios_read_char_attr(uint8_t page, uint8_t* character, uint8_t* attribute) {
  if (page >= kVideoPages) page = 0;
  CursorPosition c = pc().cursor[page];
  int index = c.column + c.row * pc().columns;
  if (index >= page_cells()) index = page_cells() - 1;
  const uint8_t* cell = page_base(page) + index * 2;
  if (character) *character = cell[0];
  if (attribute) *attribute = cell[1];
}

void bios_write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  if (page >= kVideoPages) return;
  CursorPosition c = pc().cursor[page];
  int index = c.column + c.row * pc().columns;
  uint8_t* base = page_base(page);
  for (int i = 0; i < count && index + i < page_cells(); ++i) {
    base[(index + i) * 2] = character;
    base[(index + i) * 2 + 1] = attribute;
  }
}

void bios_write_char(uint8_t page, uint8_t character, uint16_t count) {
  if (page >= kVideoPages) return;
  CursorPosition c = pc().cursor[page];
  int index = c.column + c.row * pc().columns;
  uint8_t* base = page_base(page);
  for (int i = 0; i < count && index + i < page_cells(); ++i) base[(index + i) * 2] = character;
}

void bios_set_palette(uint8_t id, uint8_t value) {
  if (id == 0)
    pc().palette_background = value;
  else
    pc().palette_id = value;
}

void bios_teletype(uint8_t character, uint8_t /*colour*/) {
  VirtualPc& p = pc();
  const uint8_t page = p.active_page;
  CursorPosition& c = p.cursor[page];
  switch (character) {
    case 7:
      return;
    case 8:
      if (c.column > 0) --c.column;
      break;
    case 10:
      ++c.row;
      break;
    case 13:
      c.column = 0;
      break;
    default: {
      if (c.row < kScreenRows && c.column < p.columns) {
        uint8_t* cell = cell_at(page, c.row, c.column);
        cell[0] = character;
      }
      if (++c.column >= p.columns) {
        c.column = 0;
        ++c.row;
      }
    }
  }
  if (c.row >= kScreenRows) {
    uint8_t attr = cell_at(page, kScreenRows - 1, 0)[1];
    bios_scroll(false, 1, attr, 0, 0, kScreenRows - 1, p.columns - 1);
    c.row = kScreenRows - 1;
  }
}

void bios_get_video_mode(uint8_t* mode, uint8_t* columns, uint8_t* page) {
  if (mode) *mode = pc().video_mode;
  if (columns) *columns = pc().columns;
  if (page) *page = pc().active_page;
}

uint16_t bios_equipment_word() { return pc().equipment_word; }

// A program that waits for (or asks after) a key has finished what it was
// doing: what its changes landed goes to the files before the screen shows
// it, so that the files hold it for anyone who looks while the program
// waits (written as an immediate commit would; the journal stays).
namespace {
void write_landed_changes() {
  if (ChangeFileSystem* change = selected_change_file_system()) change->write_held();
}
}  // namespace

uint16_t bios_read_key() {
  VirtualPc& p = pc();
  if (p.keyboard.empty()) {
    write_landed_changes();
    backend().flush();
    std::optional<KeyStroke> k = backend().fetch_key(true);
    if (k) p.keyboard.push_back(*k);
  }
  if (p.keyboard.empty()) return 0x011B;  // Esc when the device gave nothing
  uint16_t k = p.keyboard.front().word;
  p.keyboard.pop_front();
  return k;
}

bool bios_key_waiting(uint16_t* key, bool* kept) {
  VirtualPc& p = pc();
  if (p.keyboard.empty()) {
    write_landed_changes();
    backend().flush();
    std::optional<KeyStroke> k = backend().fetch_key(false);
    if (k) p.keyboard.push_back(*k);
  }
  if (p.keyboard.empty()) return false;
  if (key) *key = p.keyboard.front().word;
  if (kept) *kept = p.keyboard.front().kept;
  return true;
}

bool bios_key_waiting(uint16_t* key) { return bios_key_waiting(key, nullptr); }

uint8_t bios_print_char(uint16_t port, uint8_t character) {
  if (port != 0) return kPrinterIoError | 0x01;
  return backend().print(character);
}

uint8_t bios_printer_init(uint16_t port) { return bios_printer_status(port); }

uint8_t bios_printer_status(uint16_t port) {
  if (port != 0) return kPrinterIoError | 0x01;
  return backend().printer_status();
}

void speaker_on(uint16_t frequency) {
  VirtualPc& p = pc();
  p.speaker_frequency = frequency;
  p.speaker_on = true;
  backend().sound(frequency, true);
}

void speaker_off() {
  VirtualPc& p = pc();
  backend().sound(p.speaker_on ? p.speaker_frequency : 0, false);
  p.speaker_on = false;
  p.speaker_frequency = 0;
}

void release_time_slice() { backend().idle(); }

}  // namespace host
