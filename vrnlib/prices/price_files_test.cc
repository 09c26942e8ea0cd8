// Ticker and group/sector data files: names, placement, byte-exact
// headers and records, the one-block caches, growth of short files, the
// header rewrite, and damaged files.
#include <gtest/gtest.h>

#include <random>

#include "host/dos_files.h"
#include "host/faults.h"
#include "tests/support/price_test_support.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/prices/price_file_internal.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {
namespace {

using price_test::Bytes;
using price_test::day_of;
using price_test::file_bytes;
using price_test::put16;
using price_test::put32;
using price_test::ScratchPackage;
using price_test::TickerBuffers;
using price_test::write_bytes;

TEST(WeekdayNumber, CountsWeekdaysFromMonday19791231) {
  const struct {
    int32_t day, number;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}, {6, 5}, {7, 5}, {8, 6}, {13, 10}, {14, 10},
               {-1, 0}, {-2, 0}, {-3, -1}, {-4, -2}, {-6, -4}, {-7, -5}, {-8, -5}, {-10, -6},
               {32767, 23405}, {-32768, -23405}};
  for (const auto& c : cases) EXPECT_EQ(weekday_number(c.day), c.number) << c.day;
}

TEST(PriceRecordLayout, SizesAndPlacement) {
  const struct {
    char storage, security;
    int16_t size, per_block;
  } cases[] = {{'F', 'S', 16, 32}, {'D', 'I', 16, 32}, {'F', 'O', 20, 25}, {'D', 'F', 20, 25},
               {'4', 'S', 20, 25}, {'I', 'S', 20, 25}, {'I', 'F', 24, 21}, {'4', 'O', 24, 21},
               {'X', 'S', 12, 42}, {'X', 'O', 16, 32}};
  for (const auto& c : cases) {
    EXPECT_EQ(price_record_size(c.storage, c.security), c.size) << c.storage << c.security;
    // The last record of block 3 and the first of block 4.
    const DayNumber first = 0;  // a Monday: day index = weekday count
    auto day_with_index = [](int32_t k) { return static_cast<DayNumber>(k / 5 * 7 + k % 5); };
    PriceSlot last = locate_price_day(first, day_with_index(c.per_block - 1), c.size);
    PriceSlot next = locate_price_day(first, day_with_index(c.per_block), c.size);
    EXPECT_EQ(last.block, 3);
    EXPECT_EQ(last.offset, (c.per_block - 1) * c.size);
    EXPECT_LE(last.offset + c.size, 512);
    EXPECT_EQ(next.block, 4);
    EXPECT_EQ(next.offset, 0);
  }
}

TEST(PriceRecordLayout, FridayFirstDateAndWeekendDays) {
  const DayNumber friday = day_of(1993, 7, 2);
  ASSERT_EQ(weekday_of_day(friday), 4);
  EXPECT_EQ(locate_price_day(friday, friday, 16).index, 0);
  EXPECT_EQ(locate_price_day(friday, friday + 3, 16).index, 1);  // Monday
  EXPECT_EQ(locate_price_day(friday, friday + 1, 16).index, 1);  // Saturday: Monday's slot
  EXPECT_EQ(locate_price_day(friday, friday + 2, 16).index, 1);  // Sunday
  EXPECT_EQ(locate_price_day(friday, friday - 1, 16).block, 0);  // before the first date
}

TEST(PriceFileNames, DeviceNamesAndRefusedSymbols) {
  char path[kPricePathSize];
  const struct {
    const char* symbol;
    const char* path;
  } cases[] = {{"PRN", "D\\PRNXX.DTA"}, {"PRNX", "D\\PRNX.DTA"}, {"AUX", "D\\AUXXX.DTA"},
               {"CON", "D\\CONXX.DTA"}, {"NUL", "D\\NULXX.DTA"}, {"IBM", "D\\IBM.DTA"},
               {"$TECH", "D\\$TECH.DTA"}, {"A.B", "D\\A.B.DTA"}, {"", ""}, {"..", ""},
               {"A..", ""}, {"A/B", ""}, {"A\\B", ""}, {"C:X", ""}, {"NINECHARS", ""}};
  for (const auto& c : cases) {
    const int16_t result = build_price_file_name(path, "D\\", c.symbol, ".DTA");
    EXPECT_EQ(result, c.path[0] != '\0' ? 0 : -1) << c.symbol;
    EXPECT_STREQ(path, c.path) << c.symbol;
  }
}

class PriceFileTest : public ::testing::Test {
 protected:
  ScratchPackage package;
  const DayNumber friday = day_of(1993, 7, 2);
};

TEST_F(PriceFileTest, NewTickerFileIsByteExact) {
  TickerBuffers t("IBM", 'S', 'D', 'F', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  EXPECT_GE(handle, 5);
  host::dos_close(handle);
  Bytes expected(5 * 512, 0);
  const Bytes header = price_test::expected_ticker_header(t, friday, friday, friday);
  std::copy(header.begin(), header.end(), expected.begin());
  EXPECT_EQ(file_bytes(package.ticker("IBM.DTA")), expected);

  TickerHeader read;
  ASSERT_EQ(open_ticker_file("IBM", 0, &handle, &read), 0);
  host::dos_close(handle);
  EXPECT_STREQ(read.fields[kFieldName], "Example Industries Inc");
  EXPECT_STREQ(read.fields[kFieldStorageType], "D");
  EXPECT_STREQ(read.fields[11], "EXQ");
  EXPECT_EQ(read.first_date, friday);
  EXPECT_EQ(read.last_date, friday);
  EXPECT_EQ(read.previous_last_date, friday);
}

TEST_F(PriceFileTest, TruncateFlagEmptiesAnExistingFile) {
  write_bytes(package.ticker("IBM.DTA"), Bytes(9000, 0xAB));
  TickerBuffers t("IBM", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  host::dos_close(handle);
  EXPECT_EQ(file_bytes(package.ticker("IBM.DTA")).size(), 9000u);  // kept beyond block 5
  ASSERT_EQ(create_ticker_file(1, t.buffers, friday, &handle), 0);
  host::dos_close(handle);
  EXPECT_EQ(file_bytes(package.ticker("IBM.DTA")).size(), 5 * 512u);
}

TEST_F(PriceFileTest, DateWordOfDayMinus3ReadsBackAs253) {
  TickerBuffers t("OLD", 'S', 'D', 'D', -3);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, -3, &handle), 0);
  host::dos_close(handle);
  const Bytes bytes = file_bytes(package.ticker("OLD.DTA"));
  EXPECT_EQ(bytes[72], 253);
  EXPECT_EQ(bytes[73], 0);
  TickerHeader read;
  ASSERT_EQ(open_ticker_file("OLD", 0, &handle, &read), 0);
  host::dos_close(handle);
  EXPECT_EQ(read.first_date, 253);
}

TEST_F(PriceFileTest, WrittenDaysAreByteExactInEachLayout) {
  const struct {
    char storage, security;
    int16_t size;
  } layouts[] = {{'D', 'S', 16}, {'F', 'O', 20}, {'4', 'S', 20}, {'I', 'F', 24}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(std::string(1, l.storage) + l.security);
    TickerBuffers t("XYZ", l.security, l.storage, 'D', friday);
    int16_t handle = -1;
    ASSERT_EQ(create_ticker_file(1, t.buffers, friday, &handle), 0);
    host::dos_close(handle);
    PriceFile file;
    ASSERT_EQ(open_price_file("XYZ", 0, &file, &handle), 0);
    EXPECT_EQ(file.kind, kTickerDataFile);
    // The Monday after the first date and the Wednesday after it.
    PriceRecord day{12.5, 13.25, 12.0, 13.0, 123456, 777};
    ASSERT_EQ(write_price_day(&file, 1, handle, friday + 3, day), 0);
    ASSERT_EQ(write_price_day(&file, 0, handle, friday + 5, day), 0);
    EXPECT_EQ(file.last_date, friday + 5);
    ASSERT_EQ(close_price_file(&file, handle, friday + 5, 0), 0);

    Bytes block(512, 0);
    for (int k : {1, 3}) {
      const size_t at = static_cast<size_t>(k * l.size);
      const double prices[4] = {12.5, 13.25, 12.0, 13.0};
      for (int p = 0; p < 4; ++p) {
        switch (l.storage) {
          case 'D':
            put16(block, at + 3 * p, static_cast<uint16_t>(prices[p]));
            block[at + 3 * p + 2] = static_cast<uint8_t>((prices[p] - static_cast<int>(prices[p])) * 100 + 0.5);
            break;
          case 'F':
            put16(block, at + 3 * p, static_cast<uint16_t>(prices[p]));
            block[at + 3 * p + 2] = static_cast<uint8_t>((prices[p] - static_cast<int>(prices[p])) * 32);
            break;
          case '4':
            put16(block, at + 4 * p, static_cast<uint16_t>(prices[p]));
            put16(block, at + 4 * p + 2, static_cast<uint16_t>((prices[p] - static_cast<int>(prices[p])) * 10000 + 0.5));
            break;
          default:
            put32(block, at + 4 * p, static_cast<uint32_t>(prices[p]));
        }
      }
      const size_t volume_at = at + 4 * static_cast<size_t>(l.storage == 'D' || l.storage == 'F' ? 3 : 4);
      put32(block, volume_at, 123456);
      if (l.security == 'O' || l.security == 'F') put32(block, volume_at + 4, 777);
    }
    const Bytes bytes = file_bytes(package.ticker("XYZ.DTA"));
    ASSERT_EQ(bytes.size(), 5 * 512u);
    EXPECT_EQ(Bytes(bytes.begin() + 1024, bytes.begin() + 1536), block);

    PriceRecord back;
    ASSERT_EQ(open_price_file("XYZ", 0, &file, &handle), 0);
    ASSERT_EQ(read_price_day(1, handle, file.security_type[0], file.storage_type[0], file.first_date,
                             friday + 1, &back),
              0);  // Saturday: Monday's record
    EXPECT_DOUBLE_EQ(back.high, l.storage == 'I' ? 13.0 : 13.25);
    EXPECT_EQ(back.volume, 123456);
    EXPECT_EQ(back.second_count, l.security == 'S' ? 0 : 777);
    close_price_file(&file, handle, 0, 0);
  }
}

TEST_F(PriceFileTest, ReadingBeyondTheEndGrowsTheFileWithZeroBlocks) {
  TickerBuffers t("GROW", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  PriceRecord record{1, 1, 1, 1, 1, 1};
  // Day index 200 lies in block 200 / 32 + 3 = 9.
  const DayNumber far = static_cast<DayNumber>(friday + 3 + (199 / 5) * 7 + 199 % 5);
  ASSERT_EQ(locate_price_day(friday, far, 16).block, 9);
  ASSERT_EQ(read_price_day(1, handle, 'S', 'D', friday, far, &record), 0);
  host::dos_close(handle);
  EXPECT_EQ(record.close, 0.0);
  EXPECT_EQ(record.volume, 0);
  const Bytes bytes = file_bytes(package.ticker("GROW.DTA"));
  ASSERT_EQ(bytes.size(), 9 * 512u);
  EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.end()), Bytes(8 * 512, 0));
}

TEST_F(PriceFileTest, ShortReadThatIsNotTheEndWritesNothing) {
  TickerBuffers t("KEEP", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  PriceFile file;
  host::dos_close(handle);
  ASSERT_EQ(open_price_file("KEEP", 0, &file, &handle), 0);
  ASSERT_EQ(write_price_day(&file, 1, handle, friday + 3, PriceRecord{5, 5, 5, 5, 5, 0}), 0);
  const Bytes before = file_bytes(package.ticker("KEEP.DTA"));
  // A failed positioning makes the block read come back empty.
  host::fail_nth(host::FaultKind::seek, 1);
  host::push_char(' ');
  PriceRecord record;
  EXPECT_NE(read_price_day(1, handle, 'S', 'D', friday, friday + 3, &record), 0);
  host::clear_faults();
  host::fail_nth(host::FaultKind::read, 1);
  host::push_char(' ');
  EXPECT_NE(read_price_day(1, handle, 'S', 'D', friday, friday + 3, &record), 0);
  close_price_file(&file, handle, 0, 0);
  EXPECT_EQ(file_bytes(package.ticker("KEEP.DTA")), before);
}

TEST_F(PriceFileTest, ConsecutiveDaysReadEachBlockOnce) {
  TickerBuffers t("SEQ", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  host::dos_close(handle);
  PriceFile file;
  ASSERT_EQ(open_price_file("SEQ", 0, &file, &handle), 0);
  for (int32_t d = friday + 3; d < friday + 3 + 140; ++d)  // 100 weekdays
    ASSERT_EQ(write_price_day(&file, d == friday + 3, handle, static_cast<DayNumber>(d),
                              PriceRecord{double(d), 0, 0, 0, d, 0}),
              0);
  host::clear_faults();
  PriceRecord record;
  for (int32_t d = friday + 3; d < friday + 3 + 140; ++d) {
    ASSERT_EQ(read_price_day(d == friday + 3, handle, 'S', 'D', friday, static_cast<DayNumber>(d), &record), 0);
    if (weekday_of_day(d) < 5) {
      EXPECT_EQ(record.volume, d);
    }
  }
  // 100 records, 32 a block: blocks 3 to 6.
  EXPECT_EQ(host::operations_seen(host::FaultKind::read), 4u);
  close_price_file(&file, handle, 0, 0);
}


// A reader that keeps its block across reads (reload 0) still sees a day
// written since into that block.
TEST_F(PriceFileTest, DayWrittenIntoTheReadBlockIsReadAsWritten) {
  TickerBuffers t("RW", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  host::dos_close(handle);
  PriceFile file;
  ASSERT_EQ(open_price_file("RW", 0, &file, &handle), 0);
  const auto monday = static_cast<DayNumber>(friday + 3);
  const auto tuesday = static_cast<DayNumber>(friday + 4);
  ASSERT_EQ(write_price_day(&file, 1, handle, monday, PriceRecord{1, 1, 1, 1, 10, 0}), 0);
  ASSERT_EQ(write_price_day(&file, 0, handle, tuesday, PriceRecord{2, 2, 2, 2, 20, 0}), 0);
  PriceRecord record;
  ASSERT_EQ(read_price_day(1, handle, 'S', 'D', friday, monday, &record), 0);
  ASSERT_EQ(write_price_day(&file, 0, handle, tuesday, PriceRecord{3, 3, 3, 3, 30, 0}), 0);
  ASSERT_EQ(read_price_day(0, handle, 'S', 'D', friday, tuesday, &record), 0);
  EXPECT_EQ(record.volume, 30);
  EXPECT_EQ(record.close, 3);
  close_price_file(&file, handle, 0, 0);
}
TEST_F(PriceFileTest, RewriteHeaderSetsTheLastEndOfDayDate) {
  const struct {
    int16_t final;
    int32_t working_offset;  // working date relative to the new last date
    int32_t expected_final;  // relative to the new last date; -1 = the previous last date
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -5, -1}};
  for (const auto& c : cases) {
    TickerBuffers t("HDR", 'S', 'D', 'D', friday);
    int16_t handle = -1;
    ASSERT_EQ(create_ticker_file(1, t.buffers, friday, &handle), 0);
    host::dos_close(handle);
    PriceFile file;
    ASSERT_EQ(open_price_file("HDR", 0, &file, &handle), 0);
    const DayNumber last = static_cast<DayNumber>(friday + 4);
    ASSERT_EQ(write_price_day(&file, 1, handle, last, PriceRecord{}), 0);
    ASSERT_EQ(rewrite_price_header(&file, handle, static_cast<DayNumber>(last + c.working_offset),
                                   c.final),
              0);
    price_internal::release_price_headers(&file);
    const Bytes bytes = file_bytes(package.ticker("HDR.DTA"));
    const uint16_t expected = static_cast<uint16_t>(c.expected_final < 0 ? friday : last);
    EXPECT_EQ(bytes[76] | bytes[77] << 8, expected) << c.final << " " << c.working_offset;
    EXPECT_EQ(bytes[74] | bytes[75] << 8, static_cast<uint16_t>(last));
    EXPECT_EQ(bytes[67], 'Z');
  }
}

// A day written after the header's last date moves the last-date word on
// disk at once, with the file still open and closed without a header
// update; the end-of-day word and every other header byte stay.  A day
// before the last date changes nothing in the header.
TEST_F(PriceFileTest, WrittenDayAfterTheLastDateMovesTheHeaderLastDate) {
  const DayNumber monday = static_cast<DayNumber>(friday + 3);
  const DayNumber wednesday = static_cast<DayNumber>(friday + 5);
  TickerBuffers t("LAST", 'S', 'D', 'D', friday);
  char members[400] = {7, 7, 7};
  char symbol[9] = "$LAST", name[36] = "Last Group", type[2] = "G", second[2] = "Q";
  char first[9];
  std::snprintf(first, sizeof first, "%d", friday);
  char* group_buffers[8] = {nullptr, symbol, name, type, second, first, nullptr, members};
  const struct {
    const char* symbol;
    bool group;
    size_t last_at;  // the last-date word
  } kinds[] = {{"LAST", false, 74}, {"$LAST", true, 49}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.symbol);
    int16_t handle = -1;
    ASSERT_EQ(k.group ? create_group_file(group_buffers, &handle)
                      : create_ticker_file(1, t.buffers, friday, &handle),
              0);
    host::dos_close(handle);
    const std::string path = k.group ? package.group("$LAST.IDD") : package.ticker("LAST.DTA");
    const Bytes created = file_bytes(path);
    Bytes moved(created.begin(), created.begin() + 512);
    put16(moved, k.last_at, static_cast<uint16_t>(wednesday));

    PriceFile file;
    ASSERT_EQ(open_price_file(k.symbol, 0, &file, &handle), 0);
    ASSERT_EQ(write_price_day(&file, 1, handle, wednesday, PriceRecord{2, 2, 2, 2, 2, 0}), 0);
    Bytes bytes = file_bytes(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 512), moved) << "while the file is open";
    ASSERT_EQ(write_price_day(&file, 0, handle, monday, PriceRecord{1, 1, 1, 1, 1, 0}), 0);
    ASSERT_EQ(write_price_day(&file, 0, handle, wednesday, PriceRecord{3, 3, 3, 3, 3, 0}), 0);
    EXPECT_EQ(file.last_date, wednesday);
    ASSERT_EQ(close_price_file(&file, handle, friday, 0), 0);
    bytes = file_bytes(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 512), moved) << "after the earlier days";

    // Opened again, the file lists its days up to the new last date.
    ASSERT_EQ(open_price_file(k.symbol, 0, &file, &handle), 0);
    EXPECT_EQ(file.first_date, friday);
    EXPECT_EQ(file.last_date, wednesday);
    PriceRecord back;
    ASSERT_EQ(read_price_day(1, handle, file.security_type[0], file.storage_type[0],
                             file.first_date, monday, &back),
              0);
    EXPECT_EQ(back.volume, 1);
    close_price_file(&file, handle, 0, 0);
  }
}

// A header write that fails leaves the dates where they were, so that
// writing the day again puts the last date on disk.
TEST_F(PriceFileTest, FailedLastDateWriteIsRetriedWithTheDay) {
  TickerBuffers t("RETRY", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(1, t.buffers, friday, &handle), 0);
  host::dos_close(handle);
  PriceFile file;
  ASSERT_EQ(open_price_file("RETRY", 0, &file, &handle), 0);
  const DayNumber monday = static_cast<DayNumber>(friday + 3);
  host::fail_nth(host::FaultKind::write, 2);  // the day's block goes, the header does not
  host::push_char(' ');
  EXPECT_NE(write_price_day(&file, 1, handle, monday, PriceRecord{1, 1, 1, 1, 1, 0}), 0);
  host::clear_faults();
  EXPECT_EQ(file.last_date, friday);
  EXPECT_EQ(file_bytes(package.ticker("RETRY.DTA"))[74], static_cast<uint8_t>(friday & 0xFF));
  ASSERT_EQ(write_price_day(&file, 1, handle, monday, PriceRecord{1, 1, 1, 1, 1, 0}), 0);
  EXPECT_EQ(file.last_date, monday);
  close_price_file(&file, handle, 0, 0);
  const Bytes bytes = file_bytes(package.ticker("RETRY.DTA"));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 512),
            price_test::expected_ticker_header(t, static_cast<uint16_t>(friday),
                                               static_cast<uint16_t>(monday),
                                               static_cast<uint16_t>(friday)));
}

// Only a file without data moves to a new first date: its three date words
// become the date, every other byte stays; dates or bytes that show data
// leave the file as it was.
TEST_F(PriceFileTest, RestartMovesOnlyAnEmptyFile) {
  const DayNumber later = static_cast<DayNumber>(friday + 17);
  TickerBuffers t("NOD", 'S', 'D', 'D', friday);
  const struct {
    const char* what;
    size_t size;            // the file's length
    size_t set_at;          // a byte made non-zero (0: none)
    uint16_t last;          // the header's last date
    bool moved;
  } cases[] = {
      {"empty", 5 * 512, 0, static_cast<uint16_t>(friday), true},
      {"grown by reading", 9 * 512, 0, static_cast<uint16_t>(friday), true},
      {"a record in block 7", 9 * 512, 6 * 512 + 40, static_cast<uint16_t>(friday), false},
      {"a byte in block 2", 5 * 512, 512 + 3, static_cast<uint16_t>(friday), false},
      {"last date after the first", 5 * 512, 0, static_cast<uint16_t>(friday + 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file(c.size, 0);
    const Bytes header = price_test::expected_ticker_header(
        t, static_cast<uint16_t>(friday), c.last, static_cast<uint16_t>(friday));
    std::copy(header.begin(), header.end(), file.begin());
    if (c.set_at != 0) file[c.set_at] = 1;
    write_bytes(package.ticker("NOD.DTA"), file);
    ASSERT_EQ(restart_empty_ticker_file("NOD", later), 0);
    EXPECT_EQ(host::dos_open_handle_count(), 0);
    Bytes expected = file;
    if (c.moved) {
      for (size_t at : {72u, 74u, 76u}) put16(expected, at, static_cast<uint16_t>(later));
    }
    EXPECT_EQ(file_bytes(package.ticker("NOD.DTA")), expected);
  }
}

TEST_F(PriceFileTest, GroupFileIsByteExactAndOpensAsAPriceFile) {
  char members[400];
  for (int i = 0; i < 400; ++i) members[i] = static_cast<char>(i * 7);
  char symbol[9] = "$TECH", name[36] = "Technology Group", type[2] = "G", second[2] = "Q";
  char first[9];
  std::snprintf(first, sizeof first, "%d", friday);
  char* buffers[8] = {nullptr, symbol, name, type, second, first, nullptr, members};
  int16_t handle = -1;
  ASSERT_EQ(create_group_file(buffers, &handle), 0);
  host::dos_close(handle);

  Bytes expected(5 * 512, 0);
  price_test::put_chars(expected, 0, "TECH", 5);
  price_test::put_chars(expected, 5, "Technology Group", 35);
  expected[40] = 'G';
  expected[41] = 'Q';
  price_test::put_chars(expected, 42, "ZGRPZ", 5);
  for (size_t at : {47u, 49u, 51u}) put16(expected, at, static_cast<uint16_t>(friday));
  for (int i = 0; i < 400; ++i) expected[90 + i] = static_cast<uint8_t>(members[i]);
  EXPECT_EQ(file_bytes(package.group("$TECH.IDD")), expected);

  PriceFile file;
  ASSERT_EQ(open_price_file("$TECH", 0, &file, &handle), 0);
  EXPECT_EQ(file.kind, kGroupDataFile);
  EXPECT_STREQ(file.name, "Technology Group");
  EXPECT_STREQ(file.security_type, "G");
  EXPECT_STREQ(file.storage_type, "D");
  EXPECT_STREQ(file.display_type, "D");
  // Group records: 16 bytes, 32 a block, prices as 'D'.
  const DayNumber day = static_cast<DayNumber>(friday + 3 + 7 * 6 + 2);  // index 33
  ASSERT_EQ(write_price_day(&file, 1, handle, day, PriceRecord{1.25, 2.5, 0.75, 2.01, 99, 5}), 0);
  ASSERT_EQ(close_price_file(&file, handle, day, 1), 0);
  const Bytes bytes = file_bytes(package.group("$TECH.IDD"));
  Bytes record(16, 0);
  const uint8_t packed[12] = {1, 0, 25, 2, 0, 50, 0, 0, 75, 2, 0, 1};
  std::copy(std::begin(packed), std::end(packed), record.begin());
  put32(record, 12, 99);
  EXPECT_EQ(Bytes(bytes.begin() + 1536 + 16, bytes.begin() + 1536 + 32), record);
  EXPECT_EQ(bytes[49] | bytes[50] << 8, static_cast<uint16_t>(day));  // last date
  EXPECT_EQ(bytes[51] | bytes[52] << 8, static_cast<uint16_t>(day));  // final: closed with update
  EXPECT_EQ(Bytes(bytes.begin() + 90, bytes.begin() + 490), Bytes(expected.begin() + 90, expected.begin() + 490));
}

TEST_F(PriceFileTest, MissingPriceFileIsQuietOrReported) {
  PriceFile file;
  int16_t handle = 99;
  EXPECT_EQ(open_price_file("NONE", 1, &file, &handle), -1);
  EXPECT_EQ(host::screen_row(8), std::string(80, ' '));
  std::string title, line;
  host::set_key_wait_hook([&] {
    title = host::screen_row(8);
    line = host::screen_row(10);
  });
  host::push_pause();
  host::push_char(' ');
  EXPECT_EQ(open_price_file("NONE", 0, &file, &handle), -1);
  host::set_key_wait_hook(nullptr);
  EXPECT_NE(title.find("FILE OPEN ERROR - NONE"), std::string::npos);
  EXPECT_EQ(line.substr(26, 28), "File or path name not found.");
  // A symbol that would reach outside the data directory is no file.
  write_bytes(package.dir + "/EVIL.DTA", Bytes(512, 0));
  EXPECT_EQ(open_price_file("../EVIL", 1, &file, &handle), -1);
  TickerHeader header;
  EXPECT_EQ(open_ticker_file("..\\EVIL", 1, &handle, &header), -1);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(PriceFileTest, SyncHeaderWritesTheListFieldsOnly) {
  TickerBuffers t("SYN", 'S', 'D', 'D', friday);
  int16_t handle = -1;
  ASSERT_EQ(create_ticker_file(0, t.buffers, friday, &handle), 0);
  PriceFile file;
  host::dos_close(handle);
  ASSERT_EQ(open_price_file("SYN", 0, &file, &handle), 0);
  ASSERT_EQ(write_price_day(&file, 1, handle, friday + 3, PriceRecord{}), 0);
  ASSERT_EQ(close_price_file(&file, handle, friday, 1), 0);
  t.set(2, "A Much Longer Name That Fills The Whole Field");
  t.set(7, "");
  const uint16_t offsets[] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55, 56, 64, 67, 75, 80, 83, 91, 92, 127};
  ASSERT_EQ(sync_ticker_file_header(t.buffers, offsets), 0);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
  const Bytes bytes = file_bytes(package.ticker("SYN.DTA"));
  const Bytes expected = price_test::expected_ticker_header(
      t, static_cast<uint16_t>(friday), static_cast<uint16_t>(friday + 3),
      static_cast<uint16_t>(friday + 3));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 512), expected);
}

// A ticker data file whose header is not sound is shown as damaged and
// left byte for byte as it was by every open for writing: days placed by
// its dates would grow it or land where they mean nothing.
TEST_F(PriceFileTest, DamagedHeadersAreRefusedByEveryWritingOpen) {
  Bytes sound(512, 0);
  price_test::put_chars(sound, 0, "BAD", 8);
  sound[43] = 'S';
  sound[44] = 'D';
  price_test::put_chars(sound, 67, "ZQORZ", 5);
  put16(sound, 72, 4900);
  put16(sound, 74, 5000);
  std::mt19937 random(8);
  struct Case {
    const char* name;
    Bytes header;
  };
  std::vector<Case> cases;
  auto with = [&](const char* name, auto change) {
    Bytes b = sound;
    change(b);
    cases.push_back({name, b});
  };
  with("no signature", [](Bytes& b) { b[67] = 0; });
  with("first date after last date", [](Bytes& b) { put16(b, 72, 9000); });
  with("first date after last date, first data date differs", [](Bytes& b) {
    put16(b, 72, 9000);
    price_test::put_chars(b, 56, "8999", 8);
  });
  with("unknown storage type", [](Bytes& b) { b[44] = 'X'; });
  with("no storage type", [](Bytes& b) { b[44] = 0; });
  with("100 bytes", [](Bytes& b) { b.resize(100); });
  with("shorter than its header", [](Bytes& b) { b.resize(511); });
  with("random bytes", [&](Bytes& b) {
    for (auto& x : b) x = static_cast<uint8_t>(random());
  });
  TickerBuffers t("BAD", 'S', 'D', 'D', friday);
  const uint16_t offsets[] = {0, 0, 8, 43, 44, 45, 46, 48, 54, 55, 56, 64, 67, 75, 80, 83, 91, 92, 127};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::start_headless();
    Bytes bytes = c.header;
    if (bytes.size() == 512) bytes.resize(4 * 512, 0x21);  // days after the header
    write_bytes(package.ticker("BAD.DTA"), bytes);
    PriceFile file;
    int16_t handle = -1;
    const uint32_t shown = file_errors_shown();
    for (int i = 0; i < 3; ++i) host::push_char(' ');
    EXPECT_EQ(open_price_file("BAD", 1, &file, &handle), 1);
    EXPECT_EQ(handle, -1);
    EXPECT_NE(sync_ticker_file_header(t.buffers, offsets), 0);
    EXPECT_NE(restart_empty_ticker_file("BAD", friday), 0);
    EXPECT_EQ(file_errors_shown(), shown + 3);
    EXPECT_EQ(host::dos_open_handle_count(), 0);
    EXPECT_EQ(file_bytes(package.ticker("BAD.DTA")), bytes);
    // A reading look at the header still works (the shell's check uses it).
    TickerHeader header;
    EXPECT_EQ(read_ticker_file_header("BAD", 1, &header), 0);
  }
}

// A sound header with dates far apart: reads and writes of any day stay in
// their blocks and never crash.
TEST_F(PriceFileTest, ExtremeDatesNeverCrashOrWriteOutsideTheirBlocks) {
  std::mt19937 random(8);
  for (int round = 0; round < 5; ++round) {
    host::start_headless();
    Bytes bytes(512, 0);
    price_test::put_chars(bytes, 0, "BAD", 8);
    bytes[43] = 'S';
    bytes[44] = 'D';
    price_test::put_chars(bytes, 67, "ZQORZ", 5);
    put16(bytes, 72, 0x8123);
    put16(bytes, 74, 32000);
    for (int extra = 0; extra < round * 300; ++extra) bytes.push_back(static_cast<uint8_t>(random()));
    write_bytes(package.ticker("BAD.DTA"), bytes);
    PriceFile file;
    int16_t handle = -1;
    ASSERT_EQ(open_price_file("BAD", 1, &file, &handle), 0);
    PriceRecord record;
    for (int i = 0; i < 20; ++i) {
      const DayNumber day = static_cast<DayNumber>(random());
      read_price_day(1, handle, file.security_type[0], file.storage_type[0], file.first_date, day,
                     &record);
      write_price_day(&file, 1, handle, day, record);
    }
    close_price_file(&file, handle, 0, 1);
    EXPECT_EQ(host::dos_open_handle_count(), 0);
    EXPECT_LE(file_bytes(package.ticker("BAD.DTA")).size(), 2300u * 512u);
  }
}

}  // namespace
}  // namespace vrn
