// The file error report: the box's texts, places and fixed colours of every
// report code, the screen put back cell for cell, another reporter in the
// box's place, and the checked open and close.
#include "vrnlib/base/file_errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "tests/support/file_box_test_support.h"
#include "vrnlib/screen/file_error_box.h"

namespace vrn {
namespace {

using testing::captured_row;
using testing::FileBoxTest;

const std::string kSupport = "at (555) 019-4730 to relate the circumstances which caused this error.";
const std::string kPrompt = "Press any key to exit help message.";

class FileErrors : public FileBoxTest {
 protected:
  // Shows the box over the pattern screen and checks that every cell
  // comes back.
  void show_box_over_pattern(int16_t code, const char* title) {
    testing::fill_screen_with_pattern();
    const std::vector<uint8_t> before = testing::video_snapshot();
    host::push_char('x');
    report_file_error(code, title);
    EXPECT_EQ(testing::video_snapshot(), before) << "screen not restored, code " << code;
    EXPECT_EQ(host::keys_left(), 0u);
  }
  // Text at (row, column) of the screen the box showed.
  std::string shown_at(int row, int column, size_t length) {
    return captured_row(shown_box(), row).substr(column, length);
  }
  // Title text at the place the box centres it.
  std::string shown_title(const std::string& title) {
    int column = 3 + 74 / 2 - static_cast<int>(title.size()) / 2;
    return shown_at(8, column, title.size());
  }
  static uint8_t shown_attribute(int row, int column) {
    return testing::key_wait_capture().cells.back()[(row * 80 + column) * 2 + 1];
  }
};

TEST_F(FileErrors, EachCodeShowsItsLinesInFixedColours) {
  struct Case {
    int16_t code;
    int row10_column;
    std::string row10, row11;
  };
  const Case cases[] = {
      {1, 6, "A file seek error has occurred. Please contact QOR Technical Support", kSupport},
      {2, 6, "You have run out of disk space on the current drive.  Please exit",
       "the program and create needed disk space by deleting unwanted files."},
      {3, 6, "A file write error has occurred. Please contact QOR Technical Support", kSupport},
      {4, 6, "A file read error has occurred. Please contact QOR Technical Support", kSupport},
      {5, 6, "Too many files are open. Refer to your DOS manual on how to increase",
       "the FILES parameter in the CONFIG.SYS file in your root directory."},
      {6, 26, "File or path name not found.", ""},
      {7, 19, "Tried to create a file that already existed.", ""},
      {8, 17, "Attempted to open a read-only file for writing.", ""},
      {9, 6, "A file open error has occurred. Please contact QOR Technical Support", kSupport},
      {10, 6, "A file close error has occurred. Please contact QOR Technical Support", kSupport},
      {11, 6, "This file is damaged. It was not used, and nothing in it was changed.",
       "Choose Check and Repair in the main menu to rebuild it from its data."},
      // No text lines, only title and prompt.
      {0, 4, "", ""},
      {12, 4, "", ""},
      {-1, 4, "", ""},
      {32767, 4, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testing::key_wait_capture() = {};
    show_box_over_pattern(c.code, " TITLE ");
    ASSERT_EQ(boxes_shown(), 1);
    // Inside (rows 9-13, columns 4-76): the lines, the prompt, blanks elsewhere.
    std::string row10 = std::string(c.row10_column - 4, ' ') + c.row10;
    std::string row11 = c.row11.empty() ? "" : "  " + c.row11;
    std::string row12 = std::string(19, ' ') + kPrompt;
    const std::string expected[5] = {"", row10, row11, row12, ""};
    for (int r = 0; r < 5; ++r) {
      std::string want = expected[r] + std::string(73 - expected[r].size(), ' ');
      EXPECT_EQ(shown_at(9 + r, 4, 73), want) << "row " << 9 + r;
    }
    EXPECT_EQ(shown_title(" TITLE "), " TITLE ");
    EXPECT_EQ(shown_attribute(8, 3), 0x70);    // frame: black on light grey
    EXPECT_EQ(shown_attribute(14, 77), 0x70);
    EXPECT_EQ(shown_attribute(12, 23), 0x07);  // inside: light grey on black
    EXPECT_EQ(shown_attribute(13, 76), 0x07);
    // Outside the box nothing changed while it was shown.
    EXPECT_EQ(shown_at(7, 0, 80), host::screen_row(7));
    EXPECT_EQ(shown_at(10, 0, 3), host::screen_row(10).substr(0, 3));
  }
}

TEST_F(FileErrors, CheckOpenAcceptsFileHandles) {
  const host::FileResult opened = host::dos_create("GOOD.DAT");
  ASSERT_GE(opened.handle(), 5);
  EXPECT_EQ(check_open(opened, "GOOD.DAT", 0), 0);
  EXPECT_EQ(boxes_shown(), 0);
}

TEST_F(FileErrors, QuietOpenOfAMissingFileDrawsNothing) {
  testing::fill_screen_with_pattern();
  const std::vector<uint8_t> before = testing::video_snapshot();
  const host::FileResult opened = host::dos_open("MISSING.DTA", host::OpenMode::read_write);
  ASSERT_EQ(opened.handle(), -1);
  EXPECT_EQ(check_open(opened, "MISSING.DTA", 1), -1);
  EXPECT_EQ(boxes_shown(), 0);
  EXPECT_EQ(testing::video_snapshot(), before);
}

TEST_F(FileErrors, FailedOpensShowTheCodeOfTheirErrorNumber) {
  struct Case {
    int16_t handle;
    int error_number;
    int16_t quiet;
    int row10_column;
    const char* row10_start;
  };
  const Case cases[] = {
      {-1, 2, 0, 26, "File or path name not found."},
      {-1, 24, 1, 6, "Too many files are open."},
      {-1, 13, 1, 17, "Attempted to open a read-only file for writing."},
      {-1, 17, 0, 19, "Tried to create a file that already existed."},
      {-1, 22, 0, 6, "A file open error has occurred."},
      {0, 0, 0, 6, "A file open error has occurred."},  // a standard device
      {4, 0, 1, 6, "A file open error has occurred."},  // a device handle, even when quiet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_number);
    SCOPED_TRACE(c.handle);
    testing::key_wait_capture() = {};
    host::push_char(' ');
    const host::FileResult opened{c.handle, c.error_number, false};
    EXPECT_EQ(check_open(opened, "C:\\QOR\\DATA\\TICLIST.IDX", c.quiet), 1);
    ASSERT_EQ(boxes_shown(), 1);
    EXPECT_EQ(shown_title("FILE OPEN ERROR - C:\\QOR\\DATA\\TICLIST.IDX"),
              "FILE OPEN ERROR - C:\\QOR\\DATA\\TICLIST.IDX");
    EXPECT_EQ(shown_at(10, c.row10_column, std::strlen(c.row10_start)), c.row10_start);
  }
}

TEST_F(FileErrors, ReadOnlyFileOpenedForWritingIsReported) {
  { std::ofstream("ro.dat") << "x"; }
  ASSERT_EQ(::chmod("ro.dat", 0444), 0);
  host::push_char(' ');
  EXPECT_EQ(check_open(host::dos_open("RO.DAT", host::OpenMode::read_write), "RO.DAT", 1), 1);
  EXPECT_EQ(shown_at(10, 17, 47), "Attempted to open a read-only file for writing.");
}

// The title of a long path reaches past both sides of the box; the
// screen under it must still come back whole.
TEST_F(FileErrors, LongPathIsCutToSixtyCharactersAndRestored) {
  std::string path = "C:\\" + std::string(60, 'P') + "\\TICK.DTA";
  ASSERT_EQ(path.size(), 72u);
  testing::fill_screen_with_pattern();
  const std::vector<uint8_t> before = testing::video_snapshot();
  host::push_char(' ');
  EXPECT_EQ(check_open(host::file_error(2), path.c_str(), 0), 1);
  std::string title = "FILE OPEN ERROR - " + path.substr(0, 60);
  EXPECT_EQ(shown_title(title), title);
  EXPECT_EQ(captured_row(shown_box(), 8).find("TICK"), std::string::npos);
  EXPECT_EQ(testing::video_snapshot(), before);
}

TEST_F(FileErrors, ClosingADeviceHandleIsRefusedWithItsNumber) {
  testing::fill_screen_with_pattern();
  const std::vector<uint8_t> before = testing::video_snapshot();
  host::push_char(' ');
  EXPECT_EQ(close_checked(3), 1);
  EXPECT_EQ(shown_title("File close error - File handle = 3"), "File close error - File handle = 3");
  EXPECT_EQ(shown_at(10, 6, 69), "A file close error has occurred. Please contact QOR Technical Support");
  EXPECT_EQ(shown_at(11, 6, kSupport.size()), kSupport);
  EXPECT_EQ(testing::video_snapshot(), before);
}

TEST_F(FileErrors, CloseClosesOrReportsWithAnEmptyTitle) {
  int16_t h = host::dos_create("A.DAT").handle();
  ASSERT_GE(h, 5);
  int open_before = host::dos_open_handle_count();
  EXPECT_EQ(close_checked(h), 0);
  EXPECT_EQ(host::dos_open_handle_count(), open_before - 1);
  EXPECT_EQ(boxes_shown(), 0);

  h = host::dos_create("B.DAT").handle();
  host::fail_nth(host::FaultKind::close, 1);
  host::push_char(' ');
  EXPECT_EQ(close_checked(h), 1);
  ASSERT_EQ(boxes_shown(), 1);
  EXPECT_EQ(shown_at(8, 3, 75), std::string(75, ' '));  // blank frame, no title
  EXPECT_EQ(shown_at(10, 6, 32), "A file close error has occurred.");
}

// Another reporter takes the reports in the box's place: it is handed each
// code and title as made, the count moves as for a box, and the screen and
// keyboard stay untouched.
struct Reported {
  int16_t code;
  std::string title;
};
std::vector<Reported> g_reported;
void record_report(int16_t code, const char* title) { g_reported.push_back({code, title}); }

TEST_F(FileErrors, ReportsGoToTheInstalledReporter) {
  g_reported.clear();
  set_file_error_reporter(&record_report);
  testing::fill_screen_with_pattern();
  const std::vector<uint8_t> before = testing::video_snapshot();
  const uint32_t shown_before = file_errors_shown();
  host::push_char(' ');
  report_file_error(kReportDiskFull, "TICKER.DAT");
  EXPECT_EQ(close_checked(2), 1);
  report_damaged_file(("TICKERS\\" + std::string(60, 'T')).c_str());
  set_file_error_reporter(&show_file_error_box);

  ASSERT_EQ(g_reported.size(), 3u);
  EXPECT_EQ(g_reported[0].code, kReportDiskFull);
  EXPECT_EQ(g_reported[0].title, "TICKER.DAT");
  EXPECT_EQ(g_reported[1].code, kReportClose);
  EXPECT_EQ(g_reported[1].title, "File close error - File handle = 2");
  EXPECT_EQ(g_reported[2].code, kReportDamaged);
  EXPECT_EQ(g_reported[2].title, "DAMAGED FILE - TICKERS\\" + std::string(52, 'T'));
  EXPECT_EQ(file_errors_shown(), shown_before + 3);
  EXPECT_EQ(boxes_shown(), 0);
  EXPECT_EQ(host::keys_left(), 1u);
  EXPECT_EQ(testing::video_snapshot(), before);
}

}  // namespace
}  // namespace vrn
