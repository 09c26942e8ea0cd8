// Screens as pictures for tests: the headless screen (video page 0, a
// character byte and an attribute byte per cell) turned into UTF-8 rows of
// the glyphs the PC shows, and into a map of one letter per cell naming
// its attribute from a legend the test gives.  A test writes the picture
// it expects as a raw string literal and compares:
//
//   EXPECT_TRUE(picture_is(screen_picture({2, 10, 6, 50}), R"(
//   ┌───────┐
//   │ Hello │
//   └───────┘)"));
//
// Rows lose their trailing blanks (a NUL shows as a blank, as on the PC),
// so the expected text never depends on spaces an editor may strip; one
// newline at the start of the expected text is dropped.  On a mismatch the
// failure shows both pictures, row by row, with the rows that differ
// marked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "host/virtual_pc.h"

namespace pictures {

// Rows top..bottom and columns left..right of the screen, inclusive.
struct ScreenArea {
  int top = 0;
  int left = 0;
  int bottom = host::kScreenRows - 1;
  int right = 79;
};

// One attribute byte and the letter that names it in an attribute map.
struct AttributeName {
  uint8_t attribute;
  char name;
};

// The letter of an attribute the legend does not name.
inline constexpr char kUnnamedAttribute = '.';

namespace picture_internal {

inline void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Byte `which` (0 character, 1 attribute) of cell (row, column) of page 0.
inline uint8_t cell_byte(int row, int column, int which) {
  const int columns = host::pc().columns;
  if (row < 0 || row >= host::kScreenRows || column < 0 || column >= columns) return 0;
  return host::page_base(0)[(column + row * columns) * 2 + which];
}

inline void end_row(std::string* out) {
  while (!out->empty() && out->back() == ' ') out->pop_back();
}

inline std::vector<std::string> rows_of(std::string_view picture) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (true) {
    const size_t end = picture.find('\n', start);
    rows.emplace_back(picture.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return rows;
}

}  // namespace picture_internal

// The glyphs of an area as UTF-8, one line per row joined with '\n'.  A
// NUL shows as `nul_glyph`: a blank, as on the PC, unless the test needs
// to tell it from a space (U'␀', say).
inline std::string screen_picture(ScreenArea area = {}, char32_t nul_glyph = U' ') {
  std::string out;
  for (int r = area.top; r <= area.bottom; ++r) {
    if (r != area.top) out.push_back('\n');
    for (int c = area.left; c <= area.right; ++c) {
      const uint8_t byte = picture_internal::cell_byte(r, c, 0);
      picture_internal::append_utf8(&out, byte == 0 ? nul_glyph : host::cp437_to_unicode(byte));
    }
    picture_internal::end_row(&out);
  }
  return out;
}

// The attributes of an area, one letter per cell from the legend
// (kUnnamedAttribute for the others), one line per row.
inline std::string attribute_picture(std::initializer_list<AttributeName> legend, ScreenArea area = {}) {
  std::string out;
  for (int r = area.top; r <= area.bottom; ++r) {
    if (r != area.top) out.push_back('\n');
    for (int c = area.left; c <= area.right; ++c) {
      const uint8_t attribute = picture_internal::cell_byte(r, c, 1);
      char name = kUnnamedAttribute;
      for (const AttributeName& a : legend) {
        if (a.attribute == attribute) {
          name = a.name;
          break;
        }
      }
      out.push_back(name);
    }
    picture_internal::end_row(&out);
  }
  return out;
}

// Success when the picture is the expected one (after the leading newline
// of a raw string); otherwise a message with both, differing rows marked.
inline ::testing::AssertionResult picture_is(const std::string& actual, std::string_view expected) {
  if (!expected.empty() && expected.front() == '\n') expected.remove_prefix(1);
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::vector<std::string> want = picture_internal::rows_of(expected);
  const std::vector<std::string> got = picture_internal::rows_of(actual);
  const auto show = [&](const char* title, const std::vector<std::string>& rows,
                        const std::vector<std::string>& other) {
    std::string text = std::string(title) + "\n";
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool same = i < other.size() && other[i] == rows[i];
      text += same ? "   |" : " * |";
      text += rows[i];
      text += "|\n";
    }
    return text;
  };
  return ::testing::AssertionFailure() << "the picture differs (rows marked *)\n"
                                       << show("expected:", want, got) << show("actual:", got, want);
}

}  // namespace pictures
