// Spool bytes to pages, plain text and PDF.
#include "shell/spool_text.h"

#include <cstdio>

#include "host/cp437.h"

namespace vrn::shell {

namespace {

constexpr unsigned char kEsc = 27, kLf = 10, kFf = 12;
constexpr size_t kLinesPerSheet = 60;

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

// A PDF string literal of the line: ( ) \ escaped, bytes above 127 as "?"
// (the standard Courier has no code page 437 glyphs).
std::string pdf_string(const std::string& line) {
  std::string s = "(";
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      s.push_back('\\');
      s.push_back(ch);
    } else if (c < 0x20 || c > 0x7E) {
      s.push_back('?');
    } else {
      s.push_back(ch);
    }
  }
  return s + ")";
}

}  // namespace

std::vector<SpoolPage> spool_pages(std::string_view b) {
  std::vector<SpoolPage> pages(1);
  std::string line;
  bool line_open = false;
  size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == kEsc) {
      i = skip_escape(b, i);
      continue;
    }
    ++i;
    if (c == kLf) {
      trim_right(&line);
      pages.back().push_back(line);
      line.clear();
      line_open = false;
    } else if (c == kFf) {
      if (line_open) {
        trim_right(&line);
        pages.back().push_back(line);
        line.clear();
        line_open = false;
      }
      pages.emplace_back();
    } else if (c >= 0x20 && c != 0x7F) {
      line.push_back(static_cast<char>(c));
      line_open = true;
    }
  }
  if (line_open) {
    trim_right(&line);
    pages.back().push_back(line);
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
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
    for (const std::string& line : pages[p]) {
      for (char ch : line) append_utf8(&out, host::cp437_to_unicode(static_cast<uint8_t>(ch)));
      out.push_back('\n');
    }
  }
  return out;
}

std::string spool_pdf(const std::vector<SpoolPage>& pages) {
  // Sheets: each page, cut into runs of kLinesPerSheet lines.
  std::vector<std::string> streams;
  for (const SpoolPage& page : pages) {
    size_t at = 0;
    do {
      std::string s = "BT /F1 10 Tf 12 TL 54 756 Td\n";
      for (size_t n = 0; n < kLinesPerSheet && at < page.size(); ++n, ++at) {
        s += pdf_string(page[at]) + " '\n";
      }
      s += "ET\n";
      streams.push_back(s);
    } while (at < page.size());
  }
  if (streams.empty()) streams.push_back("BT ET\n");

  // Objects: 1 catalog, 2 pages, 3 font, then a page and its contents per sheet.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < streams.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " +
                    std::to_string(streams.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  for (size_t i = 0; i < streams.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(streams[i].size()) + " >>\nstream\n" +
                      streams[i] + "endstream");
  }

  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace vrn::shell
