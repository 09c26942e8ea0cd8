// Block input and output: placement of blocks in the file, the results
// and error boxes of failed seeks, reads and writes, and the two file
// look-ups.
#include "vrnlib/base/block_io.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_box_test_support.h"

namespace vrn {
namespace {

using testing::captured_row;
using testing::FileBoxTest;

class BlockIo : public FileBoxTest {
 protected:
  static std::string file_bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(BlockIo, BlockNOfSizeSLiesAtNMinusOneTimesS) {
  int16_t h = host::dos_create("REC.DAT").handle();
  ASSERT_GE(h, 5);
  std::array<uint8_t, 128> record;
  record.fill('C');
  EXPECT_EQ(write_block(h, 3, 128, record.data()), 0);
  std::array<uint8_t, kPageSize> page;
  page.fill('P');
  EXPECT_EQ(write_page(h, 2, page.data()), 0);

  std::string bytes = file_bytes("REC.DAT");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes.substr(256, 128), std::string(128, 'C'));  // record 3
  EXPECT_EQ(bytes.substr(512, 512), std::string(512, 'P'));  // page 2
  EXPECT_EQ(bytes.substr(0, 256), std::string(256, '\0'));

  std::array<uint8_t, kPageSize> back{};
  EXPECT_EQ(read_page(h, 2, back.data()), kPageSize);
  EXPECT_EQ(back, page);
  // Block 4 of 300 bytes starts at 900: only 124 bytes remain; page 3 is
  // past the end.
  EXPECT_EQ(read_block(h, 4, 300, back.data()), 124);
  EXPECT_EQ(read_page(h, 3, back.data()), 0);
  EXPECT_EQ(boxes_shown(), 0);
}

// Each failure shows its box (with the screen put back afterwards),
// returns the documented result and leaves the error number cleared.
TEST_F(BlockIo, FailuresShowTheirBoxAndReturnTheirResult) {
  struct Case {
    const char* name;
    host::FaultKind fault;
    bool write;
    int32_t result;
    const char* title;
    const char* row10;
  };
  const Case cases[] = {
      {"seek on read", host::FaultKind::seek, false, 0, "FILE ACCESS ERROR",
       "A file seek error has occurred."},
      {"seek on write", host::FaultKind::seek, true, 22, "FILE ACCESS ERROR",
       "A file seek error has occurred."},
      {"read", host::FaultKind::read, false, -1, "FILE ACCESS ERROR",
       "A file read error has occurred."},
      {"write", host::FaultKind::write, true, 9, "FILE ACCESS ERROR",
       "A file write error has occurred."},
      {"disk full", host::FaultKind::write_disk_full, true, 28,
       "FILE ACCESS ERROR - OUT OF DISK SPACE",
       "You have run out of disk space on the current drive.  Please exit"},
  };
  int16_t h = host::dos_create("BLOCKS.DAT").handle();
  ASSERT_GE(h, 5);
  std::array<uint8_t, kPageSize> page{};
  ASSERT_EQ(write_page(h, 1, page.data()), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::key_wait_capture() = {};
    testing::fill_screen_with_pattern();
    const std::vector<uint8_t> before = testing::video_snapshot();
    host::push_char(' ');
    host::fail_nth(c.fault, 1);
    int32_t result = c.write ? write_page(h, 1, page.data()) : read_page(h, 1, page.data());
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(boxes_shown(), 1);
    const std::string& box = shown_box();
    EXPECT_NE(captured_row(box, 8).find(c.title), std::string::npos) << captured_row(box, 8);
    EXPECT_EQ(captured_row(box, 10).substr(6, std::string(c.row10).size()), c.row10);
    EXPECT_EQ(testing::video_snapshot(), before);
    EXPECT_EQ(host::keys_left(), 0u);
  }
}

// Real failures of the host, not injected: block 0 would lie before the
// start of the file, and a handle that is not open is a bad handle.
TEST_F(BlockIo, ImpossiblePositionsAndClosedHandlesAreSeekErrors) {
  int16_t h = host::dos_create("ZERO.DAT").handle();
  ASSERT_GE(h, 5);
  std::array<uint8_t, kPageSize> page{};
  host::push_char(' ');
  EXPECT_EQ(read_page(h, 0, page.data()), 0);
  host::push_char(' ');
  EXPECT_EQ(write_block(40, 1, 16, page.data()), 9);
  ASSERT_EQ(boxes_shown(), 2);
  for (const std::string& box : testing::key_wait_capture().screens)
    EXPECT_EQ(captured_row(box, 10).substr(6, 31), "A file seek error has occurred.");
}

TEST_F(BlockIo, FileSizeAndDeleteFindFilesWhateverTheirCase) {
  {
    std::ofstream out("opt.dat", std::ios::binary);
    out << std::string(700, 'x');
  }
  uint32_t size = 0;
  EXPECT_EQ(file_size("OPT.DAT", &size), 0);
  EXPECT_EQ(size, 700u);
  size = 12345;
  EXPECT_EQ(file_size("NONE.DAT", &size), 2);
  EXPECT_EQ(size, 12345u);  // untouched on failure

  EXPECT_EQ(delete_file("OPT.DAT"), 0);
  EXPECT_FALSE(host::dos_exists("opt.dat"));
  EXPECT_EQ(delete_file("OPT.DAT"), 2);
  EXPECT_EQ(boxes_shown(), 0);
}

}  // namespace
}  // namespace vrn
