// Windows, boxes and dialogs on top of the video primitives.
//
// Guarantees: boxes, dividers and the widening band of open_window are
// clipped to the screen cell by cell (a box partly off the screen shows its
// visible part); scroll_window and blank_cells refuse what they cannot do;
// the dialog save buffer always matches the rectangle it saved.  The cursor
// is left where the last write put it, hidden after open_window and after
// a yes/no answer.
#include "vrnlib/screen/windows.h"

#include <cstring>
#include <string>

#include "vrnlib/diag/heap.h"
#include "vrnlib/screen/screen_counters.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

constexpr int32_t kRows = 25;

int32_t current_columns() {
  int16_t mode = 0, columns = 0, page = 0;
  get_video_mode(&mode, &columns, &page);
  return columns;
}

// Writes count cells of one character from (row, column) along the row,
// leaving out the cells that lie off a screen of the given width.
void write_run_clipped(int32_t columns, int32_t row, int32_t column, int32_t count,
                       uint8_t character, ColourPair colours) {
  if (row < 0 || row >= kRows || count <= 0) return;
  int32_t first = column, last = column + count - 1;
  if (first < 0) first = 0;
  if (last > columns - 1) last = columns - 1;
  if (first > last) return;
  set_cursor(static_cast<int16_t>(row), static_cast<int16_t>(first));
  write_cells(static_cast<int16_t>(last - first + 1), character, colours);
}

// Blanks count columns from column over rows first_row to last_row with the
// attribute of the pair, in one BIOS scroll call (function 06h, 0 lines):
// the cells come out as writing blanks with function 09h makes them, row by
// row, but in one call instead of one per row.
void blank_columns_clipped(int32_t columns, int32_t first_row, int32_t last_row, int32_t column,
                           int32_t count, ColourPair colours) {
  int32_t first = column, last = column + count - 1;
  if (first < 0) first = 0;
  if (last > columns - 1) last = columns - 1;
  if (first > last || first_row > last_row) return;
  RegisterBlock in, out;
  in.ah = 0x06;
  in.al = 0;
  in.bh = attribute_of(colours);
  in.ch = static_cast<uint16_t>(first_row);
  in.cl = static_cast<uint16_t>(first);
  in.dh = static_cast<uint16_t>(last_row);
  in.dl = static_cast<uint16_t>(last);
  issue_interrupt(0x10, &in, &out);
}

void write_cell_clipped(int32_t columns, int32_t row, int32_t column, uint16_t character,
                        ColourPair colours) {
  write_run_clipped(columns, row, column, 1, static_cast<uint8_t>(character), colours);
}

}  // namespace

void draw_box(int16_t top, int16_t bottom, int16_t left, int16_t right, int16_t style,
              int16_t frame_foreground, int16_t background, int16_t title_foreground,
              const char* title) {
  const int32_t inner = static_cast<int32_t>(right) - left - 1;
  if (inner <= 0 || top >= bottom) return;
  if (style < 0 || style > 5) return;
  const FrameStyle& f = kFrameStyles[style];
  const ColourPair frame{frame_foreground, background};
  const int32_t columns = current_columns();

  write_cell_clipped(columns, top, left, f.top_left, frame);
  write_cell_clipped(columns, top, right, f.top_right, frame);
  write_run_clipped(columns, top, left + 1, inner, static_cast<uint8_t>(f.horizontal), frame);

  const int32_t first_side = top + 1 < 0 ? 0 : top + 1;
  const int32_t last_side = bottom - 1 > kRows - 1 ? kRows - 1 : bottom - 1;
  for (int32_t row = first_side; row <= last_side; ++row) {
    write_cell_clipped(columns, row, left, f.vertical, frame);
    write_cell_clipped(columns, row, right, f.vertical, frame);
  }

  write_cell_clipped(columns, bottom, left, f.bottom_left, frame);
  write_cell_clipped(columns, bottom, right, f.bottom_right, frame);
  write_run_clipped(columns, bottom, left + 1, inner, static_cast<uint8_t>(f.horizontal), frame);

  if (title == nullptr || title[0] == '\0' || title[0] == '&') return;
  const size_t length = std::strlen(title);
  if (top < 0 || top >= kRows) return;
  const int64_t column = static_cast<int64_t>(left) + (static_cast<int32_t>(right) - left) / 2 -
                         static_cast<int64_t>(length / 2);
  // The title is written cell by cell so that the part off the screen is
  // left out rather than wrapped onto the next row.
  const ColourPair title_colours{title_foreground, background};
  for (size_t i = 0; i < length; ++i) {
    const int64_t c = column + static_cast<int64_t>(i);
    if (c < 0) continue;
    if (c >= columns) break;
    write_cell_clipped(columns, top, static_cast<int32_t>(c), static_cast<uint8_t>(title[i]),
                       title_colours);
  }
}

void draw_divider(int16_t row, int16_t column, int16_t length, int16_t foreground,
                  int16_t background) {
  const ColourPair colours{foreground, background};
  const int32_t columns = current_columns();
  write_cell_clipped(columns, row, column, 195, colours);
  write_run_clipped(columns, row, static_cast<int32_t>(column) + 1,
                    static_cast<int32_t>(length) - 1, 196, colours);
  write_cell_clipped(columns, row, static_cast<int32_t>(column) + length, 180, colours);
}

void open_window(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t style,
                 int16_t frame_foreground, int16_t background, int16_t title_foreground,
                 const char* title) {
  set_cursor_shape(1, 0, 0);
  const ColourPair band{frame_foreground, background};
  const int32_t half = (static_cast<int32_t>(right) - left) / 2;
  const int32_t columns = current_columns();
  const int32_t first_row = top < 0 ? 0 : top;
  const int32_t last_row = bottom > kRows - 1 ? kRows - 1 : bottom;
  uint32_t steps = 0;
  for (int32_t step = 0; step <= half - 1; step += 2) {
    ++steps;
    const int32_t left_band_column = static_cast<int32_t>(left) + half - step;
    const int32_t right_band_column = static_cast<int32_t>(right) - half + step;
    blank_columns_clipped(columns, first_row, last_row, left_band_column, 2, band);
    blank_columns_clipped(columns, first_row, last_row, right_band_column, 2, band);
  }
  record_window_band_steps(steps);
  draw_box(top, bottom, left, right, style, frame_foreground, background, title_foreground,
           title);
  // Clip the inside to the screen, as scroll_window refuses what lies off it.
  int32_t in_top = static_cast<int32_t>(top) + 1, in_left = static_cast<int32_t>(left) + 1;
  int32_t in_bottom = static_cast<int32_t>(bottom) - 1,
          in_right = static_cast<int32_t>(right) - 1;
  if (in_top < 0) in_top = 0;
  if (in_left < 0) in_left = 0;
  if (in_bottom > kRows - 1) in_bottom = kRows - 1;
  if (in_right > columns - 1) in_right = columns - 1;
  if (in_top <= in_bottom && in_left <= in_right) {
    scroll_window(0, frame_foreground, background, static_cast<int16_t>(in_top),
                  static_cast<int16_t>(in_left), static_cast<int16_t>(in_bottom),
                  static_cast<int16_t>(in_right), 1);
  }
}

int16_t scroll_window(int16_t lines, int16_t foreground, int16_t background, int16_t top,
                      int16_t left, int16_t bottom, int16_t right, int16_t down) {
  const int32_t columns = current_columns();
  if (left > columns || right > columns) return -1;
  if (lines > static_cast<int32_t>(bottom) - top + 1) return -1;
  if (lines < 0 || top < 0 || right < 0 || bottom < 0 || left < 0) return -1;
  if (left > 79 || bottom > 24 || bottom < top || right < left) return -1;
  if (top == bottom && lines != 0) return -1;
  const uint8_t attribute = scroll_attribute_of(ColourPair{foreground, background});
  RegisterBlock in, out;
  in.ah = down == 1 ? 0x07 : 0x06;
  in.al = static_cast<uint16_t>(lines);
  in.bh = attribute;
  in.ch = static_cast<uint16_t>(top);
  in.cl = static_cast<uint16_t>(left);
  in.dh = static_cast<uint16_t>(bottom);
  in.dl = static_cast<uint16_t>(right);
  issue_interrupt(0x10, &in, &out);
  return 0;
}

int16_t blank_cells(int16_t row, int16_t column, int16_t count) {
  int16_t mode = 0, columns = 0, page = 0;
  get_video_mode(&mode, &columns, &page);
  const int32_t width = (mode == 0 || mode == 1) ? 40 : 80;
  if (row < 0 || row > 24) return -1;
  if (column < 0 || column > width - 1) return -2;
  int32_t direction = 1;
  int32_t remaining = count;
  if (remaining < 0) {
    direction = -1;
    remaining = -remaining;
  }
  int32_t r = row, c = column;
  int32_t blanked = 0;
  set_cursor(static_cast<int16_t>(r), static_cast<int16_t>(c));
  while (blanked < remaining && r >= 0 && r <= 24) {
    write_chars(1, ' ');
    ++blanked;
    c += direction;
    if (c < 0) {
      c = width - 1;
      --r;
    } else if (c > width - 1) {
      c = 0;
      ++r;
    }
    set_cursor(static_cast<int16_t>(r), static_cast<int16_t>(c));
  }
  return static_cast<int16_t>(blanked);
}

int16_t centre_text(const char* text, int16_t foreground, int16_t background) {
  if (text == nullptr || text[0] == '\0') return -1;
  const int64_t columns = current_columns();
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  int16_t row = 0, ignored = 0;
  get_cursor(&row, &ignored);
  if (length <= columns) {
    set_cursor(row, static_cast<int16_t>((columns - length) / 2));
    write_text(text, ColourPair{foreground, background});
    return 0;
  }
  // A text wider than the row (a damaged message file) would start left of
  // the screen: show the part that fits, from column 0, on this row only.
  std::string fitted(text, static_cast<size_t>(columns));
  set_cursor(row, 0);
  write_text(fitted.c_str(), ColourPair{foreground, background});
  return 0;
}

int16_t ask_yes_no_or_key(int16_t beep_flag, int16_t extended, uint16_t key) {
  for (;;) {
    uint16_t code = 0;
    const int16_t is_extended = read_key(&code);
    if (is_extended == extended && code == key) return -1;
    if (!is_extended) {
      if (code == 'Y' || code == 'y') return 1;
      if (code == 'N' || code == 'n') return 0;
    }
    if (beep_flag == 1) short_beep();
  }
}

int16_t ask_yes_no(int16_t beep_flag) {
  for (;;) {
    uint16_t code = 0;
    const int16_t is_extended = read_key(&code);
    if (!is_extended) {
      if (code == 'Y' || code == 'y') return 1;
      if (code == 'N' || code == 'n') return 0;
    }
    if (beep_flag == 1) short_beep();
  }
}

int16_t ask_dialog_answer(int16_t row, int16_t column, ColourPair echo_colours, bool with_key,
                          int16_t extended, uint16_t key) {
  set_cursor(row, column);
  write_cell_advance('N', settings.input_colours);
  write_cell('o', settings.field_colours);
  set_cursor(row, column);
  set_cursor_shape(0, 12, 13);
  const int16_t answer = with_key ? ask_yes_no_or_key(1, extended, key) : ask_yes_no(1);
  if (answer >= 0) write_text_at(row, column, echo_colours, answer == 1 ? "Yes" : "No");
  set_cursor_shape(1, 0, 0);
  return answer;
}

SavedArea save_area(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  SavedArea area;
  const int32_t columns = current_columns();
  // Only the part on the screen is saved: it is all that can change.
  area.top = top < 0 ? int16_t{0} : top;
  area.left = left < 0 ? int16_t{0} : left;
  area.bottom = bottom > kRows - 1 ? static_cast<int16_t>(kRows - 1) : bottom;
  area.right = right > columns - 1 ? static_cast<int16_t>(columns - 1) : right;
  if (area.bottom < area.top || area.right < area.left) {
    area.buffer = nullptr;
    return area;
  }
  const int32_t bytes = 2 * (static_cast<int32_t>(area.bottom) - area.top + 1) *
                        (static_cast<int32_t>(area.right) - area.left + 1);
  area.buffer = static_cast<uint8_t*>(allocate(static_cast<uint16_t>(bytes), 0));
  if (save_screen_area(area.top, area.left, area.bottom, area.right, area.buffer) != 0) {
    // Graphics modes keep no text to save: nothing to restore either.
    release_memory(area.buffer, 0);
    area.buffer = nullptr;
  }
  return area;
}

void restore_area(SavedArea* area) {
  if (area == nullptr || area->buffer == nullptr) return;
  restore_screen_area(area->top, area->left, area->bottom, area->right, area->buffer);
  release_memory(area->buffer, 0);
  area->buffer = nullptr;
}

void clear_message_line(ColourPair colours) {
  set_cursor(kMessageRow, 0);
  write_cells(static_cast<int16_t>(current_columns()), ' ', colours);
}

void show_message_line(const char* text, ColourPair colours) {
  clear_message_line(colours);
  set_cursor(kMessageRow, 0);
  centre_text(text, colours.foreground, colours.background);
}

}  // namespace vrn
