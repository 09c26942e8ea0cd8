// The printed output: spool bytes as pages of plain text, the PDF made of
// them, the host print command's fixed arguments, and the viewer on the
// headless back end (view, save, clear).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/print_spool.h"
#include "shell/spool_text.h"
#include "shell/spool_viewer.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn::shell {
namespace {

// Binary mode keeps CR, LF and FF as they are on disk. A missing file reads as an empty string, so
// a comparison with non-empty text fails for it too.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// SpoolPage's defaulted equality compares the lines and the condensed flag. An expected page built
// without the second argument therefore also asserts that the page was not marked condensed.
SpoolPage page(std::vector<std::string> lines, bool condensed = false) {
  return SpoolPage{std::move(lines), condensed};
}

TEST(SpoolText, ControlSequencesAreTakenOutAndFormFeedsBreakPages) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<SpoolPage> pages;
  };
  // ESC is a string of its own because a hex escape in a literal takes every hex digit after it:
  // "\x1b" directly followed by E would be read as one escape.
  const std::string esc(1, '\x1b');
  // Whole page vectors are compared, so the page count matters as well. In "two pages" the blank
  // line after b stays as an empty line, while the empty page opened by the last form feed is
  // dropped. The cut escape has no closing letter, so skip_escape runs to the end of the bytes and
  // none of it becomes text.
  const Case cases[] = {
      {"reset and lines", esc + "@" + "one   \r\ntwo\r\n\f", {page({"one", "two"})}},
      {"laser jet set-up", esc + "&l60fl2E" + esc + "@" + esc + "&l0O" + esc + "(8U" + esc +
                               "(s0P" + esc + "(s10H" + esc + "&k12Hx\r\n\f" + esc + "E",
       {page({"x"})}},
      {"two pages", "a\r\n\fb\r\n\r\n\f", {page({"a"}), page({"b", ""})}},
      {"no final line feed", "a\r\nb", {page({"a", "b"})}},
      {"form feed ends an open line", "a\fb", {page({"a"}), page({"b"})}},
      {"cut escape at the end", "a\r\n" + esc + "&l6", {page({"a"})}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spool_pages(c.bytes), c.pages) << c.name;
  // The reset alone does not count as PCL: the byte after ESC must lie in 0x21 to 0x2F. "&" is
  // 0x26 and qualifies; "@" and "E" do not.
  EXPECT_TRUE(spool_has_pcl(esc + "@" + esc + "&l0O"));
  EXPECT_FALSE(spool_has_pcl(esc + "@\x0f" "text" + esc + "E"));
}

// The wide reports' pitch controls as each printer type sends them mark
// their pages condensed; the next report's reset ends it.
TEST(SpoolText, CondensedPrintMarksItsPages) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<bool> condensed;  // per page
  };
  const std::string esc(1, '\x1b');
  // This set-up must leave condensed print off: "(s10H" gives 1000 hundredths, below the limit of
  // 1500, and "&k12H" has the group k but not the parameter s, so it is ignored.
  const std::string hpl_setup = esc + "&l0O" + esc + "(8U" + esc + "(s0P" + esc + "(s10H" + esc +
                                "(s12V" + esc + "&l6D" + esc + "&k12H";
  // Traced values: "(s16.66H" is 1666 hundredths and turns condensed on; "(s0p16.67h12V" passes
  // over 0p, reads 1667 and goes on to the closing V; "&k2S" is 200 and on, "&k0S" is 0 and off.
  // The 81-column line is marked by its width alone, with no control byte. In the last case SI
  // comes after the form feed, and that page has no lines and is dropped.
  const Case cases[] = {
      {"OTH wide report, then a narrow one",
       esc + "@\x0fwide\r\n\fwide\r\n\f\x12" + esc + "@narrow\r\n\f", {true, true, false}},
      {"DC2 ends it", "\x0fwide\r\n\f\x12narrow\r\n", {true, false}},
      {"ESC SI", esc + "\x0fwide\r\n", {true}},
      {"HPL wide report", esc + "@" + hpl_setup + esc + "(s16.66H" + "wide\r\n\f" + esc + "E",
       {true}},
      {"HPD wide report, then HPL narrow",
       esc + "@" + esc + "(s16.66H" + "wide\r\n\f" + esc + "E" + esc + "@" + hpl_setup +
           "narrow\r\n\f" + esc + "E",
       {true, false}},
      {"PCL pitch in a combined sequence", esc + "(s0p16.67h12V" + "wide\r\n", {true}},
      {"PCL 12 pitch is not condensed", esc + "(s12H" + "elite\r\n", {false}},
      {"PCL compressed mode", esc + "&k2S" + "wide\r\n\f" + esc + "&k0Snarrow\r\n", {true, false}},
      {"a line wider than 80 columns", std::string(81, 'x') + "\r\n\f" + std::string(80, 'y'),
       {true, false}},
      {"condensed but nothing printed in it", "narrow\r\n\f\x0f", {false}},
  };
  for (const Case& c : cases) {
    const std::vector<SpoolPage> pages = spool_pages(c.bytes);
    std::vector<bool> condensed;
    for (const SpoolPage& p : pages) condensed.push_back(p.condensed);
    EXPECT_EQ(condensed, c.condensed) << c.name;
  }
}

// 0xC9 and 0xCD are box characters above U+07FF and take three UTF-8 bytes; 0x82 is U+00E9 and
// takes two. The form feed goes only between pages, so none follows the last one.
TEST(SpoolText, PlainTextIsUtf8WithFormFeedsBetweenPages) {
  EXPECT_EQ(spool_plain_text({page({"a", "\xC9\xCD\x82"}), page({"b"})}),
            "a\n\xE2\x95\x94\xE2\x95\x90\xC3\xA9\n\fb\n");
}

TEST(SpoolText, Cp437CharactersBecomeWinAnsiOrAStandIn) {
  struct Case {
    uint8_t cp437, win_ansi;
    const char* what;
  };
  const Case cases[] = {
      {'A', 'A', "ASCII"},          {'~', '~', "ASCII"},
      {0x80, 0xC7, "C cedilla"},    {0x81, 0xFC, "u umlaut"},
      {0x82, 0xE9, "e acute"},      {0x8E, 0xC4, "A umlaut"},
      {0x90, 0xC9, "E acute"},      {0x9C, 0xA3, "pound"},
      {0x9D, 0xA5, "yen"},          {0x9F, 0x83, "florin"},
      {0xA4, 0xF1, "n tilde"},      {0xAB, 0xBD, "one half"},
      {0xE1, 0xDF, "sharp s"},      {0xE6, 0xB5, "micro"},
      {0xF1, 0xB1, "plus-minus"},   {0xF8, 0xB0, "degree"},
      {0xF9, 0xB7, "bullet"},       {0xFA, 0xB7, "middle dot"},
      {0xFD, 0xB2, "squared"},      {0xFF, 0xA0, "no-break space"},
      {0xC4, '-', "line"},          {0xCD, '=', "double line"},
      {0xB3, '|', "vertical"},      {0xBA, '|', "double vertical"},
      {0xDA, '+', "corner"},        {0xC9, '+', "double corner"},
      {0xC5, '+', "cross"},         {0xB5, '+', "mixed tee"},
      {0xB0, '#', "light shade"},   {0xDB, '#', "full block"},
      {0xDF, '#', "upper half"},    {0xFE, '#', "square"},
      {0xF0, '=', "identical to"},  {0xF2, '>', "greater or equal"},
      {0xF3, '<', "less or equal"}, {0xF7, '~', "almost equal"},
      {0xE0, '?', "alpha"},         {0x9E, '?', "peseta"},
      {0xEC, '?', "infinity"},      {0x7F, '?', "house"},
      {0x03, '?', "heart"},
  };
  for (const Case& c : cases) {
    // The cast to int prints the code as a number; a uint8_t would be streamed as a raw character.
    EXPECT_EQ(cp437_to_win_ansi(c.cp437), c.win_ansi) << c.what << " " << int{c.cp437};
  }
  // Never a control code or an unassigned WinAnsi position.
  for (int b = 0; b < 256; ++b) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    const uint8_t w = cp437_to_win_ansi(static_cast<uint8_t>(b));
    EXPECT_TRUE((w >= 0x20 && w <= 0x7E) || w == 0x83 || w >= 0xA0) << b;
  }
}

// The x-offset of the first Td of each sheet, and whether it is scaled.
std::vector<std::string> sheet_settings(const std::string& pdf) {
  std::vector<std::string> out;
  // Each sheet's stream opens with one "BT /F1" setting, so there is one entry per sheet, cut just
  // before " Td". This depends on the streams standing uncompressed in the PDF.
  for (size_t at = pdf.find("BT /F1"); at != std::string::npos; at = pdf.find("BT /F1", at + 1))
    out.push_back(pdf.substr(at, pdf.find(" Td", at) - at));
  return out;
}

TEST(SpoolText, PdfHasOneSheetPerPageAndAValidCrossReference) {
  std::vector<SpoolPage> pages = {page({"QOR Marquell", "(x) \\ y", "Soci\x82t\x82 \x9C"}), {}};
  // These 70 lines at 60 a sheet fill one sheet and put 10 on the next; with the first page that
  // makes the count of 3.
  for (int i = 0; i < 70; ++i) pages[1].lines.push_back("line " + std::to_string(i));
  const std::string pdf = spool_pdf(pages);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos) << "70 lines take two sheets";
  EXPECT_NE(pdf.find("(\\(x\\) \\\\ y) '"), std::string::npos);
  // 0x82 becomes 0xE9, octal 351, and 0x9C becomes 0xA3, octal 243. The ' operator moves to the
  // next line and shows the string.
  EXPECT_NE(pdf.find("(Soci\\351t\\351 \\243) '"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont /Courier /Encoding /WinAnsiEncoding"), std::string::npos);
  // Every xref entry points at its object.
  const size_t xref = pdf.find("\nxref\n") + 1;
  // The 10 skips "startxref" and its line feed; stoul then stops at the first character that is
  // not a digit.
  const size_t start = std::stoul(pdf.substr(pdf.find("startxref\n") + 10));
  EXPECT_EQ(start, xref);
  // An xref entry is exactly 20 bytes: ten offset digits, a space, five generation digits, a
  // space, the type letter and a two-character line end. Skipping the free entry for object 0
  // lands on object 1, and the loop can step by 20.
  size_t at = pdf.find("0000000000 65535 f \n", xref) + 20;
  for (int object = 1; pdf.compare(at, 7, "trailer") != 0; ++object, at += 20) {
    const size_t offset = std::stoul(pdf.substr(at, 10));
    // " 0 obj" is 6 characters, so object 12 is compared over 8.
    EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 6,
                          std::to_string(object) + " 0 obj"),
              0)
        << "object " << object;
  }
}

// 132 columns of a condensed page take 8 inches (72.73 % of Courier's 6
// points a character) from a quarter-inch margin; a wider line narrows
// the page further; normal pages keep 10 characters an inch.
TEST(SpoolText, PdfSetsCondensedPagesNarrower) {
  const std::vector<SpoolPage> pages = {page({"normal"}), page({std::string(132, 'w')}, true),
                                        page({std::string(160, 'v')}, true)};
  // For 160 columns the scale is 100 * 576 / (6 * 160) = 60.00. The left margins are 54 points
  // (0.75 inch) for the normal page and 18 (0.25 inch) for the condensed ones.
  EXPECT_EQ(sheet_settings(spool_pdf(pages)),
            (std::vector<std::string>{"BT /F1 10 Tf 12 TL 54 756", "BT /F1 10 Tf 72.73 Tz 12 TL 18 756",
                                      "BT /F1 10 Tf 60.00 Tz 12 TL 18 756"}));
}

// Each test runs inside its own temporary directory, because the spool and the saved files are
// opened by relative names. The current directory and the settings belong to the whole process, so
// SetUp sets them afresh for every test.
class SpoolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vrn_spool_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    host::start_headless();
    settings = Settings{};
    settings.screen_colours = {7, 0};
    settings.input_colours = {0, 7};
    settings.window_colours = {14, 1, 15};
    settings.dialog_text_colours = {15, 1};
    settings.dialog_frame_colours = {15, 1};
  }
  void TearDown() override {
    // The hooks capture a vector local to the test body by reference. That vector is gone by now,
    // so the hook must not stay set for a later test.
    host::set_key_wait_hook(nullptr);
    // Go back first, so that the process is not left standing in a directory that is being
    // removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void put_spool(const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the viewer or print command opens it.
    std::ofstream(host::kSpoolFileName, std::ios::binary) << bytes;
  }
  std::string dir_;
  std::filesystem::path previous_;
};

// A stand-in lp on PATH that records its arguments and the file it got.
TEST_F(SpoolFiles, HostPrintCommandGetsFixedArguments) {
  // printf writes one argument per line, which shows where each begins and ends. With the raw
  // option the file is the fourth argument, and cat takes the "--" before it as the end of its
  // options. Without it cat fails quietly, and the final echo still makes the script exit with 0.
  std::ofstream("lp") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > lp.args\ncat \"$3\" \"$4\" > lp.data 2>/dev/null\necho request id is x\n";
  ::chmod("lp", 0755);
  const std::string old_path = getenv("PATH");
  // The directory goes in front so that this lp is found first, while the script still finds cat
  // in the rest of PATH.
  setenv("PATH", (dir_ + ":" + old_path).c_str(), 1);
  put_spool("abc");
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, true), 0);
  EXPECT_EQ(read_all("lp.args"), "-o\nraw\n--\nVRNPRINT.SPL\n");
  EXPECT_EQ(read_all("lp.data"), "abc");
  // The name comes back as a single line, so no shell has split it at the spaces or acted on the
  // semicolon.
  EXPECT_EQ(host::print_file_on_host("name with ; rm -rf x", false), 0);
  EXPECT_EQ(read_all("lp.args"), "--\nname with ; rm -rf x\n");
  // Rewriting the existing file keeps its mode, so no second chmod is needed.
  std::ofstream("lp") << "#!/bin/sh\nexit 3\n";
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, false), 3);
  // With no lp to be found the result is -1, distinct from an exit status of the command such as
  // the 3 above.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, false), -1);
  setenv("PATH", old_path.c_str(), 1);
}

TEST_F(SpoolFiles, ViewerShowsPagesSavesAndClears) {
  const std::string esc(1, '\x1b');
  put_spool(esc + "@" + "first page line\r\n\f" + "second page\r\n\f");
  std::vector<std::string> screens;
  // The hook copies the screen while the viewer waits for a key, so a snapshot shows the effect of
  // the keys before it, not of the one about to be read.
  host::set_key_wait_hook([&] { screens.push_back(host::screen_text()); });
  for (const char* key : {"T", " ", "F", " ", "C", "y", " "}) {
    host::push_pause();
    host::push_char(static_cast<uint8_t>(key[0]));
  }
  host::push_pause();
  host::push_char(27);
  run_spool_viewer();
  ASSERT_GE(screens.size(), 2u);
  const std::string& first = screens.front();
  EXPECT_EQ(host::screen_row(0).size(), 80u);
  EXPECT_NE(first.find("Printed Output"), std::string::npos);
  // The screen text has 81 characters a row, 80 columns and a separator, so row r starts at 81 *
  // r. Row 0 holds the title and row 1 the first spool line; the page break takes row 2.
  EXPECT_EQ(first.substr(81, 15), "first page line");
  EXPECT_NE(first.substr(81 * 2, 80).find(" page 2 "), std::string::npos);
  EXPECT_EQ(first.substr(81 * 3, 11), "second page");
  EXPECT_EQ(first.find(esc), std::string::npos);
  EXPECT_NE(screens[1].find("Saved as VRNPRINT.TXT"), std::string::npos);

  EXPECT_EQ(read_all("VRNPRINT.TXT"), "first page line\n\fsecond page\n");
  EXPECT_EQ(read_all("VRNPRINT.PDF").rfind("%PDF-1.4", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(host::kSpoolFileName));
  EXPECT_NE(screens.back().find(kSpoolEmptyText), std::string::npos);
}

// A 132-column report: Right shows its last columns, Home and Left bring
// the first back, End goes to the last; Ctrl-End and Ctrl-Home go to the
// bottom and the top.  The status row tells which columns are in view.
TEST_F(SpoolFiles, ViewerScrollsSidewaysOverWideLines) {
  // "first" fills columns 1 to 5 and "Page 1" columns 127 to 132, so the two ends can never be in
  // view together on 80 columns.
  std::string wide(132, ' ');
  wide.replace(0, 5, "first");
  wide.replace(126, 6, "Page 1");
  std::string spool = "\x1b@\x0f" + wide + "\r\n";
  for (int i = 2; i <= 30; ++i) spool += "line " + std::to_string(i) + "\r\n";
  // The DC2 after the form feed prints nothing, so no second page arises and the page has 30
  // lines.
  put_spool(spool + "\f\x12");
  std::vector<std::string> screens;
  host::set_key_wait_hook([&] { screens.push_back(host::screen_text()); });
  for (const uint8_t scan : {77, 77, 71, 79, 75, 117, 119}) {  // Right Right Home End Left ^End ^Home
    host::push_pause();
    host::push_extended(scan);
  }
  host::push_pause();
  host::push_char(27);
  run_spool_viewer();
  ASSERT_EQ(screens.size(), 8u);
  const auto row = [&](size_t screen, int r) { return screens[screen].substr(81 * r, 80); };
  struct View {
    const char* after;
    std::string row1;
    const char* columns;
  };
  // The furthest shift is 132 - 80 = 52 columns, which shows 53 to 132. "Page 1" starts at offset
  // 126 and so appears at 126 - 52 = 74, after 74 blanks. A second Right must stay there.
  const View views[] = {
      {"start", "first" + std::string(75, ' '), "columns 1-80 of 132"},
      {"Right", std::string(74, ' ') + "Page 1", "columns 53-132 of 132"},
      {"Right at the end", std::string(74, ' ') + "Page 1", "columns 53-132 of 132"},
      {"Home", "first" + std::string(75, ' '), "columns 1-80 of 132"},
      {"End", std::string(74, ' ') + "Page 1", "columns 53-132 of 132"},
      {"Left", "first" + std::string(75, ' '), "columns 1-80 of 132"},
  };
  // Snapshot 0 is taken before the first key, so snapshot i shows the view after i keys. The last
  // two, for Ctrl-End and Ctrl-Home, are checked below.
  for (size_t i = 0; i < std::size(views); ++i) {
    EXPECT_EQ(row(i, 1), views[i].row1) << views[i].after;
    EXPECT_NE(row(i, 23).find(views[i].columns), std::string::npos) << views[i].after << row(i, 23);
  }
  EXPECT_EQ(row(6, 1).substr(0, 7), "line 9 ") << "Ctrl-End: the last 22 lines";
  EXPECT_NE(row(6, 23).find("line 9 of 30"), std::string::npos) << row(6, 23);
  EXPECT_EQ(row(7, 1).substr(0, 5), "first") << "Ctrl-Home: the top";
  EXPECT_EQ(host::beep_count(), 0);
}

// Pages no wider than the screen say nothing of columns, and Right keeps them in place.
TEST_F(SpoolFiles, ViewerOfNarrowPagesDoesNotMoveSideways) {
  put_spool("narrow line\r\n\f");
  std::vector<std::string> screens;
  host::set_key_wait_hook([&] { screens.push_back(host::screen_text()); });
  host::push_pause();
  host::push_extended(77);
  host::push_pause();
  host::push_char(27);
  run_spool_viewer();
  // One snapshot comes before Right and one after it; the same checks on both show that the key
  // changed nothing.
  ASSERT_EQ(screens.size(), 2u);
  for (const std::string& screen : screens) {
    EXPECT_EQ(screen.substr(81, 11), "narrow line");
    EXPECT_EQ(screen.substr(81 * 23, 80).find("columns"), std::string::npos);
  }
}

// Esc answers the clear question No, as it backs out of everything else in the viewer.
TEST_F(SpoolFiles, EscAtTheClearQuestionKeepsTheSpool) {
  put_spool("kept line\r\n\f");
  // The first Esc answers the question and the second leaves the viewer. The explicit uint8_t
  // values give the braced list a single element type, which the loop needs.
  for (const uint8_t key : {uint8_t{'c'}, uint8_t{27}, uint8_t{27}}) {
    host::push_pause();
    host::push_char(key);
  }
  run_spool_viewer();
  EXPECT_EQ(host::beep_count(), 0);
  // The raw bytes are compared, CR and form feed included, so the file must be untouched and not
  // merely present.
  EXPECT_EQ(read_all(host::kSpoolFileName), "kept line\r\n\f");
  EXPECT_EQ(host::screen_row(11).find("Clear it?"), std::string::npos);
}

}  // namespace
}  // namespace vrn::shell
