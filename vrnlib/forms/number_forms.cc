// Value texts of numeric fields: reading, bounds and display forms.
#include "vrnlib/forms/number_forms.h"

#include <cstring>

#include "vrnlib/diag/heap.h"

namespace vrn {

namespace {

// Turns number texts into values and display text inside the caller's buffers. read_decimal is the
// shared reader: apply_bounds runs it over the value and both bounds, then copies the bound's own
// characters, so no number is ever formatted back into text. The display forms pad with blanks on
// the left. Bounds belong before grouping, because read_decimal stops at a comma and would read
// "1,234" as 1.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double read_decimal(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  // Either sign is stepped over, but only "-" sets the flag.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  double value = 0.0;
  while (is_digit(*p)) value = value * 10.0 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (is_digit(*p)) {
      value += (*p++ - '0') * scale;
      scale /= 10.0;
    }
  }
  return negative ? -value : value;
}

// Both tests use the value read at the start, so if the bounds cross, the minimum is applied last
// and wins: 15 with maximum 10 and minimum 20 ends as "20".
double apply_bounds(const char* maximum, const char* minimum, char* value, uint16_t value_size) {
  const double v = read_decimal(value);
  auto replace_by = [&](const char* bound) {
    if (value_size == 0) return;
    size_t n = std::strlen(bound);
    if (n > static_cast<size_t>(value_size) - 1) n = static_cast<size_t>(value_size) - 1;
    std::memmove(value, bound, n);
    value[n] = '\0';
  };
  if (maximum != nullptr && maximum[0] != '\0' && read_decimal(maximum) < v) replace_by(maximum);
  if (minimum != nullptr && minimum[0] != '\0' && read_decimal(minimum) > v) replace_by(minimum);
  // Read again because a bound may have been cut to the buffer.
  return read_decimal(value);
}

void group_thousands(char* text, uint16_t length) {
  if (length == 0) return;
  const int32_t width = length - 1;
  const int32_t text_length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(width)));
  text[text_length] = '\0';

  int32_t skip = 0;
  const bool negative = text[0] == '-';
  if (negative) ++skip;
  // Compared after the sign, so "-0" keeps its zero, while "0.5" loses it and shows ".5".
  if (std::strcmp(text + skip, "0") != 0 && std::strcmp(text + skip, "0.00") != 0) {
    while (text[skip] == '0') ++skip;
  }
  const bool has_point = std::strchr(text + skip, '.') != nullptr;

  // Built right to left in a result of `width` blanks.
  char* result = static_cast<char*>(allocate(length, 0));
  std::memset(result, ' ', static_cast<size_t>(width));
  int32_t out = width;       // the next cell written is out - 1
  int32_t in = text_length;  // the next character read is in - 1
  if (has_point) {
    // Decimals and the point are copied first, so that groups of three count whole digits only:
    // "1234.56" becomes "1,234.56".
    while (in > skip && out > 0) {
      char c = text[--in];
      result[--out] = c;
      if (c == '.') break;
    }
  }
  int32_t digits = 0;
  while (in > skip && out > 0) {
    if (digits > 0 && digits % 3 == 0) {
      result[--out] = ',';
      // The comma may have taken the first cell, as with "1234" in four cells; another write would
      // land before the block.
      if (out == 0) break;
    }
    result[--out] = text[--in];
    ++digits;
  }
  if (negative && out > 0) result[--out] = '-';
  std::memcpy(text, result, static_cast<size_t>(width));
  text[width] = '\0';
  release_memory(result, 0);
}

int16_t right_align(char* display, const char* value, int16_t width) {
  if (width < 0) width = 0;
  int32_t n = value == nullptr ? 0 : static_cast<int32_t>(std::strlen(value));
  while (n > 0 && value[n - 1] == ' ') --n;
  int16_t result = 0;
  const char* start = value;
  if (n > width) {
    // Keeps the rightmost characters: "1234567" in 5 cells starts at offset 2 and shows "34567".
    start = value + (n - width);
    n = width;
    result = 1;
  }
  // Move first, then pad, so that the display may be the value's own buffer.
  const int32_t pad = width - n;
  if (n > 0) std::memmove(display + pad, start, static_cast<size_t>(n));
  std::memset(display, ' ', static_cast<size_t>(pad));
  display[width] = '\0';
  return result;
}

}  // namespace vrn
