// The trading-day test with "holiday.idx": records created, added, read
// back, rebuilt, and the silent failures of a file that cannot be written.
// Each test runs in a fresh temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// sys_days counts from 1970-01-01, and subtracting 3651 puts day 0 on 1979-12-31, so 1980-01-01
// gives 1. The cast holds the true value up to 2069-09-16, day 32767; later dates would wrap.
int16_t day_of(int y, unsigned m, unsigned d) {
  return static_cast<int16_t>(
      sys_days{year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}}.time_since_epoch().count() - 3651);
}

// The stream-buffer iterators take raw bytes, whitespace included. A file that cannot be opened
// gives an empty vector, so the tests compare sizes or whole contents.
std::vector<uint8_t> file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The stream is flushed and closed when it goes out of scope on
// return, so the module can open the finished file straight afterwards.
void write_file(const char* name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first: C9 07 gives 0x07C9, which is 1993. Both bytes must lie inside the vector, as
// nothing is checked here.
int16_t word_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

// Records lie one after another from 1970, so 1993 starts 23 records in and the vector must hold
// at least 24 whole records to copy it.
std::vector<uint8_t> record_of(const std::vector<uint8_t>& b, int year) {
  size_t at = static_cast<size_t>(year - 1970) * kHolidayRecordBytes;
  return std::vector<uint8_t>(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + kHolidayRecordBytes));
}

// The record the rules give for a year, with the default names.
std::vector<uint8_t> built_record(int year) {
  // build_holiday_table writes to the module's own table. Without the save and the copy back,
  // weekday_or_holiday would go on comparing days of the year it holds with the table of another
  // year.
  DayNumber saved[kHolidaySlots];
  std::memcpy(saved, holiday_table, sizeof saved);
  build_holiday_table(static_cast<int16_t>(year));
  std::vector<uint8_t> r(kHolidayRecordBytes, 0);
  r[0] = static_cast<uint8_t>(year & 0xFF), r[1] = static_cast<uint8_t>(year >> 8);
  // Taken from the constant defaults and not from holiday_names, which a failed store leaves
  // cleared and a stored record may replace. The 200 bytes are ten names of 20 bytes.
  std::memcpy(r.data() + 2, kDefaultHolidayNames, 200);
  for (int s = 0; s < kHolidaySlots; ++s) {
    r[202 + 2 * s] = static_cast<uint8_t>(holiday_table[s] & 0xFF);
    r[203 + 2 * s] = static_cast<uint8_t>(static_cast<uint16_t>(holiday_table[s]) >> 8);
  }
  std::memcpy(holiday_table, saved, sizeof saved);
  return r;
}

// Gives each test a calendar with no year held and an empty current directory. Both matter: the
// calendar lives in globals that outlast a test, and a year still held would keep
// weekday_or_holiday from going to the file at all.
class HolidayFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    reset_holiday_calendar();
    old_dir_ = fs::current_path();
    // mkdtemp writes the name it chose over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/vrn-holidays-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The tests name the file by the relative path "holiday.idx", so changing the directory is
    // what keeps them apart from each other and from a real file.
    fs::current_path(dir_);
    blank_screen_ = host::screen_text();
  }
  // Leaves the temporary directory before deleting it, so that the next SetUp finds a valid
  // current directory to remember.
  void TearDown() override {
    host::clear_faults();
    host::dos_close_all();
    reset_holiday_calendar();
    fs::current_path(old_dir_);
    // With an error_code the calls report instead of throwing, which matters for tests that end
    // without a holiday.idx. Write permission is given back because one test takes it away.
    std::error_code ignored;
    fs::permissions(dir_ / "holiday.idx", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  // A box would have waited for a key (the empty script answers Esc) and
  // restored the screen, so both are checked.
  void expect_nothing_shown() {
    EXPECT_EQ(host::screen_text(), blank_screen_);
    EXPECT_EQ(host::exhausted_reads(), 0);
  }

  // dir_ is an absolute path, so TearDown can still reach the directory after going back to
  // old_dir_.
  fs::path old_dir_, dir_;
  std::string blank_screen_;
};

TEST_F(HolidayFileTest, TradingDayTestOfTheFirstDays) {
  // The year index is (0 + 4382) * 4 / 1461 = 11, so this loads 1979; day 1 gives exactly 12 and
  // loads 1980. Day 0 skips the table search, since an empty slot also holds 0.
  EXPECT_EQ(weekday_or_holiday(0), 0);  // 1979-12-31, Monday, though slots 8 and 9 hold 0
  EXPECT_EQ(weekday_or_holiday(1), 7);  // New Year's Day 1980
  EXPECT_EQ(weekday_or_holiday(2), 2);
  EXPECT_EQ(weekday_or_holiday(5), 5);
  expect_nothing_shown();
}

TEST_F(HolidayFileTest, NewYearMovedIntoTheYearBeforeStaysATradingDay) {
  EXPECT_EQ(weekday_or_holiday(day_of(1994, 1, 3)), 0);  // loads 1994, whose slot 0 is 1993-12-31
  // Has to come before the next call, which tests a day of 1993 and so replaces the 1994 table.
  EXPECT_EQ(holiday_table[0], day_of(1993, 12, 31));
  EXPECT_EQ(weekday_or_holiday(day_of(1993, 12, 31)), 4);
  // Christmas 1993 is a Saturday and is kept on Friday the 24th; Christmas 1994 is a Sunday and is
  // kept on Monday the 26th, which loads 1994 a second time.
  EXPECT_EQ(weekday_or_holiday(day_of(1993, 12, 24)), 7);
  EXPECT_EQ(weekday_or_holiday(day_of(1994, 12, 26)), 7);
}

TEST_F(HolidayFileTest, FirstTestCreatesTheFileAndLaterYearsAddTheirRecords) {
  ASSERT_FALSE(fs::exists("holiday.idx"));
  // The year index comes to 724 * 4 / 1461 = 1, and only indexes above 1 load a year. The answer
  // is the plain weekday, Thursday.
  EXPECT_EQ(weekday_or_holiday(day_of(1969, 12, 25)), 3);  // before 1970: no table, no file
  EXPECT_FALSE(fs::exists("holiday.idx"));

  EXPECT_EQ(weekday_or_holiday(day_of(1993, 1, 1)), 7);
  std::vector<uint8_t> first = file_bytes("holiday.idx");
  // 1993 is the 24th record. Storing it into a new file first writes 23 records of zeros, then the
  // record itself.
  ASSERT_EQ(first.size(), 24u * kHolidayRecordBytes);
  for (size_t i = 0; i < 23u * kHolidayRecordBytes; ++i) ASSERT_EQ(first[i], 0) << "gap byte " << i;
  EXPECT_EQ(record_of(first, 1993), built_record(1993));

  // An earlier year fills its place in the gap, a later one grows the file;
  // the 1993 record stays as it was.
  EXPECT_EQ(weekday_or_holiday(day_of(1980, 5, 26)), 7);
  EXPECT_EQ(weekday_or_holiday(day_of(2000, 4, 21)), 7);
  std::vector<uint8_t> later = file_bytes("holiday.idx");
  ASSERT_EQ(later.size(), 31u * kHolidayRecordBytes);
  EXPECT_EQ(record_of(later, 1993), record_of(first, 1993));
  EXPECT_EQ(record_of(later, 1980), built_record(1980));
  EXPECT_EQ(record_of(later, 2000), built_record(2000));
  // A zero year word marks a gap: it differs from the year asked for, so load_holiday_year builds
  // such a record when its year is first needed.
  for (int y = 1994; y < 2000; ++y) EXPECT_EQ(word_at(later, (y - 1970) * kHolidayRecordBytes), 0) << y;
  expect_nothing_shown();
}

TEST_F(HolidayFileTest, StoredRecordIsUsedAsItStands) {
  std::vector<uint8_t> bytes(24 * kHolidayRecordBytes, 0);
  std::vector<uint8_t> custom = built_record(1993);
  int16_t extra = day_of(1993, 3, 15);  // a Monday the user closed the exchange
  // Slot 8 of the table, at 202 + 2 * 8. Its name, replaced below, starts at 2 + 8 * 20; the bytes
  // after the eight letters are still zero, so the name stays terminated.
  custom[202 + 16] = static_cast<uint8_t>(extra & 0xFF), custom[203 + 16] = static_cast<uint8_t>(extra >> 8);
  std::memcpy(custom.data() + 2 + 8 * 20, "Blizzard", 8);
  custom[202] = custom[203] = 0;  // New Year's Day taken out
  std::copy(custom.begin(), custom.end(), bytes.begin() + 23 * kHolidayRecordBytes);
  write_file("holiday.idx", bytes);

  EXPECT_EQ(weekday_or_holiday(extra), 7);
  // With slot 0 empty the day is an ordinary Friday. A 7 here would mean the table had been
  // rebuilt from the rules instead of read.
  EXPECT_EQ(weekday_or_holiday(day_of(1993, 1, 1)), 4);
  EXPECT_EQ(std::memcmp(holiday_names[8], "Blizzard", 8), 0);
  EXPECT_EQ(file_bytes("holiday.idx"), bytes);  // nothing written
}

TEST_F(HolidayFileTest, RecordWithTheWrongYearIsRebuilt) {
  // The filler gives the neighbouring records a recognisable content, so the last check can tell
  // that rebuilding 1993 left the 1992 record alone.
  std::vector<uint8_t> bytes(24 * kHolidayRecordBytes, 0xA5);
  bytes[23 * kHolidayRecordBytes] = 0xC8, bytes[23 * kHolidayRecordBytes + 1] = 0x07;  // 1992 where 1993 belongs
  write_file("holiday.idx", bytes);
  EXPECT_EQ(weekday_or_holiday(day_of(1993, 11, 25)), 7);
  std::vector<uint8_t> after = file_bytes("holiday.idx");
  EXPECT_EQ(record_of(after, 1993), built_record(1993));
  EXPECT_EQ(record_of(after, 1992), record_of(bytes, 1992));
}

TEST_F(HolidayFileTest, ReadOnlyFileLeavesEveryYearWithoutHolidaysAndShowsNothing) {
  std::vector<uint8_t> bytes(24 * kHolidayRecordBytes, 0);
  std::vector<uint8_t> good = built_record(1993);
  std::copy(good.begin(), good.end(), bytes.begin() + 23 * kHolidayRecordBytes);
  write_file("holiday.idx", bytes);
  chmod("holiday.idx", 0444);

  // The file holds a good 1993 record, but loading opens it for reading and writing, so it is not
  // reached. This day and the next two are holidays by the rules and come out as a plain Friday
  // and two Mondays.
  EXPECT_EQ(weekday_or_holiday(day_of(1993, 1, 1)), 4);
  EXPECT_EQ(weekday_or_holiday(day_of(1995, 1, 2)), 0);
  EXPECT_EQ(weekday_or_holiday(day_of(2000, 12, 25)), 0);
  for (DayNumber entry : holiday_table) EXPECT_EQ(entry, 0);
  for (auto& name : holiday_names)
    for (char c : name) EXPECT_EQ(c, 0);
  EXPECT_EQ(file_bytes("holiday.idx"), bytes);
  expect_nothing_shown();

  // The failed year is not tried again while it is held; once the file
  // can be written, the next year's record carries the default names.
  chmod("holiday.idx", 0644);
  EXPECT_EQ(weekday_or_holiday(day_of(2000, 12, 26)), 1);
  // A different year has to be asked for to cause a new load. The names are still all zero at this
  // point, and store_holiday_year puts the defaults back before it writes.
  EXPECT_EQ(weekday_or_holiday(day_of(1996, 1, 1)), 7);
  EXPECT_EQ(record_of(file_bytes("holiday.idx"), 1996), built_record(1996));
}

// One kind of failure to inject, with the label that tells the cases apart in a failure message.
struct FaultCase {
  host::FaultKind kind;
  const char* what;
};

TEST_F(HolidayFileTest, FailedCreateOrWriteClearsTheYearQuietly) {
  const FaultCase cases[] = {
      {host::FaultKind::create, "create"},
      {host::FaultKind::write, "write"},
      {host::FaultKind::write_disk_full, "disk full"},
  };
  for (const FaultCase& c : cases) {
    // The case before has cleared the names, so without the reset the check for cleared names
    // would pass whatever this case did.
    reset_holiday_calendar();
    // A failed write leaves the newly created file behind, and a file that exists would not be
    // created again. Removing a missing file is no error here.
    fs::remove("holiday.idx");
    host::fail_nth(c.kind, 1);
    // Called directly, as weekday_or_holiday drops the return value. In the write cases the first
    // write is the zero filling before the 1993 record, so the store fails before the record is
    // reached.
    EXPECT_EQ(load_holiday_year(1993), 0) << c.what;
    EXPECT_EQ(holiday_table[0], 0) << c.what;
    EXPECT_EQ(holiday_names[0][0], 0) << c.what;
    host::clear_faults();
    expect_nothing_shown();
    // The store closes its handle before it looks at whether the write succeeded, so a failure
    // must not leave one open.
    EXPECT_EQ(host::dos_open_handle_count(), 0) << c.what;
  }
}

TEST_F(HolidayFileTest, OpenFailureOfAnExistingFileDoesNotEmptyIt) {
  std::vector<uint8_t> bytes(31 * kHolidayRecordBytes, 0);
  std::vector<uint8_t> good = built_record(2000);
  std::copy(good.begin(), good.end(), bytes.begin() + 30 * kHolidayRecordBytes);
  write_file("holiday.idx", bytes);
  // Loading tries to open the file, and after a failure storing tries again. Both have to fail: if
  // the second succeeded, the 1993 record would be written and the comparison below would not
  // hold.
  host::fail_from_nth(host::FaultKind::open, 1);
  EXPECT_EQ(load_holiday_year(1993), 0);
  host::clear_faults();
  EXPECT_EQ(file_bytes("holiday.idx"), bytes);
  expect_nothing_shown();
}

TEST_F(HolidayFileTest, DamagedFilesNeverBreakTheTest) {
  // The fixed seed gives the same files and days on every run, so a failing round can be repeated.
  std::mt19937 random(1993);
  for (int round = 0; round < 200; ++round) {
    reset_holiday_calendar();
    size_t size = random() % (40 * kHolidayRecordBytes);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Now and then a record that claims its year, cut off in the middle.
    if (round % 4 == 0 && size > 23 * kHolidayRecordBytes + 2) {
      // C9 07 is 1993 in the year word of the 24th record. The new length keeps that word and 0 to
      // 199 of the 200 name bytes, so the file ends before the table.
      bytes[23 * kHolidayRecordBytes] = 0xC9, bytes[23 * kHolidayRecordBytes + 1] = 0x07;
      bytes.resize(23 * kHolidayRecordBytes + 2 + random() % 200);
    }
    write_file("holiday.idx", bytes);
    for (int t = 0; t < 20; ++t) {
      DayNumber d = static_cast<DayNumber>(random());
      int16_t w = weekday_or_holiday(d);
      ASSERT_GE(w, 0);
      ASSERT_LE(w, 7);
      // Random table entries can make almost any day a holiday, so a 7 cannot be checked further.
      // Any other answer must be the plain weekday.
      if (w != 7) {
        ASSERT_EQ(w, weekday_of_day(d));
      }
    }
    // Up to twenty loads and stores may have run in the round; one that forgot to close the file
    // would show here.
    ASSERT_EQ(host::dos_open_handle_count(), 0);
  }
  expect_nothing_shown();
}

}  // namespace
}  // namespace vrn

namespace vrn {
namespace {

// The walks to a trading day, with the rules' holidays of 1992 and 1993
// and a stored 1994 record whose ten slots close the exchange from Monday
// 1994-03-07 to Friday 1994-03-18: with the weekends around them sixteen
// days in a row without trading.
TEST_F(HolidayFileTest, WalksToATradingDay) {
  enum Walk { next, previous, on_or_after, on_or_before };
  // Lets one table of cases drive all four functions. Each enumerator returns from the switch, so
  // the last return only serves a value outside the enum.
  const auto walk = [](Walk w, int32_t from, int limit) {
    switch (w) {
      case next: return next_trading_day(from, limit);
      case previous: return previous_trading_day(from, limit);
      case on_or_after: return trading_day_on_or_after(from, limit);
      case on_or_before: return trading_day_on_or_before(from, limit);
    }
    return from;
  };
  // Twenty-five records, 1970 to 1994, with 1994 in the last. The others are gaps, so 1992 and
  // 1993 are built from the rules when a walk first enters them.
  std::vector<uint8_t> bytes(25 * kHolidayRecordBytes, 0);
  // Supplies the year word that makes the record acceptable, and the names. All ten table slots
  // are overwritten below, so none of the rules' 1994 holidays remain.
  std::vector<uint8_t> closed = built_record(1994);
  const unsigned closed_days[kHolidaySlots] = {7, 8, 9, 10, 11, 14, 15, 16, 17, 18};
  for (int i = 0; i < kHolidaySlots; ++i) {
    const int16_t d = day_of(1994, 3, closed_days[i]);
    closed[202 + 2 * i] = static_cast<uint8_t>(d & 0xFF);
    closed[203 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(d) >> 8);
  }
  std::copy(closed.begin(), closed.end(), bytes.begin() + 24 * kHolidayRecordBytes);
  write_file("holiday.idx", bytes);

  // The cases need a limit of at least 23: that many steps lead from 32790 down to 32767 and from
  // -32790 up to -32767. The run of closed days takes 17, from March 4 to March 21.
  const int32_t kLimit = kTradingDayStepLimit;
  // At the bottom, previous from -32767 steps to -32768, a Sunday, then finds no day left in range
  // and answers -32769. A result below the 16-bit range thus means that no trading day was found,
  // while the upward walks stop at 32767.
  const struct {
    const char* what;
    Walk walk;
    int32_t from;
    int limit;
    int32_t expected;
  } cases[] = {
      {"weekend ahead", next, day_of(1993, 3, 5), kLimit, day_of(1993, 3, 8)},
      {"weekend behind", previous, day_of(1993, 3, 8), kLimit, day_of(1993, 3, 5)},
      {"midweek ahead", next, day_of(1993, 3, 9), kLimit, day_of(1993, 3, 10)},
      {"holiday ahead", next, day_of(1993, 11, 24), kLimit, day_of(1993, 11, 26)},
      {"holiday and weekend ahead", next, day_of(1993, 12, 23), kLimit, day_of(1993, 12, 27)},
      {"holiday and weekend behind", previous, day_of(1993, 12, 27), kLimit, day_of(1993, 12, 23)},
      {"over the year end ahead", next, day_of(1992, 12, 31), kLimit, day_of(1993, 1, 4)},
      {"over the year end behind", previous, day_of(1993, 1, 4), kLimit, day_of(1992, 12, 31)},
      {"a trading day stays", on_or_after, day_of(1993, 3, 9), kLimit, day_of(1993, 3, 9)},
      {"a trading day stays", on_or_before, day_of(1993, 3, 9), kLimit, day_of(1993, 3, 9)},
      {"Saturday on", on_or_after, day_of(1993, 3, 6), kLimit, day_of(1993, 3, 8)},
      {"Sunday back", on_or_before, day_of(1993, 3, 7), kLimit, day_of(1993, 3, 5)},
      {"holiday back over a weekend", on_or_before, day_of(1993, 7, 5), kLimit, day_of(1993, 7, 2)},
      {"run of closed days ahead", next, day_of(1994, 3, 4), kLimit, day_of(1994, 3, 21)},
      {"run of closed days behind", previous, day_of(1994, 3, 21), kLimit, day_of(1994, 3, 4)},
      {"run on", on_or_after, day_of(1994, 3, 5), kLimit, day_of(1994, 3, 21)},
      {"run back", on_or_before, day_of(1994, 3, 20), kLimit, day_of(1994, 3, 4)},
      // A bound shorter than the run: the day reached is given.
      {"bound ahead", next, day_of(1994, 3, 4), 14, day_of(1994, 3, 18)},
      {"bound behind", previous, day_of(1994, 3, 21), 14, day_of(1994, 3, 7)},
      {"bound on", on_or_after, day_of(1994, 3, 5), 14, day_of(1994, 3, 19)},
      {"bound back", on_or_before, day_of(1994, 3, 20), 14, day_of(1994, 3, 6)},
      {"no steps", next, day_of(1993, 3, 5), 0, day_of(1993, 3, 5)},
      {"no steps", on_or_before, day_of(1993, 3, 7), 0, day_of(1993, 3, 7)},
      // The ends of the 16-bit count: 32767 is Monday 2069-09-16, -32768
      // Sunday 1890-04-13, -32767 the Monday after it.
      {"top reached", next, 32766, kLimit, 32767},
      {"top stays", next, 32767, kLimit, 32767},
      {"beyond the top stays", next, 40000, kLimit, 40000},
      {"top on", on_or_after, 32767, kLimit, 32767},
      {"from beyond the top back", on_or_before, 32790, kLimit, 32767},
      {"bottom reached", previous, -32766, kLimit, -32767},
      {"none below the bottom", previous, -32767, kLimit, -32769},
      {"none below the bottom", previous, -32768, kLimit, -32769},
      {"far below stays clear of int32", previous, INT32_MIN, kLimit, INT32_MIN},
      {"bottom back, untested", on_or_before, -32768, kLimit, -32768},
      {"from below the bottom on", on_or_after, -32790, kLimit, -32767},
  };
  // The calendar is not reset between cases, so walks that change year also replace the held table
  // and read back records stored by earlier cases. The start day is printed because some labels
  // occur twice.
  for (const auto& c : cases)
    EXPECT_EQ(walk(c.walk, c.from, c.limit), c.expected) << c.what << " from " << c.from;

  EXPECT_FALSE(is_trading_day(32768));
  // The range must be tested before the day is narrowed to 16 bits: -32769 would wrap to 32767, a
  // Monday on which the exchange trades.
  EXPECT_FALSE(is_trading_day(-32769));
  EXPECT_FALSE(is_trading_day(-32768));  // a Sunday
  EXPECT_TRUE(is_trading_day(32767));
}

}  // namespace
}  // namespace vrn
