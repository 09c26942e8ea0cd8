// A small PDF 1.4 writer: one page of vector drawing and text in the
// standard Helvetica fonts (Type 1 base fonts, not embedded), written
// uncompressed with an exact cross-reference table.
//
// The bytes depend only on what was drawn: no dates, no random document
// id, numbers written with at most two decimals by our own formatting (no
// locale), so that the same chart gives the same file.
//
// Coordinates are PDF points (1/72 inch) with the origin at the top left
// of the page and y growing downwards, as on a screen; the writer turns
// them into PDF's bottom-left space.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrn::charts {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};

// US letter, landscape.
inline constexpr double kLetterWide = 792;
inline constexpr double kLetterHigh = 612;

struct PdfPage {
  double width = kLetterWide;
  double height = kLetterHigh;
  std::string content;  // the page's content stream
};

void pdf_stroke_colour(PdfPage* page, Rgb c);
void pdf_fill_colour(PdfPage* page, Rgb c);
void pdf_line_width(PdfPage* page, double w);
// A dashed line (on/off lengths), or solid again with on = 0.
void pdf_dash(PdfPage* page, double on, double off);

// Path building; pdf_stroke / pdf_fill paint and end the path.
void pdf_move_to(PdfPage* page, double x, double y);
void pdf_line_to(PdfPage* page, double x, double y);
void pdf_stroke(PdfPage* page);
void pdf_fill(PdfPage* page);

// A straight line, stroked.
void pdf_line(PdfPage* page, double x1, double y1, double x2, double y2);
// A rectangle from its top-left corner, stroked or filled.
void pdf_rect_stroke(PdfPage* page, double x, double y, double w, double h);
void pdf_rect_fill(PdfPage* page, double x, double y, double w, double h);

// Clips what follows to the rectangle until pdf_restore.
void pdf_save_clip(PdfPage* page, double x, double y, double w, double h);
void pdf_restore(PdfPage* page);

enum class PdfFont { regular, bold };
// Text with its baseline at y, filled in the current fill colour.  The
// text is Latin-1 / WinAnsi; characters outside printable ASCII go out as
// octal escapes.
void pdf_text(PdfPage* page, double x, double y, double size, PdfFont font, std::string_view text);
// The width of the text in points (Helvetica's metrics of the ASCII
// characters; others count as a digit's width).
double pdf_text_width(double size, PdfFont font, std::string_view text);

// The whole file of a one-page document with the title in its info.
std::string pdf_document(const PdfPage& page, std::string_view title);

// A PDF file of these objects, numbered from 1 in order (object 1 the
// catalog): the header, the objects, the exact cross-reference table and
// the trailer, with `trailer_entries` (" /Info 7 0 R") after its /Root.
std::string pdf_file(const std::vector<std::string>& objects, std::string_view trailer_entries = "");

// A number as the content stream writes it: at most two decimals, no
// trailing zeros, no exponent ("12.5", "-3", "0").
std::string pdf_number(double v);

}  // namespace vrn::charts
