// The choice records and files: which record load_choices picks from the
// files present, how damaged files are read, and what a write leaves on
// disk (also when it cannot be made).
#include "vrnmod9d/chart_choices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "vrnmod9d/chart_test_support.h"

namespace vrnmod9d {
namespace {

using testing::ChartTest;
using testing::kMarketDailyDefault;
using testing::kMarketWeeklyDefault;
using testing::kTickerDailyDefault;
using testing::kTickerWeeklyDefault;

// These four records differ from the defaults in the Y/N columns, so a matching text shows that
// the file was read and not a default filled in. Within a period only the flag in position 0
// differs.
constexpr char kWeeklyCurrent[] = "1WNNNNNNNNNNNNNNNNNNNNNNNNNNNNYN";
constexpr char kWeeklyNotCurrent[] = "0WNNNNNNNNNNNNNNNNNNNNNNNNNNNNYN";
constexpr char kDailyCurrent[] = "1DNYNYNYNYNYNYNYNYNYNYNYNYNYNYNN";
constexpr char kDailyNotCurrent[] = "0DNYNYNYNYNYNYNYNYNYNYNYNYNYNYNN";

// One combination of files on disk and the text load_choices must give for it. The flag in the
// expected text is the one the file or default carries, since loading never rewrites it.
struct LoadCase {
  const char* weekly;  // nullptr: no file
  const char* daily;
  const char* expected;
};

TEST_F(ChartTest, LoadChoicesPicksTheRecordByTheFilesAndTheirFlags) {
  const LoadCase cases[] = {
      {nullptr, nullptr, kTickerDailyDefault},
      {kWeeklyCurrent, kDailyCurrent, kWeeklyCurrent},
      {kWeeklyNotCurrent, kDailyCurrent, kDailyCurrent},
      {kWeeklyNotCurrent, kDailyNotCurrent, kDailyNotCurrent},
      {kWeeklyNotCurrent, nullptr, kTickerDailyDefault},
      {nullptr, kDailyCurrent, kDailyCurrent},
      {nullptr, kDailyNotCurrent, kTickerWeeklyDefault},
  };
  for (const LoadCase& c : cases) {
    // Files left by the previous case would change the choice, so both go first; a failed remove
    // of an absent file does no harm.
    std::remove(path_of("WTICKER.CTR").c_str());
    std::remove(path_of("DTICKER.CTR").c_str());
    if (c.weekly != nullptr) put_record("WTICKER.CTR", c.weekly);
    if (c.daily != nullptr) put_record("DTICKER.CTR", c.daily);
    ChoiceRecord record;
    load_choices(&record, 1);
    EXPECT_STREQ(record.text, c.expected)
        << "weekly " << (c.weekly ? c.weekly : "none") << ", daily " << (c.daily ? c.daily : "none");
  }
  // Both the weekly and the daily read must have closed their handles in every case.
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(ChartTest, MarketChoicesLieInTheMarketPathWithThePeriodInPosition16) {
  ChoiceRecord record;
  load_choices(&record, 0);
  EXPECT_STREQ(record.text, kMarketDailyDefault);

  // A weekly market record keeps its index letter D in position 1.
  default_choices(&record, 0, 0);
  EXPECT_STREQ(record.text, kMarketWeeklyDefault);
  // With N in position 1, a path built from the ticker's period position would name DMARKET.CTR,
  // because any letter but W or w gives D. Only the W in position 16 leads to WMARKET.CTR.
  record.text[1] = 'N';
  write_choice_file(&record, 1, 0);
  EXPECT_EQ(file_bytes("WMARKET.CTR"), with_nul("1NYYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN"));
  EXPECT_EQ(file_bytes("DMARKET.CTR"), std::nullopt);
  EXPECT_EQ(file_bytes("WTICKER.CTR"), std::nullopt);

  ChoiceRecord back;
  // The weekly file now exists with flag 1, so load_choices returns it without trying the daily
  // one.
  load_choices(&back, 0);
  EXPECT_STREQ(back.text, "1NYYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN");
}

// The bytes are a std::string because some cases hold a NUL in the middle, which a plain C string
// would end at.
struct DamagedCase {
  const char* what;
  std::string bytes;
  int16_t result;
  const char* expected;  // the record after the read (a weekly ticker file)
};

// The supplied characters are laid over the weekly default. For example, "1WN" fills positions 0
// to 2, and positions 3 to 31 keep the default's five Y and then its N.
TEST_F(ChartTest, DamagedFilesAreReadUpToTheirEndAndTheRestComesFromTheDefault) {
  const std::string long_file = std::string("0WYNYNYNYNYNYNYNYNYNYNYNYNYNYNYQ") + "EXTRA BYTES\n";
  const DamagedCase cases[] = {
      {"short", "1WN", 1, "1WNYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"long", long_file, 1, "0WYNYNYNYNYNYNYNYNYNYNYNYNYNYNYQ"},
      {"line end", "1WNN\r\nYYYY", 1, "1WNNYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"NUL inside", std::string("1WNNN\0YYYY", 10), 1, "1WNNNYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"Ctrl-Z", "1WY\x1aNNNN", 1, "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      // Other letters stay; the period is that of the file.
      {"other letters", "1xqyZ\xff", 1, "1WqyZ\xffYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"empty", "", 0, "unchanged"},
      {"NUL first", std::string("\0WYYY", 5), 0, "unchanged"},
  };
  for (const DamagedCase& c : cases) {
    put_file("WTICKER.CTR", c.bytes);
    ChoiceRecord record;
    // The marker shows that a read returning 0 leaves the record alone. After a read returning 1
    // nothing of it may remain, as the default is copied in first.
    std::strcpy(record.text, "unchanged");
    EXPECT_EQ(read_choice_file(0, 1, &record), c.result) << c.what;
    EXPECT_STREQ(record.text, c.expected) << c.what;
  }
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

// An empty file makes read_choice_file return 0, so load_choices takes its branch for no weekly
// file and keeps the daily record, whose flag is 1.
TEST_F(ChartTest, AWeeklyFileThatSuppliesNothingCountsAsMissing) {
  put_file("WTICKER.CTR", "");
  put_record("DTICKER.CTR", kDailyCurrent);
  ChoiceRecord record;
  load_choices(&record, 1);
  EXPECT_STREQ(record.text, kDailyCurrent);
}

TEST_F(ChartTest, WriteSetsTheFlagAndLeavesTheRestOfALongerFile) {
  ChoiceRecord record;
  default_choices(&record, 1, 1);
  write_choice_file(&record, 0, 1);
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul("0DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"));
  EXPECT_EQ(file_bytes("DTICKER.CTR")->size(), 33u);

  // The write covers 33 bytes, 32 characters and the NUL, from the start of the file without
  // truncating it, so 7 of the 40 Q remain.
  put_file("DTICKER.CTR", std::string(40, 'Q'));
  write_choice_file(&record, 1, 1);
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kTickerDailyDefault) + "QQQQQQQ");
  EXPECT_EQ(host::dos_open_handle_count(), 0);
}

TEST_F(ChartTest, AFileThatCannotBeWrittenIsLeftAsItWasWithoutAMessage) {
  put_record("DTICKER.CTR", kDailyCurrent);
  ASSERT_EQ(::chmod(path_of("DTICKER.CTR").c_str(), 0444), 0);
  ChoiceRecord record;
  default_choices(&record, 1, 1);
  write_choice_file(&record, 1, 1);
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kDailyCurrent));

  // No file, and creating it fails; then the write itself fails.
  host::fail_nth(host::FaultKind::create, 1);
  // The weekly record is used because WTICKER.CTR does not exist yet, which sends the write down
  // the create path.
  default_choices(&record, 1, 0);
  write_choice_file(&record, 1, 1);
  EXPECT_EQ(file_bytes("WTICKER.CTR"), std::nullopt);
  host::fail_nth(host::FaultKind::write, 1);
  write_choice_file(&record, 1, 1);
  // Here the create succeeded before the write failed, so an empty file is left, not an absent
  // one. A later read counts it as missing.
  EXPECT_EQ(file_bytes("WTICKER.CTR"), "");

  EXPECT_EQ(host::stdout_text(), "");
  EXPECT_EQ(host::dos_open_handle_count(), 0);
  EXPECT_EQ(host::screen_text().find("ERROR"), std::string::npos) << "no error box";
}

// The injected open failure is not a "not found" error, so open_for_writing must give up without
// creating. The default record differs from the stored one, so an overwrite would show.
TEST_F(ChartTest, AFileThatExistsButWillNotOpenIsNotCreatedOver) {
  put_record("DTICKER.CTR", kDailyCurrent);
  host::fail_nth(host::FaultKind::open, 1);
  ChoiceRecord record;
  default_choices(&record, 1, 1);
  write_choice_file(&record, 1, 1);
  EXPECT_EQ(file_bytes("DTICKER.CTR"), with_nul(kDailyCurrent));
}

}  // namespace
}  // namespace vrnmod9d
