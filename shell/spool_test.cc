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
#include "vrnlib/frame/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn::shell {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SpoolText, ControlSequencesAreTakenOutAndFormFeedsBreakPages) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<SpoolPage> pages;
  };
  const std::string esc(1, '\x1b');
  const Case cases[] = {
      {"reset and lines", esc + "@" + "one   \r\ntwo\r\n\f", {{"one", "two"}}},
      {"laser jet set-up", esc + "&l60fl2E" + esc + "@" + esc + "&l0O" + esc + "(8U" + esc +
                               "(s0P" + esc + "(s16.66H" + esc + "&k12Hx\r\n\f" + esc + "E",
       {{"x"}}},
      {"condensed", esc + "@\x0f" "a\r\n\f\x12", {{"a"}}},
      {"two pages", "a\r\n\fb\r\n\r\n\f", {{"a"}, {"b", ""}}},
      {"no final line feed", "a\r\nb", {{"a", "b"}}},
      {"form feed ends an open line", "a\fb", {{"a"}, {"b"}}},
      {"cut escape at the end", "a\r\n" + esc + "&l6", {{"a"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spool_pages(c.bytes), c.pages) << c.name;
  EXPECT_TRUE(spool_has_pcl(esc + "@" + esc + "&l0O"));
  EXPECT_FALSE(spool_has_pcl(esc + "@\x0f" "text" + esc + "E"));
}

TEST(SpoolText, PlainTextIsUtf8WithFormFeedsBetweenPages) {
  EXPECT_EQ(spool_plain_text({{"a", "\xC9\xCD"}, {"b"}}), "a\n\xE2\x95\x94\xE2\x95\x90\n\fb\n");
}

TEST(SpoolText, PdfHasOneSheetPerPageAndAValidCrossReference) {
  std::vector<SpoolPage> pages = {{"QOR Marquell", "(x) \\ y"}, {}};
  for (int i = 0; i < 70; ++i) pages[1].push_back("line " + std::to_string(i));
  const std::string pdf = spool_pdf(pages);
  ASSERT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos) << "70 lines take two sheets";
  EXPECT_NE(pdf.find("(\\(x\\) \\\\ y) '"), std::string::npos);
  // Every xref entry points at its object.
  const size_t xref = pdf.find("\nxref\n") + 1;
  const size_t start = std::stoul(pdf.substr(pdf.find("startxref\n") + 10));
  EXPECT_EQ(start, xref);
  size_t at = pdf.find("0000000000 65535 f \n", xref) + 20;
  for (int object = 1; pdf.compare(at, 7, "trailer") != 0; ++object, at += 20) {
    const size_t offset = std::stoul(pdf.substr(at, 10));
    EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 6,
                          std::to_string(object) + " 0 obj"),
              0)
        << "object " << object;
  }
}

class SpoolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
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
    host::set_key_wait_hook(nullptr);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void put_spool(const std::string& bytes) {
    std::ofstream(host::kSpoolFileName, std::ios::binary) << bytes;
  }
  std::string dir_;
  std::filesystem::path previous_;
};

// A stand-in lp on PATH that records its arguments and the file it got.
TEST_F(SpoolFiles, HostPrintCommandGetsFixedArguments) {
  std::ofstream("lp") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > lp.args\ncat \"$3\" \"$4\" > lp.data 2>/dev/null\necho request id is x\n";
  ::chmod("lp", 0755);
  const std::string old_path = getenv("PATH");
  setenv("PATH", (dir_ + ":" + old_path).c_str(), 1);
  put_spool("abc");
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, true), 0);
  EXPECT_EQ(read_all("lp.args"), "-o\nraw\n--\nVRNPRINT.SPL\n");
  EXPECT_EQ(read_all("lp.data"), "abc");
  EXPECT_EQ(host::print_file_on_host("name with ; rm -rf x", false), 0);
  EXPECT_EQ(read_all("lp.args"), "--\nname with ; rm -rf x\n");
  std::ofstream("lp") << "#!/bin/sh\nexit 3\n";
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, false), 3);
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(host::print_file_on_host(host::kSpoolFileName, false), -1);
  setenv("PATH", old_path.c_str(), 1);
}

TEST_F(SpoolFiles, ViewerShowsPagesSavesAndClears) {
  const std::string esc(1, '\x1b');
  put_spool(esc + "@" + "first page line\r\n\f" + "second page\r\n\f");
  std::vector<std::string> screens;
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

// Esc answers the clear question No, as it backs out of everything else in the viewer.
TEST_F(SpoolFiles, EscAtTheClearQuestionKeepsTheSpool) {
  put_spool("kept line\r\n\f");
  for (const uint8_t key : {uint8_t{'c'}, uint8_t{27}, uint8_t{27}}) {
    host::push_pause();
    host::push_char(key);
  }
  run_spool_viewer();
  EXPECT_EQ(host::beep_count(), 0);
  EXPECT_EQ(read_all(host::kSpoolFileName), "kept line\r\n\f");
  EXPECT_EQ(host::screen_row(11).find("Clear it?"), std::string::npos);
}

}  // namespace
}  // namespace vrn::shell
