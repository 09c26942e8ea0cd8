// The printed chart from the command line and from the chart screen: `vrn
// chart SYMBOL|market --pdf FILE` writes a PDF page whose title names the
// symbol (or the market's index) and the period of the choice files, and
// "P" on the chart saves the PDF in the package directory with a page in
// Printed Output that says where it is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/chart_session.h"
#include "tests/e2e/command_output.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int exit_status(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text of a PDF's page as pdftotext reads it; "" when it cannot.
std::string pdf_text(const std::string& path) {
  return command_output("pdftotext -layout '" + path + "' - 2>/dev/null");
}

TEST(ChartPrintEndToEnd, CommandLineAndPrintKeyWriteThePdf) {
  ScratchPackage package("vrn_chart_print_e2e");
  ASSERT_FALSE(package.path.empty());
  const std::string demo = package.root + "/demo";
  ASSERT_EQ(std::system((program_path("vrn") + " init '" + demo + "' --demo >/dev/null").c_str()), 0);
  const std::string vrn = "cd '" + demo + "' && " + program_path("vrn") + " chart ";

  // Weekly ticker choices with RSI (choice 20); the market's NYSE index.
  // (pdftotext gives a run of blanks as one.)
  std::ofstream(demo + "/TICKERS/WTICKER.CTR", std::ios::binary)
      << "1WNNNNNNNNNNNNNNNNNNNNYNNNNNNNNN" << '\0';
  std::ofstream(demo + "/MARKET/DMARKET.CTR", std::ios::binary)
      << "1NYNNNNNNNNNNNNNDNNNNNNNNNNNNNNNN" << '\0';
  ASSERT_EQ(exit_status(vrn + "ACME --pdf acme.pdf 2>/dev/null"), 0);
  ASSERT_EQ(exit_status(vrn + "market --pdf market.pdf -C '" + demo + "' 2>/dev/null"), 0);
  EXPECT_EQ(file_text(demo + "/acme.pdf").rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(pdf_text(demo + "/acme.pdf").rfind("ACME Weekly ", 0), 0u) << pdf_text(demo + "/acme.pdf");
  EXPECT_NE(pdf_text(demo + "/acme.pdf").find("RSI Relative Strength Ind."), std::string::npos);
  EXPECT_EQ(pdf_text(demo + "/market.pdf").rfind("Market NYSE (NYA) Daily ", 0), 0u)
      << pdf_text(demo + "/market.pdf");
  // Rendered to PNG as a user's viewer would: one landscape letter page
  // (792 x 612 points; 550 x 425 pixels at 50 dots an inch).
  ASSERT_EQ(exit_status("cd '" + demo + "' && pdftoppm -png -singlefile -r 50 acme.pdf acme 2>/dev/null"), 0);
  const std::string png = file_text(demo + "/acme.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 550u);
  EXPECT_EQ(be32(20), 425u);
  // Unknown symbol, both outputs at once, no file: refused with 2.
  EXPECT_EQ(exit_status(vrn + "NOPE --pdf nope.pdf 2>/dev/null"), 2);
  EXPECT_EQ(exit_status(vrn + "ACME --pdf x.pdf --values 2>/dev/null"), 2);
  EXPECT_EQ(exit_status(vrn + "ACME --pdf 2>/dev/null"), 2);
  EXPECT_FALSE(std::ifstream(demo + "/nope.pdf").good());
  // -o names a file that need not exist yet, as --pdf does.
  ASSERT_EQ(exit_status(vrn + "ACME --values -o acme.csv >/dev/null"), 0);
  EXPECT_EQ(file_text(demo + "/acme.csv").rfind("Date,Open,High,Low,Close,Volume,", 0), 0u);

  SessionOptions options;
  options.directory = demo;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(open_chart_from_menu(s, "acme")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  1 day a column")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("P print")) << s.screen_text();
  s.send_text("p");
  ASSERT_TRUE(s.wait_for_text("Printed as CHART_ACME.PDF in the package directory; see Printed Output."))
      << s.screen_text();
  EXPECT_EQ(pdf_text(demo + "/CHART_ACME.PDF").rfind("ACME Weekly ", 0), 0u);
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("C  Charts")) << s.screen_text();
  s.send_key("9");
  ASSERT_TRUE(s.wait_for_text("PRINTED CHART")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("PDF file: " + demo.substr(0, 40))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("ACME  Weekly")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Q  Quit")) << s.screen_text();
  s.send_text("q");
  ASSERT_TRUE(s.wait_for_exit());
}

}  // namespace
}  // namespace e2e
