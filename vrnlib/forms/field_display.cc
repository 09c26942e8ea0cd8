// Drawing a field's cells: blanks in a colour pair, then the mask and the
// text over them, never beyond the field's cells or the end of the row.
#include <cstring>

#include "vrnlib/forms/edit_field.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

// The number of cells of a field that lie on the screen.
int16_t visible_cells(int16_t row, int16_t column, uint16_t length) {
  if (row < 0 || row > 24 || column < 0 || column > 79 || length < 2) return 0;
  int32_t cells = length - 1;
  if (cells > 80 - column) cells = 80 - column;
  return static_cast<int16_t>(cells);
}

void write_clipped(int16_t row, int16_t column, ColourPair colours, const char* text,
                   int16_t cells) {
  if (text == nullptr) return;
  size_t n = strnlen(text, static_cast<size_t>(cells));
  for (size_t i = 0; i < n; ++i) {
    set_cursor(row, static_cast<int16_t>(column + i));
    write_cells(1, static_cast<uint8_t>(text[i]), colours);
  }
}

}  // namespace

void show_field_value(int16_t row, int16_t column, int16_t foreground, int16_t background,
                      uint16_t length, const char* first_text, const char* second_text) {
  const int16_t cells = visible_cells(row, column, length);
  if (cells == 0) return;
  const ColourPair colours{foreground, background};
  set_cursor(row, column);
  write_cells(cells, ' ', colours);
  write_clipped(row, column, colours, first_text, cells);
  write_clipped(row, column, colours, second_text, cells);
  set_cursor(row, column);
}

void write_field_text(int16_t row, int16_t column, int16_t foreground, int16_t background,
                      uint16_t length, const char* text) {
  const int16_t cells = visible_cells(row, column, length);
  if (cells == 0) return;
  write_clipped(row, column, ColourPair{foreground, background}, text, cells);
}

}  // namespace vrn
