// The small text-editing routines of the field editor.
#include "vrnlib/forms/text_edit.h"

#include <cstring>

namespace vrn {

namespace {

// Edits NUL-terminated text in place in buffers that the caller owns. No state is kept between
// calls: a routine that needs the length scans for the terminator, and sums with it are made in 32
// bits, where the 16-bit arguments cannot overflow. Inserting and appending refuse a result that
// does not fit, while overwrite_at and fill_at stop short and report how much they wrote.
int32_t text_length(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

}  // namespace

int16_t insert_repeated(int16_t index, int16_t count, char character, char* text, int16_t size) {
  if (index < 0) return -2;
  if (count < 0) return -1;
  int32_t n = text_length(text);
  if (index > n) return -3;
  if (n + count > size - 1) return -4;
  // The + 1 takes the terminator along, and memmove is needed because the ranges overlap. With
  // "ABCD", index 2 and count 2, the three bytes "CD" and NUL go from 2 to 4, which frees 2 and 3
  // for the fill.
  std::memmove(text + index + count, text + index, static_cast<size_t>(n - index + 1));
  std::memset(text + index, character, static_cast<size_t>(count));
  return count;
}

int16_t append_repeated(int16_t count, char character, char* text, int16_t size) {
  if (count < 0) return -1;
  int32_t n = text_length(text);
  if (n + count > size - 1) return -2;
  std::memset(text + n, character, static_cast<size_t>(count));
  // The fill began on the old terminator, so a new one has to be written.
  text[n + count] = '\0';
  return count;
}

int16_t cut_end(int16_t count, char* text) {
  if (count < 0) return -1;
  int32_t n = text_length(text);
  int32_t removed = count < n ? count : n;
  text[n - removed] = '\0';
  return static_cast<int16_t>(removed);
}

int16_t blank_end(int16_t count, char* text) {
  if (count < 0) return -2;
  int32_t n = text_length(text);
  int32_t blanked = count < n ? count : n;
  std::memset(text + n - blanked, ' ', static_cast<size_t>(blanked));
  return static_cast<int16_t>(blanked);
}

int16_t delete_at(int16_t index, int16_t count, char* text) {
  if (index < 0) return -2;
  if (count < 0) return -1;
  int32_t n = text_length(text);
  if (index > n) return -3;
  // Stops at the end of the text: "ABCDE" with index 3 and count 9 gives 2, and then only the
  // terminator moves.
  int32_t removed = count < n - index ? count : n - index;
  std::memmove(text + index, text + index + removed, static_cast<size_t>(n - index - removed + 1));
  return static_cast<int16_t>(removed);
}

int16_t is_empty(const char* text) { return text == nullptr || text[0] == '\0' ? 1 : 0; }

int16_t copy_prefix(const char* source, char* destination, int16_t count, int16_t size) {
  if (count < 0) return -1;
  if (size <= 0) return -2;
  // Tests the requested count, not the source length, so a short source is refused too when count
  // is too large.
  if (count > size - 1) return -3;
  int16_t i = 0;
  while (i < count && source[i] != '\0') {
    destination[i] = source[i];
    ++i;
  }
  destination[i] = '\0';
  return i;
}

int16_t copy_middle(const char* source, char* destination, int16_t start, int16_t count,
                    int16_t size) {
  if (start < 0) return -1;
  if (size <= 0) return -2;
  if (text_length(source) < start) return -3;
  if (count < 0) return -4;
  if (count > size - 1) return -5;
  // The checks above cover those of copy_prefix, so its codes, which mean other things, cannot
  // come back from here.
  return copy_prefix(source + start, destination, count, size);
}

int16_t overwrite_at(const char* source, char* destination, int16_t index, int16_t count,
                     int16_t size) {
  if (index < 0) return -1;
  if (size <= 0) return -2;
  int32_t old_end = text_length(destination);
  if (old_end < index) return -3;
  if (count < 0) return -4;
  int32_t written = 0;
  while (written < count && source[written] != '\0' && index + written < size - 1) {
    destination[index + written] = source[written];
    ++written;
  }
  // A write that ends inside the old text keeps the tail, so no terminator may be put there.
  if (index + written > old_end) destination[index + written] = '\0';
  return static_cast<int16_t>(written);
}

int16_t fill_at(char character, char* text, int16_t index, int16_t count, int16_t size) {
  if (count < 0 || count > 4999) return -4;
  if (index < 0) return -1;
  if (size <= 0) return -2;
  int32_t old_end = text_length(text);
  if (old_end < index) return -3;
  int32_t written = 0;
  while (written < count && index + written < size - 1) {
    text[index + written] = character;
    ++written;
  }
  if (index + written > old_end) text[index + written] = '\0';
  return static_cast<int16_t>(written);
}

int16_t find_char(char character, const char* list) {
  if (list == nullptr) return -1;
  // The bound keeps i from overflowing. Searching for NUL gives -1, since the loop ends on it
  // first.
  for (int16_t i = 0; list[i] != '\0' && i < 32767; ++i) {
    if (list[i] == character) return i;
  }
  return -1;
}

}  // namespace vrn
