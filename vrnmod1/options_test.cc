// Tests of the option data file header, the owner check, the option file
// deletion and the option information form.
#include "vrnmod1/options.h"

#include "vrnlib/help/help.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnmod1/housekeeping_test_support.h"

namespace vrnmod1 {
namespace {

using testing::Bytes;
using testing::file_bytes;
using testing::type_keys;
using testing::write_bytes;

// These tests drive the option functions against files in a temporary package and a set of ticker
// field buffers. The buffers carry state from call to call: check_option_base loads fields 12 to
// 16 from the header, update_option_files writes them back, and option_information edits them from
// queued keystrokes. Keys must therefore be queued before the call that consumes them, and fields
// reset wherever an earlier call may have changed them. Each test starts as ticker ABC, type S,
// options on, with a known help file name that the form must put back.
struct Options : ::testing::Test {
  testing::Package pkg;
  testing::Buffers t;
  void SetUp() override {
    t.set(1, "ABC");
    t.set(3, "S");
    t.set(8, "Y");
    vrn::set_help_file_name("VRNMOD1.MSG");
  }
  // Fills fields 11 to 16 in record order, so the dividend date comes before the amount. The
  // symbol, type and options flag keep what SetUp or the test gave them.
  void set_option_fields(const char* base, const char* dividend_date, const char* dividend,
                         const char* volatility, const char* first, const char* type) {
    t.set(11, base);
    t.set(12, dividend_date);
    t.set(13, dividend);
    t.set(14, volatility);
    t.set(15, first);
    t.set(16, type);
  }
};

// Joins two bytes, low byte first: 36 and 19 give 36 + 19 * 256 = 4900. There is no bounds check,
// so at + 1 must lie inside the buffer.
uint16_t word_at(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST_F(Options, NewHeaderIsWrittenByteForByteAndReadsBack) {
  set_option_fields("ABC", "4900", "1.25", "30", "4950", "H");
  ASSERT_EQ(update_option_files(t.buffers), 0);
  const Bytes b = file_bytes(pkg.option("DO_ABC.DAT"));
  ASSERT_EQ(b.size(), 512u);
  // Starting from zeros and comparing the whole block also proves that the bytes not set below,
  // such as the option data area, are written as zero.
  Bytes expected(512, 0);
  price_test::put16(expected, 490, 4900);
  price_test::put_chars(expected, 492, "ABC", 6);
  price_test::put16(expected, 498, 30);
  expected[500] = 'H';
  price_test::put16(expected, 501, 4950);
  price_test::put16(expected, 503, 4950);
  // The new file is the header block only, so this word is 1.
  price_test::put16(expected, 505, 1);
  expected[509] = 125;  // 1.25 in hundredths
  EXPECT_EQ(b, expected);

  // Emptying the fields first means the values checked below can only have come from the file.
  set_option_fields("ABC", "", "", "", "", "");
  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseLoaded);
  EXPECT_STREQ(t.storage[12], "4900");
  EXPECT_STREQ(t.storage[13], "1.25");
  EXPECT_STREQ(t.storage[14], "30");
  EXPECT_STREQ(t.storage[15], "4950");
  EXPECT_STREQ(t.storage[16], "H");
}

// Base and first date are present but the type is empty, so the header is not written. The result
// is still 0, so a caller can't take 0 as proof that the file exists.
TEST_F(Options, IncompleteOptionFieldsWriteNothing) {
  set_option_fields("ABC", "", "", "", "4950", "");
  EXPECT_EQ(update_option_files(t.buffers), 0);
  EXPECT_FALSE(pkg.exists(pkg.option("DO_ABC.DAT")));
}

TEST_F(Options, ExistingFileWithDataKeepsItsDataAndFirstDate) {
  Bytes b(1024, 0);
  // One non-zero byte in the area 0-487 is enough to make the file count as holding option data.
  b[10] = 7;  // option data
  price_test::put_chars(b, 492, "ABC", 6);
  b[500] = 'C';
  price_test::put16(b, 501, 4000);
  price_test::put16(b, 503, 4000);
  write_bytes(pkg.option("DO_ABC.DAT"), b);

  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseNoFile);  // no base in field 11 yet
  set_option_fields("ABC", "", "2", "15", "4950", "C");
  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseLoadedWithData);
  // The check has just replaced fields 12 to 16 with the file's values, for instance first date
  // 4000 and volatility 0. They are set again so that the update is handed 4950, 15 and 2.
  set_option_fields("ABC", "", "2", "15", "4950", "C");
  ASSERT_EQ(update_option_files(t.buffers), 0);
  const Bytes after = file_bytes(pkg.option("DO_ABC.DAT"));
  ASSERT_EQ(after.size(), 1024u);
  EXPECT_EQ(after[10], 7);
  EXPECT_EQ(word_at(after, 501), 4000);  // kept while option data exists
  EXPECT_EQ(word_at(after, 505), 0);     // more than the header block
  EXPECT_EQ(word_at(after, 498), 15);
  EXPECT_EQ(after[509], 200);
}

// The stored H against C in field 16 triggers the recreation: 2048 bytes shrink to the 512-byte
// header and the data byte at 0 is gone. The first date 4000 gives way to current_date both in
// field 15 and in the file, so the ticker record and the header agree.
TEST_F(Options, HistoryChangedToCurrentRecreatesTheFileEmpty) {
  Bytes b(2048, 0);
  b[0] = 1;
  price_test::put_chars(b, 492, "ABC", 6);
  b[500] = 'H';
  write_bytes(pkg.option("DO_ABC.DAT"), b);
  set_option_fields("ABC", "", "", "20", "4000", "C");
  ASSERT_EQ(update_option_files(t.buffers), 0);
  const Bytes after = file_bytes(pkg.option("DO_ABC.DAT"));
  ASSERT_EQ(after.size(), 512u);
  EXPECT_EQ(after[0], 0);
  EXPECT_EQ(after[500], 'C');
  EXPECT_EQ(std::atoi(t.storage[15]), vrn::settings.current_date);
  EXPECT_EQ(word_at(after, 501), vrn::settings.current_date);
}

// 100 bytes can't supply the 512-byte header. The check reports this like a missing file, while
// the update returns 1 and leaves the bytes alone, so the two results must not be read as meaning
// the same thing.
TEST_F(Options, ShortHeaderIsNeitherLoadedNorOverwritten) {
  const Bytes short_file(100, 'x');
  write_bytes(pkg.option("DO_ABC.DAT"), short_file);
  set_option_fields("ABC", "", "", "", "4000", "C");
  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseNoFile);
  EXPECT_EQ(update_option_files(t.buffers), 1);
  EXPECT_EQ(file_bytes(pkg.option("DO_ABC.DAT")), short_file);
}

TEST_F(Options, BaseOfAnotherTickerIsADuplicate) {
  Bytes b(512, 0);
  price_test::put_chars(b, 492, "XYZ", 6);
  price_test::put16(b, 501, 4000);
  write_bytes(pkg.option("DO_ABC.DAT"), b);
  set_option_fields("ABC", "", "", "", "", "");
  // Without report no error box opens, so no key is queued here. The ticker symbol ABC doesn't
  // match the owner XYZ, which settles the case.
  EXPECT_EQ(check_option_base(t.buffers, false), kOptionBaseDuplicate);
  EXPECT_STREQ(t.storage[15], "");  // nothing loaded

  const std::string before = host::screen_text();
  type_keys("x");
  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseDuplicate);
  EXPECT_EQ(host::keys_left(), 0u);  // the box waited for the key
  // Compares the first 24 rows of 80 columns, so the box must restore what it covered; anything
  // below those rows is left out of the comparison.
  EXPECT_EQ(host::screen_text().substr(0, 80 * 24), before.substr(0, 80 * 24));
}

TEST_F(Options, OwnerHoldsTheFirstSixCharactersOfALongSymbol) {
  t.set(1, "ABCDEFGH");
  set_option_fields("ABC", "", "", "", "4000", "C");
  ASSERT_EQ(update_option_files(t.buffers), 0);
  const Bytes b = file_bytes(pkg.option("DO_ABC.DAT"));
  EXPECT_EQ(std::string(b.begin() + 492, b.begin() + 498), "ABCDEF");
  // The stored owner ABCDEF is compared with only the first six characters of ABCDEFGH, so a
  // truncated owner still counts as this ticker's own.
  EXPECT_EQ(check_option_base(t.buffers, true), kOptionBaseLoaded);
}

// Every symbol of six or more characters that starts with ABCDEF reads as
// the owner "ABCDEF"; the list records that name the base tell them apart.
TEST_F(Options, SixCharacterOwnerIsConfirmedThroughTheTickerList) {
  Bytes b(1024, 0);
  b[7] = 1;  // option data
  price_test::put_chars(b, 492, "ABCDEF", 6);
  price_test::put16(b, 498, 20);
  b[500] = 'H';
  price_test::put16(b, 501, 4000);
  write_bytes(pkg.option("DO_XYZ.DAT"), b);
  testing::Buffers record;
  const vrn::RecordMap map = testing::ticker_map(record.buffers);
  testing::open_list(pkg.dir + "/T/TICLIST", map);
  auto store = [&](const char* symbol, const char* base) {
    record.clear();
    record.set(1, symbol);
    record.set(8, "Y");
    record.set(11, base);
    testing::store_record(map, symbol);
  };
  // This record names a different base, so the search for XYZ has to pass over it.
  store("ABC", "ABC");
  store("ABCDEFG", "XYZ");
  // The list is closed before the checks because check_option_base opens it itself, in its own
  // keyed file slot.
  testing::close_list(map);
  const Bytes list_before = file_bytes(pkg.ticker("TICLIST.DAT"));

  // ABCDEFH and ABCDEF both match the six-character owner, yet lose because only ABCDEFG's record
  // names XYZ. QQQ fails on the owner already, and the box still gives the full symbol ABCDEFG
  // from the list instead of the truncated owner. ABCDEFG is confirmed by its own record.
  struct Case {
    const char* symbol;
    int16_t result;
    const char* box_line;  // the box's first line, empty when no box
  } cases[] = {
      {"ABCDEFH", kOptionBaseDuplicate, "Error - The tickers ABCDEFG and ABCDEFH share the same option"},
      {"ABCDEF", kOptionBaseDuplicate, "Error - The tickers ABCDEFG and ABCDEF share the same option"},
      {"QQQ", kOptionBaseDuplicate, "Error - The tickers ABCDEFG and QQQ share the same option"},
      {"ABCDEFG", kOptionBaseLoadedWithData, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    t.clear();
    t.set(1, c.symbol);
    t.set(11, "XYZ");
    // A key is queued only where a box is expected. A leftover key would mean the box never
    // waited, and keys_left below catches that.
    if (c.box_line[0] != '\0') type_keys("x");
    std::vector<vrn::test_support::WaitView> waits;
    {
      // The views are copied out before the recorder leaves its scope, so each case records only
      // its own waits.
      const vrn::test_support::WaitRecorder recorder;
      EXPECT_EQ(check_option_base(t.buffers, true), c.result);
      waits = recorder.views();
    }
    EXPECT_EQ(host::keys_left(), 0u);
    if (c.box_line[0] != '\0') {
      ASSERT_EQ(waits.size(), 1u);
      EXPECT_NE(waits[0].row_text(11).find(c.box_line), std::string::npos) << waits[0].row_text(11);
      EXPECT_STREQ(t.storage[14], "");  // nothing loaded
    } else {
      EXPECT_STREQ(t.storage[14], "20");
    }
  }
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), list_before);  // only read
  // A ticker whose own record already names the base keeps it.
  testing::open_list(pkg.dir + "/T/TICLIST", map);
  // Now both ABCDEFG and ABCDEFH name XYZ. The ticker's own record takes precedence over the other
  // one, so the result changes from duplicate to loaded.
  store("ABCDEFH", "XYZ");
  testing::close_list(map);
  t.clear();
  t.set(1, "ABCDEFH");
  t.set(11, "XYZ");
  EXPECT_EQ(check_option_base(t.buffers, false), kOptionBaseLoadedWithData);
  EXPECT_EQ(file_bytes(pkg.option("DO_XYZ.DAT")), b);
  vrn::KeyedCheck check;
  EXPECT_TRUE(vrn::check_keyed_pair((pkg.dir + "/T/TICLIST").c_str(), 128, &check)) << check.message;
}

TEST_F(Options, DeleteRemovesTheThreeFilesAndToleratesMissingOnes) {
  set_option_fields("ABC", "", "", "", "", "");
  for (const char* name : {"DO_ABC.DAT", "ABCOPT.DAT", "ABCOPT.IDX", "DO_ABD.DAT"}) {
    write_bytes(pkg.option(name), Bytes(512, 0));
  }
  delete_option_files(t.buffers);
  EXPECT_FALSE(pkg.exists(pkg.option("DO_ABC.DAT")));
  EXPECT_FALSE(pkg.exists(pkg.option("ABCOPT.DAT")));
  EXPECT_FALSE(pkg.exists(pkg.option("ABCOPT.IDX")));
  // The neighbouring base ABD shows that deletion goes by the exact name.
  EXPECT_TRUE(pkg.exists(pkg.option("DO_ABD.DAT")));
  delete_option_files(t.buffers);  // nothing left: no error
}

TEST_F(Options, BasesThatCouldLeaveTheOptionDirectoryNameNoFile) {
  // A file one directory up that a hostile base or symbol could reach.
  write_bytes(pkg.dir + "/DO_.DAT", Bytes(512, 0));
  write_bytes(pkg.dir + "/OPT.DAT", Bytes(512, 0));
  for (const char* base : {"..", "../", "..\\", "A/B", "C:", "*", "?", "A+", "A,B", ";", "=", "[]", "A B"}) {
    char path[80];
    EXPECT_FALSE(make_option_data_path(base, path, sizeof path)) << base;
    set_option_fields(base, "", "", "", "4000", "C");
    // Used as a symbol, this would turn the option list name into OPT.DAT one directory above the
    // option data, which is the file planted above.
    t.set(1, "../");
    // A refused base gives 0 because nothing was written, the same result as incomplete fields.
    EXPECT_EQ(update_option_files(t.buffers), 0) << base;
    delete_option_files(t.buffers);
  }
  EXPECT_TRUE(pkg.exists(pkg.dir + "/DO_.DAT"));
  EXPECT_TRUE(pkg.exists(pkg.dir + "/OPT.DAT"));
  // An iterator equal to the end iterator means the option directory is empty, so no refused base
  // created a file there.
  EXPECT_EQ(std::filesystem::directory_iterator(pkg.dir + "/O"), std::filesystem::directory_iterator());
}

TEST_F(Options, WriteFailureIsReturnedAndTheFileKeepsItsHeader) {
  Bytes b(512, 0);
  price_test::put_chars(b, 492, "ABC", 6);
  b[500] = 'C';
  write_bytes(pkg.option("DO_ABC.DAT"), b);
  set_option_fields("ABC", "", "", "44", "4000", "C");
  // Makes the first write fail. The new volatility 44 must then not reach the file, which the byte
  // comparison below confirms.
  host::fail_nth(host::FaultKind::write, 1);
  type_keys("<Esc>");  // the file error box
  EXPECT_NE(update_option_files(t.buffers), 0);
  EXPECT_EQ(file_bytes(pkg.option("DO_ABC.DAT")), b);
}

// --- the form ---

struct OptionForm : Options {
  // Queues the whole key sequence first, since the form reads its keys while it runs. The result
  // is the form's own: 0 when it ended, 1 when Left moved out of its first field.
  int16_t run(std::string_view keys) {
    type_keys(keys);
    return option_information(t.buffers);
  }
};

TEST_F(OptionForm, ThreeCharacterSymbolIsTheDefaultBaseAndEmptyDividendDateSkipsTheAmount) {
  // base (default ABC), dividend date left empty (amount skipped),
  // volatility 10, first date (default current_date), type H.
  EXPECT_EQ(run("<Enter><Enter>10<Enter><Enter>H"), 0);
  EXPECT_STREQ(t.storage[11], "ABC");
  EXPECT_STREQ(t.storage[12], "");
  EXPECT_STREQ(t.storage[13], "");
  EXPECT_STREQ(t.storage[14], "10");
  EXPECT_EQ(std::atoi(t.storage[15]), vrn::settings.current_date);
  EXPECT_STREQ(t.storage[16], "H");
  EXPECT_STREQ(t.storage[8], "Y");
}

TEST_F(OptionForm, IndexTickerEditsTheYieldWithoutADividendDate) {
  t.set(3, "I");
  EXPECT_EQ(run("<Enter><Enter>2.5<Enter>10<Enter><Enter>C"), 0);
  EXPECT_STREQ(t.storage[13], "2.5");
  EXPECT_STREQ(t.storage[16], "C");
}

TEST_F(OptionForm, LeftFromTheVolatilityGoesBackOverTheSkippedAmount) {
  // base, empty dividend date, Left on volatility: back on the dividend
  // date; Left again: base; Left: out of the form.
  EXPECT_EQ(run("<Enter><Enter><Left><Left><Left>"), 1);
}

// A base holds at most three characters, so ABCD can't serve as the default. Enter on the empty
// base only beeps, and Esc then leaves without a base, which empties fields 11 to 16 and sets the
// flag to N, though the result is still 0.
TEST_F(OptionForm, FourCharacterSymbolHasNoDefaultBaseAndEscTurnsOptionsOff) {
  t.set(1, "ABCD");
  host::clear_sounds();
  EXPECT_EQ(run("<Enter><Esc>"), 0);
  EXPECT_EQ(host::beep_count(), 1);  // the empty base refused
  EXPECT_STREQ(t.storage[8], "N");
  for (int f = 11; f <= 16; ++f) EXPECT_STREQ(t.storage[f], "") << f;
  EXPECT_EQ(host::cell_char(21, 66), 'N');
}

// A date seven days ahead is pulled back to current_date, one two years old is raised to 365 days
// before it, and 01/15/93, 151 days back, is kept as typed. The sixth digit completes the date
// without Enter, so the C that follows is the type.
TEST_F(OptionForm, FirstOptionDateIsKeptWithinTheLastYear) {
  // current_date is 06/15/93.
  struct Case {
    const char* typed;
    int offset;  // expected date - current_date
  } cases[] = {{"062293", 0}, {"061591", -365}, {"011593", -151}};
  for (const Case& c : cases) {
    // The previous run left its base, date and type in the buffers; emptying them makes each case
    // start from the defaults.
    t.set(11, "");
    t.set(15, "");
    t.set(16, "");
    EXPECT_EQ(run(std::string("<Enter><Enter>10<Enter>") + c.typed + "C"), 0);
    EXPECT_EQ(std::atoi(t.storage[15]) - vrn::settings.current_date, c.offset) << c.typed;
  }
}

TEST_F(OptionForm, HistoryToCurrentWithDataAsksAndNoKeepsHistory) {
  Bytes b(1024, 0);
  b[3] = 9;
  price_test::put_chars(b, 492, "ABC", 6);
  b[500] = 'H';
  price_test::put16(b, 498, 20);
  price_test::put16(b, 501, 4000);
  write_bytes(pkg.option("DO_ABC.DAT"), b);
  set_option_fields("ABC", "", "", "20", "4000", "H");
  // With data the first date is skipped: base, dividend date, volatility,
  // type C, the question answered N.
  EXPECT_EQ(run("<Enter><Enter><Enter>CN"), 0);
  EXPECT_EQ(host::keys_left(), 0u);
  EXPECT_STREQ(t.storage[16], "H");
  EXPECT_STREQ(vrn::help_file_name(), "VRNMOD1.MSG") << "the module's help file is back";

  // The first run left H in field 16, so the same question comes up again. Answering yes changes
  // only the field here; the file is recreated when update_option_files stores the ticker.
  EXPECT_EQ(run("<Enter><Enter><Enter>CY"), 0);
  EXPECT_STREQ(t.storage[16], "C");
}

TEST_F(OptionForm, EraseKeyDeletesTheOptionFiles) {
  set_option_fields("ABC", "", "", "20", "4000", "C");
  ASSERT_EQ(update_option_files(t.buffers), 0);
  // The header just written has only zeros in its data area, so the files are erased at once and
  // no answer key is needed.
  EXPECT_EQ(run("<CtrlBS>"), 0);  // no option data: no question
  EXPECT_FALSE(pkg.exists(pkg.option("DO_ABC.DAT")));
  EXPECT_STREQ(t.storage[11], "");
  EXPECT_STREQ(t.storage[8], "N");
}

// The file for ABD names ABC as its owner, so the base is accepted and its header loads first date
// 4100 and type H. Esc must discard these along with the typed base and bring back ABC, 4000 and
// C.
TEST_F(OptionForm, EscPutsBackWhatTheBaseCheckLoaded) {
  Bytes b(512, 0);
  price_test::put_chars(b, 492, "ABC", 6);
  b[500] = 'H';
  price_test::put16(b, 501, 4100);
  write_bytes(pkg.option("DO_ABD.DAT"), b);
  set_option_fields("ABC", "", "", "20", "4000", "C");
  EXPECT_EQ(run("ABD<Enter><Esc>"), 0);
  EXPECT_STREQ(t.storage[11], "ABC");
  EXPECT_STREQ(t.storage[15], "4000");
  EXPECT_STREQ(t.storage[16], "C");
}

TEST_F(OptionForm, ScreenUnderTheFormIsRestored) {
  const std::string before = host::screen_text();
  run("<Enter><Enter>10<Enter><Enter>H");
  // The first 20 rows take in the whole form window, rows 8 to 15, and stop short of row 21, where
  // the options flag is shown.
  EXPECT_EQ(host::screen_text().substr(0, 80 * 20), before.substr(0, 80 * 20));
}

}  // namespace
}  // namespace vrnmod1
