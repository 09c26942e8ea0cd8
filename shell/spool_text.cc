// Spool bytes to pages, plain text and PDF.
#include "shell/spool_text.h"

#include <algorithm>
#include <cstdio>

#include "charts/pdf_writer.h"
#include "host/cp437.h"

namespace vrn::shell {

namespace {

constexpr unsigned char kEsc = 27, kLf = 10, kFf = 12, kSi = 15, kDc2 = 18;
constexpr size_t kLinesPerSheet = 60;
// A condensed sheet: at least 132 columns across 8 inches (576 points)
// from a quarter-inch margin of the 8.5-inch sheet.
constexpr size_t kCondensedColumns = 132;
constexpr int kCondensedWidth = 576;
constexpr int kCondensedMargin = 18;

bool is_parameterised(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool is_group(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool is_value(unsigned char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

// The index after the escape sequence that starts at `i` (an ESC).
size_t skip_escape(std::string_view b, size_t i) {
  ++i;
  if (i >= b.size()) return i;
  const auto c = static_cast<unsigned char>(b[i]);
  if (!is_parameterised(c)) return i + 1;  // ESC "@", ESC "E" and the like
  ++i;
  if (i < b.size() && is_group(static_cast<unsigned char>(b[i]))) ++i;
  while (i < b.size()) {
    while (i < b.size() && is_value(static_cast<unsigned char>(b[i]))) ++i;
    if (i >= b.size()) break;
    const auto p = static_cast<unsigned char>(b[i]);
    if (p >= 0x40 && p <= 0x5E) return i + 1;  // upper case: the sequence ends
    if (p >= 0x60 && p <= 0x7E) {              // lower case: another value follows
      ++i;
      continue;
    }
    break;  // not a sequence after all: the character is text again
  }
  return i;
}

// A PCL value in hundredths ("16.66" is 1666); signs and further points
// end it.
int32_t pcl_hundredths(std::string_view v) {
  int32_t whole = 0, fraction = 0, digits = 0;
  bool after_point = false;
  for (char ch : v) {
    if (ch == '.' && !after_point) {
      after_point = true;
    } else if (ch >= '0' && ch <= '9') {
      if (!after_point && whole < 100000) whole = whole * 10 + (ch - '0');
      if (after_point && digits < 2) {
        fraction = fraction * 10 + (ch - '0');
        ++digits;
      }
    } else if (ch != '+') {
      break;
    }
  }
  for (; digits < 2; ++digits) fraction *= 10;
  return whole * 100 + fraction;
}

// Follows the print pitch through one escape sequence (the bytes after
// ESC): the resets end condensed print, ESC SI starts it, and the PCL
// pitch commands set it by their value.
void follow_escape(std::string_view seq, bool* condensed) {
  if (seq.empty()) return;
  const auto first = static_cast<unsigned char>(seq[0]);
  if (first == '@' || first == 'E') {
    *condensed = false;
    return;
  }
  if (first == 0x0F) {
    *condensed = true;
    return;
  }
  if (!is_parameterised(first) || seq.size() < 2) return;
  const bool grouped = is_group(static_cast<unsigned char>(seq[1]));
  const char group = grouped ? seq[1] : '\0';
  size_t at = grouped ? 2 : 1;
  while (at < seq.size()) {
    const size_t value_start = at;
    while (at < seq.size() && is_value(static_cast<unsigned char>(seq[at]))) ++at;
    if (at >= seq.size()) break;
    const std::string_view value = seq.substr(value_start, at - value_start);
    const char parameter = static_cast<char>(seq[at] | 0x20);
    ++at;
    if (first == '(' && group == 's' && parameter == 'h') *condensed = pcl_hundredths(value) >= 1500;
    if (first == '&' && group == 'k' && parameter == 's') *condensed = pcl_hundredths(value) == 200;
  }
}

void trim_right(std::string* line) {
  while (!line->empty() && line->back() == ' ') line->pop_back();
}

void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Code page 437 characters outside Latin-1 that have a WinAnsiEncoding
// glyph or a close ASCII stand-in.
struct StandIn {
  char32_t character;
  uint8_t win_ansi;
};
constexpr StandIn kStandIns[] = {
    {0x0192, 0x83},  // ƒ
    {0x2219, 0xB7},  // bullet operator: the middle dot
    {0x2261, '='},  {0x2265, '>'}, {0x2264, '<'}, {0x2248, '~'},
    {0x2500, '-'},  {0x2550, '='}, {0x2502, '|'}, {0x2551, '|'},
    {0x25A0, '#'},
};

// A PDF string literal of the line in WinAnsiEncoding: ( ) \ escaped,
// bytes above 127 as octal escapes so the content stays 7-bit text.
std::string pdf_string(const std::string& line) {
  std::string s = "(";
  for (char ch : line) {
    const uint8_t c = cp437_to_win_ansi(static_cast<uint8_t>(ch));
    if (c == '(' || c == ')' || c == '\\') {
      s.push_back('\\');
      s.push_back(static_cast<char>(c));
    } else if (c > 0x7E) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      s += octal;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  return s + ")";
}

}  // namespace

uint8_t cp437_to_win_ansi(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return byte;
  const char32_t u = host::cp437_to_unicode(byte);
  if (byte >= 0x80 && u >= 0xA0 && u <= 0xFF) return static_cast<uint8_t>(u);  // Latin-1 = WinAnsi
  for (const StandIn& s : kStandIns) {
    if (s.character == u) return s.win_ansi;
  }
  if (u >= 0x2500 && u <= 0x257F) return '+';  // the other line drawing: corners, tees, crosses
  if (u >= 0x2580 && u <= 0x259F) return '#';  // blocks and shades
  return '?';
}

std::vector<SpoolPage> spool_pages(std::string_view b) {
  std::vector<SpoolPage> pages(1);
  std::string line;
  bool line_open = false;
  bool condensed = false;
  const auto end_line = [&] {
    trim_right(&line);
    pages.back().lines.push_back(line);
    line.clear();
    line_open = false;
  };
  size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == kEsc) {
      const size_t end = skip_escape(b, i);
      follow_escape(b.substr(i + 1, end - i - 1), &condensed);
      i = end;
      continue;
    }
    ++i;
    if (c == kLf) {
      end_line();
    } else if (c == kFf) {
      if (line_open) end_line();
      pages.emplace_back();
    } else if (c == kSi) {
      condensed = true;
    } else if (c == kDc2) {
      condensed = false;
    } else if (c >= 0x20 && c != 0x7F) {
      line.push_back(static_cast<char>(c));
      line_open = true;
      if (condensed) pages.back().condensed = true;
    }
  }
  if (line_open) end_line();
  while (!pages.empty() && pages.back().lines.empty()) pages.pop_back();
  for (SpoolPage& page : pages) {
    for (const std::string& l : page.lines) page.condensed = page.condensed || l.size() > kNormalColumns;
  }
  return pages;
}

bool spool_has_pcl(std::string_view b) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (static_cast<unsigned char>(b[i]) == kEsc && is_parameterised(static_cast<unsigned char>(b[i + 1])))
      return true;
  }
  return false;
}

std::string spool_plain_text(const std::vector<SpoolPage>& pages) {
  std::string out;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out.push_back('\f');
    for (const std::string& line : pages[p].lines) {
      for (char ch : line) append_utf8(&out, host::cp437_to_unicode(static_cast<uint8_t>(ch)));
      out.push_back('\n');
    }
  }
  return out;
}

std::string spool_pdf(const std::vector<SpoolPage>& pages) {
  // Sheets: each page, cut into runs of kLinesPerSheet lines.  Courier is
  // 0.6 em wide: 6 points at 10 points, 10 characters an inch.
  std::vector<std::string> streams;
  for (const SpoolPage& page : pages) {
    std::string setting = "BT /F1 10 Tf 12 TL 54 756 Td\n";
    if (page.condensed) {
      size_t columns = kCondensedColumns;
      for (const std::string& l : page.lines) columns = std::max(columns, l.size());
      // Scaled so that `columns` characters take kCondensedWidth points.
      const double scale = 100.0 * kCondensedWidth / (6.0 * static_cast<double>(columns));
      char text[80];
      std::snprintf(text, sizeof text, "BT /F1 10 Tf %.2f Tz 12 TL %d 756 Td\n", scale,
                    kCondensedMargin);
      setting = text;
    }
    size_t at = 0;
    do {
      std::string s = setting;
      for (size_t n = 0; n < kLinesPerSheet && at < page.lines.size(); ++n, ++at) {
        s += pdf_string(page.lines[at]) + " '\n";
      }
      s += "ET\n";
      streams.push_back(s);
    } while (at < page.lines.size());
  }
  if (streams.empty()) streams.push_back("BT ET\n");

  // Objects: 1 catalog, 2 pages, 3 font, then a page and its contents per sheet.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < streams.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " +
                    std::to_string(streams.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < streams.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(streams[i].size()) + " >>\nstream\n" +
                      streams[i] + "endstream");
  }

  return charts::pdf_file(objects);
}

}  // namespace vrn::shell
