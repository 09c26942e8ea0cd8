// The PDF writer's file: exact cross-reference offsets, the same bytes for
// the same drawing, numbers without locale or exponent, escaped text, and
// a file poppler reads as one landscape letter page with its text.
#include "charts/pdf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "charts/pdf_test_support.h"

namespace vrn::charts {
namespace {

using testing::run_capture;

PdfPage sample_page() {
  PdfPage page;
  pdf_stroke_colour(&page, {1, 0, 0});
  pdf_line_width(&page, 0.8);
  pdf_rect_stroke(&page, 36, 60, 700, 200);
  pdf_fill_colour(&page, {0, 0.5, 0});
  pdf_rect_fill(&page, 100, 100, 50, 80);
  pdf_dash(&page, 2, 2);
  pdf_line(&page, 36, 300, 736, 300);
  pdf_dash(&page, 0, 0);
  pdf_save_clip(&page, 36, 320, 100, 50);
  pdf_move_to(&page, 36, 320);
  pdf_line_to(&page, 200, 400);
  pdf_stroke(&page);
  pdf_restore(&page);
  pdf_fill_colour(&page, {0, 0, 0});
  pdf_text(&page, 36, 40, 14, PdfFont::bold, "ACME (daily) \\ 100%");
  pdf_text(&page, 36, 560, 9, PdfFont::regular, "Caf\xE9 r\xE9sum\xE9");
  return page;
}

TEST(PdfWriterTest, CrossReferenceAndStreamLengthMatchTheBytes) {
  const std::string pdf = pdf_document(sample_page(), "ACME chart");
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(testing::xref_fault(pdf), "");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_EQ(pdf, pdf_document(sample_page(), "ACME chart"));
  // A page drawn differently moves every later offset; the table follows.
  PdfPage longer = sample_page();
  pdf_text(&longer, 36, 500, 9, PdfFont::regular, std::string(300, 'x'));
  EXPECT_EQ(testing::xref_fault(pdf_document(longer, "")), "");
}

TEST(PdfWriterTest, NumbersAndTextAsTheStreamWritesThem) {
  const struct {
    double v;
    const char* text;
  } numbers[] = {{12.5, "12.5"}, {-3, "-3"}, {0, "0"}, {0.004, "0"}, {-0.004, "0"}, {2.999, "3"},
                 {0.07, "0.07"}, {612, "612"}, {-0.25, "-0.25"}, {1e12, "1000000000"}, {NAN, "0"},
                 {INFINITY, "0"}};
  for (const auto& n : numbers) EXPECT_EQ(pdf_number(n.v), n.text) << n.v;
  PdfPage page;
  pdf_text(&page, 10, 12, 8, PdfFont::regular, "a(b)\\c\xE9\n");
  EXPECT_EQ(page.content, "BT /F1 8 Tf 10 600 Td (a\\(b\\)\\\\c\\351\\012) Tj ET\n");
  EXPECT_NEAR(pdf_text_width(10, PdfFont::regular, "Wi"), (944 + 222) / 100.0, 1e-9);
}

TEST(PdfWriterTest, PopplerReadsOneLetterPageWithItsText) {
  ASSERT_TRUE(testing::have_poppler()) << "poppler-utils (pdfinfo, pdftotext, pdftoppm) is needed: scripts/setup.sh";
  const std::string path = ::testing::TempDir() + "pdf_writer_test.pdf";
  testing::write_file(path, pdf_document(sample_page(), "ACME chart"));
  std::string info, text;
  ASSERT_TRUE(run_capture("pdfinfo '" + path + "' 2>&1", &info)) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("792 x 612 pts (letter)"), std::string::npos) << info;
  EXPECT_NE(info.find("ACME chart"), std::string::npos) << info;
  // pdfinfo and pdftotext complain on stderr about a damaged table.
  EXPECT_EQ(info.find("rror"), std::string::npos) << info;
  ASSERT_TRUE(run_capture("pdftotext -enc UTF-8 '" + path + "' - 2>&1", &text)) << text;
  EXPECT_NE(text.find("ACME (daily) \\ 100%"), std::string::npos) << text;
  EXPECT_NE(text.find("Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9"), std::string::npos) << text;
  EXPECT_EQ(text.find("rror"), std::string::npos) << text;
  testing::GreyImage image;
  ASSERT_TRUE(testing::render_grey(path, 72, &image));
  EXPECT_EQ(image.width, 792);
  EXPECT_EQ(image.height, 612);
  // The filled rectangle (green) is at x 100..150, y 100..180 from the top.
  EXPECT_LT(image.at(125, 140), 200);
  EXPECT_GT(image.at(300, 140), 240);
}

}  // namespace
}  // namespace vrn::charts
