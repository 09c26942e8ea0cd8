// The message file writer: the bytes it puts where, and how it reuses
// pages (old chain, free list, next new page) and gives leftovers back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "tests/support/help_test_support.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/help/message_reader.h"
#include "vrnlib/help/message_writer.h"

namespace vrn {
namespace {

constexpr MessageWindow kWindow{3, 20, 5, 74, 2};

class MessageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    handle_ = host::dos_create("W.MSG").handle();
    ASSERT_GE(handle_, 5);
    ASSERT_EQ(start_message_file(handle_), 0);
  }
  void TearDown() override { host::dos_close_all(); }

  std::vector<uint8_t> page(uint16_t n) {
    std::vector<uint8_t> p(kPageSize, 0);
    read_page(handle_, n, p.data());
    return p;
  }
  uint16_t word(uint16_t page_number, int offset) { return get_uword(page(page_number).data(), offset); }

  // A message of `count` lines of `width` characters.
  int16_t write_lines(int16_t n, int count, int width = 84) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(std::string(width, static_cast<char>('a' + i % 26)));
    std::vector<const char*> texts;
    for (const std::string& l : lines) texts.push_back(l.c_str());
    return write_message_lines(handle_, n, kWindow, texts.data(), static_cast<int16_t>(count));
  }
  std::vector<std::string> read_back(int16_t n) {
    HelpMessage m;
    std::vector<std::string> lines;
    if (read_message(handle_, n, &m) != 0) return lines;
    const HelpLine* line = m.first;
    do {
      lines.push_back(line->text);
      line = line->next;
    } while (line != m.first);
    release_message(&m);
    return lines;
  }
  // The pages of a message's chain, in order.
  std::vector<uint16_t> chain_of(int16_t n) {
    MessageEntry e;
    std::vector<uint16_t> chain;
    if (find_message_entry(handle_, n, &e) != 0) return chain;
    for (uint16_t p = e.first_page; p != 0 && chain.size() < 100; p = word(p, 0)) chain.push_back(p);
    return chain;
  }

  help_test::ScratchDirectory scratch_;
  int16_t handle_ = 0;
};

TEST_F(MessageWriterTest, NewFileHasAnEmptyIndex) {
  EXPECT_EQ(word(1, 506), 2);
  EXPECT_EQ(word(1, 508), 0);
  EXPECT_EQ(word(1, 510), 0);
  MessageEntry e;
  EXPECT_EQ(find_message_entry(handle_, 1, &e), 1);
}

TEST_F(MessageWriterTest, PlacesEntries1And63And64) {
  ASSERT_EQ(write_lines(1, 1, 5), 0);
  ASSERT_EQ(write_lines(63, 2, 5), 0);
  ASSERT_EQ(write_lines(64, 3, 5), 0);
  const std::vector<uint8_t> p1 = page(1);
  const uint16_t second_index = get_uword(p1.data(), 510);
  ASSERT_NE(second_index, 0);
  struct Case {
    uint16_t index_page;
    int offset;
    uint8_t lines;
  } cases[] = {{1, 0, 1}, {1, 496, 2}, {second_index, 0, 3}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> p = page(c.index_page);
    EXPECT_NE(get_uword(p.data(), c.offset), 0);
    EXPECT_EQ(p[c.offset + 2], c.lines);
    EXPECT_EQ(p[c.offset + 3], kWindow.top);
    EXPECT_EQ(p[c.offset + 4], kWindow.bottom);
    EXPECT_EQ(p[c.offset + 5], kWindow.left);
    EXPECT_EQ(p[c.offset + 6], kWindow.right);
    EXPECT_EQ(p[c.offset + 7], kWindow.frame_style);
  }
  EXPECT_EQ(read_back(64), (std::vector<std::string>{"aaaaa", "bbbbb", "ccccc"}));
  EXPECT_EQ(read_back(63), (std::vector<std::string>{"aaaaa", "bbbbb"}));
  // Message 130 needs a third index page.
  ASSERT_EQ(write_lines(130, 1, 3), 0);
  EXPECT_NE(word(second_index, 510), 0);
  EXPECT_EQ(read_back(130), (std::vector<std::string>{"aaa"}));
}

// Items continue across a page end, the length byte too.
TEST_F(MessageWriterTest, SplitsItemsAtThePageEnd) {
  struct Case {
    int marker_offset;  // page byte of the marker of the 20-byte item
  } cases[] = {{505}, {511}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker_offset);
    // Filler items bring the stream to the marker: 5 of 86 bytes, then one for the rest.
    const int filler = c.marker_offset - 2 - 5 * 86;
    std::vector<std::string> texts(5, std::string(84, 'f'));
    texts.push_back(std::string(filler - 2, 'g'));
    texts.push_back("ABCDEFGHIJKLMNOPQRST");
    std::vector<MessageItem> items;
    for (const std::string& t : texts) items.push_back({kMarkerLine, t.c_str()});
    items.back().marker = kMarkerLastLine;
    ASSERT_EQ(write_message_items(handle_, 1, kWindow, 7, items.data(), 7), 0);

    const std::vector<uint16_t> chain = chain_of(1);
    ASSERT_EQ(chain.size(), 2u);
    const std::vector<uint8_t> a = page(chain[0]), b = page(chain[1]);
    std::string stream(a.begin() + 2, a.end());
    stream.append(b.begin() + 2, b.begin() + 40);
    const size_t m = c.marker_offset - 2;
    EXPECT_EQ(stream[m], '\\');
    EXPECT_EQ(stream[m + 1], 20);
    EXPECT_EQ(stream.substr(m + 2, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(stream[m + 22], '~');
    if (c.marker_offset == 505) {
      EXPECT_EQ(std::string(a.begin() + 507, a.end()), "ABCDE");
      EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 17), "FGHIJKLMNOPQRST");
    } else {
      EXPECT_EQ(b[2], 20);  // the length byte opens the next page
    }
    EXPECT_EQ(read_back(1), texts);
  }
}

TEST_F(MessageWriterTest, ReusesOldChainThenFreeListThenNewPages) {
  ASSERT_EQ(write_lines(1, 14), 0);  // 14 x 86 + 1 bytes: three pages
  EXPECT_EQ(chain_of(1), (std::vector<uint16_t>{2, 3, 4}));
  ASSERT_EQ(write_lines(2, 1), 0);
  EXPECT_EQ(chain_of(2), (std::vector<uint16_t>{5}));
  EXPECT_EQ(word(1, 506), 6);

  // Shorter: the first old page is kept, the other two are freed.
  ASSERT_EQ(write_lines(1, 2), 0);
  EXPECT_EQ(chain_of(1), (std::vector<uint16_t>{2}));
  EXPECT_EQ(word(2, 0), 0);
  EXPECT_EQ(word(1, 508), 4);
  EXPECT_EQ(word(4, 0), 3);
  EXPECT_EQ(word(3, 0), 0);

  // Longer: the free pages first, then the next new page.
  ASSERT_EQ(write_lines(3, 14), 0);
  EXPECT_EQ(chain_of(3), (std::vector<uint16_t>{4, 3, 6}));
  EXPECT_EQ(word(1, 508), 0);
  EXPECT_EQ(word(1, 506), 7);

  // A message that grows keeps its own page first.
  ASSERT_EQ(write_lines(2, 8), 0);
  EXPECT_EQ(chain_of(2), (std::vector<uint16_t>{5, 7}));

  EXPECT_EQ(read_back(1).size(), 2u);
  EXPECT_EQ(read_back(2).size(), 8u);
  EXPECT_EQ(read_back(3).size(), 14u);
}

TEST_F(MessageWriterTest, RefusesBadRequestsWithoutWriting) {
  const std::vector<uint8_t> before = page(1);
  const std::string long_line(85, 'x');
  const MessageItem too_long{kMarkerLine, long_line.c_str()};
  const MessageItem bad_marker{'#', "x"};
  EXPECT_EQ(write_message_items(handle_, 0, kWindow, 1, &bad_marker, 0), kWriteBadNumber);
  EXPECT_EQ(write_message_items(handle_, 1, kWindow, 1, &too_long, 1), kWriteBadItem);
  EXPECT_EQ(write_message_items(handle_, 1, kWindow, 1, &bad_marker, 1), kWriteBadItem);
  EXPECT_EQ(write_lines(1, 256, 1), kWriteBadItem);
  EXPECT_EQ(page(1), before);
}

TEST_F(MessageWriterTest, ReportsAFailedWrite) {
  host::fail_nth(host::FaultKind::write, 1);
  EXPECT_NE(write_lines(1, 1), 0);
}

}  // namespace
}  // namespace vrn
