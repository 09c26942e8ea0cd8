// The 132-column Master Ticker List Report in a real terminal: a package
// made by `vrn init` (printer type OTH, its current date set to Wednesday
// 1993-07-07) and given the ticker data file of a security with an
// accented name, VRNMOD1 started from the shell's menu to include it and
// to make it optionable in the master ticker list, Ctrl-P with the
// option information, then the shell's Printed Output: Right shows the
// columns beyond 80, Home the first ones again; the PDF saved there holds
// every column on its sheet and the accented letters, and so does the
// text export.  Every key goes once the cursor stands in the field it is
// meant for (the field editor drops keys typed ahead when it enters a
// field).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

constexpr int kCurrent = 4937;  // 1993-07-07 as a day number (1980-01-01 is 1)

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int kFirst = 4536;    // 1992-06-01, more than ten months before the options

void put16(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A ticker data file of the security SGE, named in code page 437 (0x82 is
// e acute), as a file copied from an older package brings it: the five
// blocks of a new file, the header in block 1, no days yet.
std::string sge_data_file() {
  std::string b(2560, '\0');
  b.replace(0, 3, "SGE");
  b.replace(8, 16, "Soci\x82t\x82 G\x82n\x82rale");
  b.replace(43, 5, "SDDNY");
  b.replace(54, 2, "NA");
  b.replace(56, 4, std::to_string(kFirst));
  b.replace(67, 5, "ZQORZ");
  put16(b, 72, kFirst);
  put16(b, 74, kFirst);
  put16(b, 76, kFirst);
  return b;
}

struct Package {
  std::string root, path;
  Package() {
    char name[] = "/tmp/vrn_wide_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    const std::string dir = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + dir + " >/dev/null").c_str()) != 0) return;
    // Current date 1993-07-07, printer type OTH without the check.
    std::string parms = read_file(dir + "/QORPARMS.IDX");
    if (parms.size() < 512) return;
    put16(parms, 0, kCurrent);
    parms.replace(192, 4, "OTHN");
    std::ofstream(dir + "/QORPARMS.IDX", std::ios::binary | std::ios::trunc) << parms;
    std::ofstream(dir + "/TICKERS/SGE.DTA", std::ios::binary) << sge_data_file();
    path = dir;
  }
  ~Package() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

bool wait_for_cursor(TmuxSession& s, int row, int column) {
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  for (int i = 0; i < 250; ++i) {
    std::string at = s.tmux({"display-message", "-p", "-t", "vrn", "#{cursor_y},#{cursor_x}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    if (at == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The characters of count cells of a row, from column on (UTF-8).
std::string cells(TmuxSession& s, int row, int column, int count) {
  const auto screen = s.screen_cells();
  std::string text;
  for (int c = column; c < column + count; ++c) {
    if (row < static_cast<int>(screen.size()) && c < static_cast<int>(screen[row].size()))
      text += screen[row][c].text;
  }
  return text;
}

// The screen row (0-24) that holds the text, or -1.
int row_with(TmuxSession& s, const std::string& text) {
  const std::vector<std::string> rows = s.screen_rows();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back(); else lines.back().push_back(c);
  }
  return lines;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\f')) s.pop_back();
  return s;
}

struct Step {
  int row, column;
  const char* text;  // sent literally (may be empty)
  const char* key;   // then this key, by name (may be empty)
};

TEST(WideReportEndToEnd, OptionReportIsViewedSidewaysAndSavedWholeAsPdf) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Move the current date forward")) << s.screen_text();
  s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  // Include New Data Files takes SGE into the master ticker list, its name
  // as the data file has it.
  s.send_key("2");
  ASSERT_TRUE(s.wait_for_text("Press any key to continue", std::chrono::seconds(10))) << s.screen_text();
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text("Back from Include New Data Files.", std::chrono::seconds(10)))
      << s.screen_text();
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("Master Ticker List")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Soci\u00e9t\u00e9 G\u00e9n\u00e9rale")) << s.screen_text();

  // SGE made optionable: its fields as they are up to the options flag, Y
  // there opens the option form: base (SGE by default), dividend date
  // (filled, it moves on), amount, volatility, first option data date and
  // type as offered; then status and first data date as they are, which
  // stores the ticker.
  const Step steps[] = {
      {21, 1, "SGE", "Enter"},   {21, 10, "", "Enter"},     {21, 48, "", "Enter"},
      {21, 50, "", "Enter"},     {21, 52, "", "Enter"},     {21, 54, "", "Enter"},
      {21, 58, "", "Enter"},     {21, 66, "Y", ""},         {13, 12, "", "Enter"},
      {13, 20, "061593", ""},    {13, 30, "0.44", "Enter"}, {13, 41, "25", "Enter"},
      {13, 54, "", "Enter"},     {13, 64, "", "Enter"},     {21, 68, "", "Enter"},
      {21, 70, "", "Enter"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(wait_for_cursor(s, step.row, step.column))
        << step.row << "," << step.column << "\n" << s.screen_text();
    if (step.text[0] != '\0') s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  ASSERT_TRUE(wait_for_cursor(s, 21, 1)) << s.screen_text();
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("SGE      Soci\u00e9t\u00e9 G\u00e9n\u00e9rale") != std::string::npos &&
           t.find("Y A 06/01/92") != std::string::npos;
  })) << s.screen_text();

  // Ctrl-P, with the option information: the 132-column report.
  s.send_key("C-p");
  ASSERT_TRUE(s.wait_for_text("Do you want to print option information Y/N?")) << s.screen_text();
  s.send_text("y");
  ASSERT_TRUE(s.wait_for_text("Report printed: 1 page,")) << s.screen_text();
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text_gone("Master Ticker List Report")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 21, 1)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  const std::string spool = read_file(package.path + "/VRNPRINT.SPL");
  ASSERT_GE(spool.size(), 3u);
  EXPECT_EQ(spool.substr(0, 3), "\x1b@\x0f") << "reset, condensed print";

  // Printed Output: the first 80 columns.
  s.send_key("9");
  ASSERT_TRUE(s.wait_for_text("Printed Output")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("QOR Marquell")) << s.screen_text();
  EXPECT_EQ(cells(s, 4, 6, 13), "symbol   name");
  const int row = row_with(s, "SGE");
  ASSERT_GT(row, 4) << s.screen_text();
  EXPECT_EQ(cells(s, row, 6, 25), "SGE      Soci\u00e9t\u00e9 G\u00e9n\u00e9rale");
  EXPECT_EQ(s.screen_text().find("Page"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_row(23).find("columns 1-80 of 129"), std::string::npos) << s.screen_row(23);

  // Right: the last columns, up to the heading's "type" (ends at column
  // 129) and "Page 1"; the ticker's option type C at column 127.
  s.send_key("Right");
  ASSERT_TRUE(s.wait_for_text("columns 50-129 of 129")) << s.screen_text();
  EXPECT_EQ(cells(s, 2, 74, 6), "Page 1") << s.screen_text();
  EXPECT_EQ(cells(s, 4, 76, 4), "type") << s.screen_text();
  EXPECT_EQ(cells(s, row, 76, 2), " C") << s.screen_text();
  EXPECT_NE(s.screen_row(row).find("0.44"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("symbol"), std::string::npos) << s.screen_text();

  // Home: the first columns again.
  s.send_key("Home");
  ASSERT_TRUE(s.wait_for_text("columns 1-80 of 129")) << s.screen_text();
  EXPECT_EQ(cells(s, 4, 6, 13), "symbol   name");
  EXPECT_EQ(s.screen_text().find("Page"), std::string::npos) << s.screen_text();

  // Saved as PDF and as text.
  s.send_key("f");
  ASSERT_TRUE(s.wait_for_text("Saved as VRNPRINT.PDF")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text_gone("Saved as VRNPRINT.PDF")) << s.screen_text();
  s.send_key("t");
  ASSERT_TRUE(s.wait_for_text("Saved as VRNPRINT.TXT")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text_gone("Saved as VRNPRINT.TXT")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("Escape");
  EXPECT_TRUE(s.wait_for_exit());

  const std::string text = read_file(package.path + "/VRNPRINT.TXT");
  EXPECT_NE(text.find("SGE      Soci\u00e9t\u00e9 G\u00e9n\u00e9rale"), std::string::npos) << text;

  // The PDF as poppler reads it, cut to the sheet (a US letter page, 612 by
  // 792 points): every column is on it.
  ASSERT_EQ(std::system("command -v pdftotext >/dev/null"), 0)
      << "pdftotext is missing (Debian poppler-utils; scripts/setup.sh installs it)";
  const std::string pdf_text = package.root + "/report.txt";
  ASSERT_EQ(std::system(("pdftotext -layout -x 0 -y 0 -W 612 -H 792 " + package.path +
                         "/VRNPRINT.PDF " + pdf_text)
                            .c_str()),
            0);
  const std::vector<std::string> lines = lines_of(read_file(pdf_text));
  bool heading = false, page = false, ticker = false;
  for (const std::string& line : lines) {
    const std::string l = trimmed(line);
    if (l.find("symbol") != std::string::npos) {
      heading = true;
      EXPECT_EQ(l.substr(l.size() - 4), "type") << l;
    }
    if (l.find("Master Ticker List for") != std::string::npos) {
      page = true;
      EXPECT_EQ(l.substr(l.size() - 6), "Page 1") << l;
    }
    if (l.find("SGE") != std::string::npos) {
      ticker = true;
      EXPECT_NE(l.find("Soci\u00e9t\u00e9 G\u00e9n\u00e9rale"), std::string::npos) << l;
      EXPECT_NE(l.find("0.44"), std::string::npos) << l;
      EXPECT_EQ(l.substr(l.size() - 2), " C") << l;
    }
  }
  EXPECT_TRUE(heading && page && ticker) << read_file(pdf_text);
}

}  // namespace
}  // namespace e2e
