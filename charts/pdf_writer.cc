// The PDF writer; see pdf_writer.h.
//
// File layout: header with a binary comment line, seven objects (1 catalog,
// 2 page tree, 3 page, 4 Helvetica, 5 Helvetica-Bold, 6 content stream, 7
// info), the cross-reference table of 20-byte entries with each object's
// byte offset, and the trailer.
#include "charts/pdf_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace vrn::charts {

namespace {

// Advance widths (1/1000 em) of the characters 32 to 126.
constexpr uint16_t kRegularWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
};
constexpr uint16_t kBoldWidths[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,
};

void add(PdfPage* page, std::initializer_list<double> numbers, const char* op) {
  for (double n : numbers) {
    page->content += pdf_number(n);
    page->content += ' ';
  }
  page->content += op;
  page->content += '\n';
}

double flip(const PdfPage* page, double y) { return page->height - y; }

// A PDF string literal: parentheses and backslashes escaped, anything not
// printable ASCII as a three-digit octal escape.
std::string literal(std::string_view text) {
  std::string out = "(";
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 32 && c < 127) {
      out += ch;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", static_cast<unsigned>(c));
      out += esc;
    }
  }
  return out + ")";
}

}  // namespace

std::string pdf_number(double v) {
  if (!std::isfinite(v)) return "0";
  // Beyond this a page coordinate means nothing; keeps llround defined.
  if (v > 1e9) v = 1e9;
  if (v < -1e9) v = -1e9;
  long long hundredths = std::llround(v * 100);
  std::string out;
  if (hundredths < 0) {
    out = "-";
    hundredths = -hundredths;
  }
  out += std::to_string(hundredths / 100);
  const long long fraction = hundredths % 100;
  if (fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
  }
  return out == "-0" ? "0" : out;
}

void pdf_stroke_colour(PdfPage* page, Rgb c) { add(page, {c.r, c.g, c.b}, "RG"); }
void pdf_fill_colour(PdfPage* page, Rgb c) { add(page, {c.r, c.g, c.b}, "rg"); }
void pdf_line_width(PdfPage* page, double w) { add(page, {w}, "w"); }

void pdf_dash(PdfPage* page, double on, double off) {
  if (on <= 0) {
    page->content += "[] 0 d\n";
    return;
  }
  page->content += "[" + pdf_number(on) + " " + pdf_number(off) + "] 0 d\n";
}

void pdf_move_to(PdfPage* page, double x, double y) { add(page, {x, flip(page, y)}, "m"); }
void pdf_line_to(PdfPage* page, double x, double y) { add(page, {x, flip(page, y)}, "l"); }
void pdf_stroke(PdfPage* page) { page->content += "S\n"; }
void pdf_fill(PdfPage* page) { page->content += "f\n"; }

void pdf_line(PdfPage* page, double x1, double y1, double x2, double y2) {
  pdf_move_to(page, x1, y1);
  pdf_line_to(page, x2, y2);
  pdf_stroke(page);
}

void pdf_rect_stroke(PdfPage* page, double x, double y, double w, double h) {
  add(page, {x, flip(page, y + h), w, h}, "re S");
}

void pdf_rect_fill(PdfPage* page, double x, double y, double w, double h) {
  add(page, {x, flip(page, y + h), w, h}, "re f");
}

void pdf_save_clip(PdfPage* page, double x, double y, double w, double h) {
  page->content += "q\n";
  add(page, {x, flip(page, y + h), w, h}, "re W n");
}

void pdf_restore(PdfPage* page) { page->content += "Q\n"; }

void pdf_text(PdfPage* page, double x, double y, double size, PdfFont font, std::string_view text) {
  page->content += "BT /";
  page->content += font == PdfFont::bold ? "F2 " : "F1 ";
  page->content += pdf_number(size) + " Tf " + pdf_number(x) + " " + pdf_number(flip(page, y)) + " Td ";
  page->content += literal(text);
  page->content += " Tj ET\n";
}

double pdf_text_width(double size, PdfFont font, std::string_view text) {
  const uint16_t* widths = font == PdfFont::bold ? kBoldWidths : kRegularWidths;
  double units = 0;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    units += c >= 32 && c < 127 ? widths[c - 32] : 556;
  }
  return units * size / 1000;
}

std::string pdf_document(const PdfPage& page, std::string_view title) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdf_number(page.width) + " " + pdf_number(page.height) +
          "] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> /ProcSet [/PDF /Text] >> /Contents 6 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content + "endstream",
      "<< /Title " + literal(title) + " /Producer (vrn chart) >>",
  };
  return pdf_file(objects, " /Info 7 0 R");
}

std::string pdf_file(const std::vector<std::string>& objects, std::string_view trailer_entries) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (const std::string& body : objects) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t at : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R";
  out += trailer_entries;
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace vrn::charts
