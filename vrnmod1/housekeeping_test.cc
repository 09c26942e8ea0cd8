// Tests of the delete warning, the reduce question and Include New Data
// Files: the list built from the data file headers, renamed data files,
// the old list kept aside and put back, failures that lose nothing, and
// the files left by a run or a reduce that did not finish.
#include "vrnmod1/housekeeping.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "vrnlib/base/file_errors.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/screen/notice_box.h"
#include "vrnmod1/housekeeping_test_support.h"
#include "vrnmod1/options.h"

namespace vrnmod1 {
namespace {

using testing::Bytes;
using testing::file_bytes;
using testing::type_keys;

struct Housekeeping : ::testing::Test {
  testing::Package pkg;
  testing::Buffers b;
  vrn::RecordMap map = testing::ticker_map(b.buffers);
  std::string list_base() const { return pkg.ticker("TICLIST"); }

  // A ticker data file whose header names `header_symbol`, under the file
  // name `file_symbol`.DTA.
  void make_data_file(const char* file_symbol, const char* header_symbol) {
    price_test::TickerBuffers t(header_symbol, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, "N");
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, price_test::day_of(1992, 1, 2), &handle), 0);
    vrn::close_checked(handle);
    if (std::strcmp(file_symbol, header_symbol) != 0) {
      char made[vrn::kPricePathSize], wanted[vrn::kPricePathSize];
      vrn::price_file_name(made, header_symbol, 0);
      std::snprintf(wanted, sizeof wanted, "%s%s.DTA", vrn::settings.ticker_data_path, file_symbol);
      std::filesystem::rename(made, wanted);
    }
  }
  void make_old_list(std::initializer_list<const char*> symbols) {
    testing::open_list(list_base(), map);
    for (const char* s : symbols) {
      b.clear();
      b.set(1, s);
      b.set(2, "Old list entry");
      testing::store_record(map, s);
    }
    testing::close_list(map);
  }
  std::vector<std::string> new_list(int field = 0) {
    testing::open_list(list_base(), map);
    std::vector<std::string> keys = testing::list_keys(map, field);
    testing::close_list(map);
    return keys;
  }
  bool kept_files_gone() const {
    return !pkg.exists(pkg.ticker("XXQORXX.DAT")) && !pkg.exists(pkg.ticker("XXQORXX.IDX"));
  }
  // The list pair under TICLIST passes the keyed checker.
  void expect_list_sound() const {
    vrn::KeyedCheck report;
    EXPECT_TRUE(vrn::check_keyed_pair(list_base().c_str(), 128, &report)) << report.message;
  }
  // The bytes of every file of the ticker data directory, by name.
  std::map<std::string, Bytes> ticker_files() const {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(pkg.dir + "/T"))
      files[e.path().filename().string()] = file_bytes(e.path().string());
    return files;
  }
  void remove_ticker_files() const {
    for (const auto& e : std::filesystem::directory_iterator(pkg.dir + "/T")) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
      std::filesystem::remove(e.path());
    }
  }
  // Answers the questions of a run: each time the program waits for a key
  // while the text of the next unused answer is on the screen, its key is
  // typed (each answer once, in order); other waits (file error boxes)
  // read Esc.  The texts seen are noted in `asked`.
  // The notice at the end of a run is noted in `notice`: its text lines,
  // trimmed, joined by " / ".
  void answer(std::vector<std::pair<std::string, char>> answers) {
    asked.clear();
    notice.clear();
    host::set_key_wait_hook([this, answers, next = size_t{0}]() mutable {
      note_notice();
      if (next < answers.size() && host::screen_text().find(answers[next].first) != std::string::npos) {
        asked.push_back(answers[next].first);
        host::push_char(static_cast<uint8_t>(answers[next].second));
        ++next;
      }
    });
  }
  void note_notice() {
    if (host::screen_row(vrn::kNoticeTop).find(" Include New Data Files ") == std::string::npos) return;
    notice.clear();
    for (int row = vrn::kNoticeTop + 2; row < vrn::kNoticeTop + 2 + vrn::kNoticeMostLines; ++row) {
      std::string line = host::screen_row(row).substr(vrn::kNoticeLeft + 1, vrn::kNoticeRight - vrn::kNoticeLeft - 1);
      line.erase(0, line.find_first_not_of(' '));
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty() || line == vrn::kNoticePrompt) break;
      notice += (notice.empty() ? "" : " / ") + line;
    }
  }
  std::vector<std::string> asked;
  std::string notice;
  ~Housekeeping() override { host::set_key_wait_hook(nullptr); }
};

constexpr const char* kRestoreAfterFailure = "Do you want to restore your Master Ticker List Files Y/N?";
constexpr const char* kRestoreLeftover = "Do you want to restore your old Master Ticker List Y/N?";
constexpr const char* kDeleteLeftover = "Do you want to delete the kept-aside list Y/N?";

TEST_F(Housekeeping, DeleteWarningAnswers) {
  struct Case {
    int16_t kind;
    const char* keys;
    int16_t answer;
    const char* echo;  // at row 14, column 68 before the screen is restored
  } cases[] = {{kTickerListKind, "y", 1, "Yes"},
               {kTickerListKind, "n", 0, "No"},
               {kAccountListKind, "Y", 1, "Yes"},
               {kAccountListKind, "<Enter>", -1, "No"}};  // Enter: the default stays, no echo
  for (const Case& c : cases) {
    std::string seen;
    host::set_key_wait_hook([&] { seen = host::screen_row(11); });
    const std::string before = host::screen_text();
    type_keys(c.keys);
    EXPECT_EQ(confirm_delete(c.kind), c.answer) << c.keys;
    EXPECT_NE(seen.find(c.kind == kTickerListKind ? "delete the ticker data file and all"
                                                  : "delete the account file and all associated"),
              std::string::npos);
    EXPECT_EQ(host::screen_text(), before);
  }
  host::set_key_wait_hook(nullptr);
}

TEST_F(Housekeeping, ReduceQuestionEnterCountsAsNoAndLeavesTheFile) {
  make_data_file("IBM", "IBM");
  const Bytes file = file_bytes(pkg.ticker("IBM.DTA"));
  price_test::TickerBuffers t("IBM", 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
  type_keys("<Enter>");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), -1);
  type_keys("N");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), 0);
  EXPECT_EQ(file_bytes(pkg.ticker("IBM.DTA")), file);
  type_keys("Y");
  EXPECT_EQ(confirm_reduce(price_test::day_of(1992, 3, 2), t.buffers), 1);
  vrn::TickerHeader header;
  int16_t handle = 0;
  ASSERT_EQ(vrn::open_ticker_file("IBM", 0, &handle, &header), 0);
  vrn::close_checked(handle);
  EXPECT_EQ(header.first_date, price_test::day_of(1992, 3, 2));
}

TEST_F(Housekeeping, ListIsBuiltFromTheHeadersAndRenamedFilesTakeTheirSymbol) {
  make_old_list({"GONE", "IBM"});
  make_data_file("IBM", "IBM");
  make_data_file("PRNXX", "PRN");
  make_data_file("ABC", "ABD");
  host::set_clock_step(0);  // a run faster than the progress row's pace
  include_new_data_files();
  host::set_clock_step(1);
  EXPECT_EQ(new_list(2), (std::vector<std::string>{"ABD=Example Industries Inc", "IBM=Example Industries Inc",
                                                    "PRN=Example Industries Inc"}));
  EXPECT_TRUE(pkg.exists(pkg.ticker("ABD.DTA")));
  EXPECT_FALSE(pkg.exists(pkg.ticker("ABC.DTA")));
  EXPECT_TRUE(pkg.exists(pkg.ticker("PRNXX.DTA")));
  EXPECT_TRUE(kept_files_gone());
  EXPECT_NE(host::screen_row(0).find(" Include New Data Files "), std::string::npos);
  // The progress row ends on the whole count, however fast the run was.
  EXPECT_NE(host::screen_row(21).find("3 of 3 files"), std::string::npos) << host::screen_row(21);
}

// Every run ends with a notice of what it did, until a key: how it ended,
// the counts, and which list is in use.
TEST_F(Housekeeping, IncludeEndsWithANoticeOfWhatItDid) {
  constexpr const char* kStop = "Do you want to stop processing Y/N?";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::pair<std::string, char>> answers;
    bool escape;  // Esc waiting before the run: seen before the first file is read
    const char* notice;
  } cases[] = {
      {"built, one renamed",
       [&] {
         make_old_list({"GONE"});
         make_data_file("IBM", "IBM");
         make_data_file("PRNXX", "PRN");
         make_data_file("ABC", "ABD");
       },
       {}, false,
       "3 ticker data files found. / 3 files read, 3 stored, 1 renamed, 0 skipped. / "
       "The new Master Ticker List is in use."},
      {"a name that is no symbol",
       [&] {
         make_data_file("IBM", "IBM");
         price_test::write_bytes(pkg.ticker("NOSYMBOLNAME.DTA"), Bytes(512, 0));
       },
       {}, false,
       "2 ticker data files found. / 1 file read, 1 stored, 0 renamed, 1 skipped. / "
       "The new Master Ticker List is in use."},
      {"no data files", [&] { make_old_list({"OLD1"}); }, {}, false,
       "0 ticker data files found. / 0 files read, 0 stored, 0 renamed, 0 skipped. / "
       "The new Master Ticker List is empty."},
      {"stopped, old list restored",
       [&] {
         make_old_list({"OLD1"});
         make_data_file("IBM", "IBM");
         make_data_file("XYZ", "XYZ");
       },
       {{kRestoreAfterFailure, 'y'}}, true,
       "You stopped the run before the first ticker data file was read. / 0 files read, 0 stored, "
       "0 renamed, 0 skipped. / Your old Master Ticker List was put back as it was."},
      {"stopped on first use",
       [&] {
         make_data_file("IBM", "IBM");
         make_data_file("XYZ", "XYZ");
       },
       {{kStop, 'y'}}, true,
       "You stopped the run before the first ticker data file was read. / 0 files read, 0 stored, "
       "0 renamed, 0 skipped. / The new Master Ticker List is empty."},
      {"leftover kept",
       [&] {
         make_old_list({"OLD1"});
         std::filesystem::rename(pkg.ticker("TICLIST.DAT"), pkg.ticker("XXQORXX.DAT"));
         std::filesystem::rename(pkg.ticker("TICLIST.IDX"), pkg.ticker("XXQORXX.IDX"));
         make_data_file("IBM", "IBM");
       },
       {{kRestoreLeftover, 'n'}, {kDeleteLeftover, 'n'}}, false,
       "Nothing was done: the kept-aside list is still there."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_ticker_files();
    c.prepare();
    answer(c.answers);
    if (c.escape) host::push_char(27);
    include_new_data_files();
    host::set_key_wait_hook(nullptr);
    EXPECT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(host::keys_left(), 0u);
  }
}

// A list that can take no more ends the run as a finished one: the new
// list holds what fitted, the old one is gone, and the notice counts the
// files left out.  The record limit is lowered to three for the test.
TEST_F(Housekeeping, FullListEndsTheRunAndCountsTheFilesLeftOut) {
  make_old_list({"OLD1"});
  for (const char* s : {"AAA", "BBB", "CCC", "DDD", "EEE"}) make_data_file(s, s);
  answer({});
  vrn::set_record_limit(3);
  include_new_data_files();
  vrn::set_record_limit(vrn::kMaxRecordNumber);
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(notice,
            "The list is full: 3 tickers listed, the most its file can hold. / 2 ticker data files "
            "could not be listed. / 4 files read, 3 stored, 0 renamed, 0 skipped. / The new Master "
            "Ticker List is in use.");
  const std::vector<std::string> listed = new_list();
  EXPECT_EQ(listed.size(), 3u);
  // The window shows only what the list holds.
  for (const char* s : {"AAA", "BBB", "CCC", "DDD", "EEE"}) {
    if (std::find(listed.begin(), listed.end(), s) != listed.end()) continue;
    for (int row = 3; row <= 17; ++row)
      EXPECT_EQ(host::screen_row(row).substr(1, 8).find(s), std::string::npos) << s << " on row " << row;
  }
  expect_list_sound();
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, NoticeSaysWhenTheOldListCouldNotBeMovedAside) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  answer({});
  host::fail_nth(host::FaultKind::rename, 2);  // the index; the file error box reads Esc
  include_new_data_files();
  host::clear_faults();
  EXPECT_EQ(notice,
            "Nothing was done: your old list could not be moved aside. / Your old Master Ticker List is "
            "still in use.");
  EXPECT_EQ(new_list(), (std::vector<std::string>{"OLD1"}));
}

TEST_F(Housekeeping, RenameDoesNotMakeTheSearchSkipAFile) {
  // AAA.DTA names ZZZ: renamed while BBB.DTA is still to come.
  make_data_file("AAA", "ZZZ");
  make_data_file("BBB", "BBB");
  include_new_data_files();
  EXPECT_EQ(new_list(), (std::vector<std::string>{"BBB", "ZZZ"}));
}

TEST_F(Housekeeping, OptionBaseIsKeptOnlyWhenItsFileBelongsToTheTicker) {
  for (const char* s : {"OWN", "DUP"}) {
    price_test::TickerBuffers t(s, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, "Y");
    t.set(11, s == std::string("OWN") ? "OWN" : "OWN");  // both name the base OWN
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, price_test::day_of(1992, 1, 2), &handle), 0);
    vrn::close_checked(handle);
  }
  Bytes header(512, 0);
  price_test::put_chars(header, 492, "OWN", 6);
  header[500] = 'C';
  price_test::put16(header, 501, 4000);
  price_test::write_bytes(pkg.option("DO_OWN.DAT"), header);
  include_new_data_files();
  EXPECT_EQ(new_list(8), (std::vector<std::string>{"DUP=N", "OWN=Y"}));
  EXPECT_EQ(new_list(11), (std::vector<std::string>{"DUP=", "OWN=OWN"}));
}

TEST_F(Housekeeping, RestoreAfterEscLeavesTheOldListAsItWas) {
  make_old_list({"OLD1", "OLD2"});
  make_data_file("IBM", "IBM");
  make_data_file("XYZ", "XYZ");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  const Bytes index = file_bytes(pkg.ticker("TICLIST.IDX"));
  std::string question;
  host::set_key_wait_hook([&] { question += host::screen_row(15) + host::screen_row(16); });
  host::push_char(27);  // waiting already: seen before the first file is read
  type_keys("y");
  include_new_data_files();
  host::set_key_wait_hook(nullptr);
  EXPECT_NE(question.find("Do you want to restore your Master Ticker List Files Y/N?"), std::string::npos);
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.IDX")), index);
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, FirstUseInterruptionOffersOnlyToStop) {
  make_data_file("IBM", "IBM");
  make_data_file("XYZ", "XYZ");
  std::string question, screen;
  host::set_key_wait_hook([&] {
    question += host::screen_row(15) + host::screen_row(16);
    if (screen.empty()) screen = host::screen_text();
  });
  host::push_char(27);  // waiting already: seen before the first file is read
  type_keys("y");
  include_new_data_files();
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(question.find("restore"), std::string::npos);
  EXPECT_NE(question.find("Do you want to stop processing Y/N?"), std::string::npos);
  // The function's own screen is up under the question: it was drawn
  // before the first data file was read, not after the run.
  EXPECT_NE(screen.find(" Include New Data Files "), std::string::npos) << screen;
  EXPECT_TRUE(new_list().empty());  // stopped before the first file
}

TEST_F(Housekeeping, IndexThatCannotBeMovedAsideLeavesTheOldListInPlace) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  host::fail_nth(host::FaultKind::rename, 2);  // the index
  type_keys("<Esc>");                          // the file error box
  include_new_data_files();
  host::clear_faults();
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_TRUE(kept_files_gone());
  EXPECT_EQ(new_list(), (std::vector<std::string>{"OLD1"}));
}

TEST_F(Housekeeping, NewListThatCannotBeOpenedPutsTheOldOneBack) {
  make_old_list({"OLD1"});
  make_data_file("IBM", "IBM");
  const Bytes data = file_bytes(pkg.ticker("TICLIST.DAT"));
  host::fail_from_nth(host::FaultKind::create, 1);
  type_keys("<Esc><Esc>");
  include_new_data_files();
  host::clear_faults();
  EXPECT_EQ(file_bytes(pkg.ticker("TICLIST.DAT")), data);
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, DamagedDataFileHeaderNamesNoPath) {
  make_data_file("EVIL", "EVIL");
  // The header's symbol is overwritten with a path.
  Bytes file = file_bytes(pkg.ticker("EVIL.DTA"));
  std::memcpy(file.data(), "../X\0\0\0\0", 8);
  price_test::write_bytes(pkg.ticker("EVIL.DTA"), file);
  include_new_data_files();
  EXPECT_TRUE(pkg.exists(pkg.ticker("EVIL.DTA")));
  EXPECT_FALSE(pkg.exists(pkg.dir + "/X.DTA"));
  EXPECT_EQ(new_list(), (std::vector<std::string>{"EVIL"}));
}

// A header symbol of bytes no ticker symbol is typed with (control and
// high characters, wildcards, lower case) does not rename the data file:
// the file keeps its name and is listed under it.
TEST_F(Housekeeping, DamagedHeaderSymbolRenamesNothing) {
  const char* damaged[] = {"\x10\xBF\xD0\x9F", "A*B?", "ab", "A B"};
  for (const char* header : damaged) {
    SCOPED_TRACE(header);
    make_data_file("JUNK", "JUNK");
    Bytes file = file_bytes(pkg.ticker("JUNK.DTA"));
    std::memset(file.data(), 0, 8);
    std::memcpy(file.data(), header, std::strlen(header));
    price_test::write_bytes(pkg.ticker("JUNK.DTA"), file);
    include_new_data_files();
    EXPECT_TRUE(pkg.exists(pkg.ticker("JUNK.DTA")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pkg.dir + "/T"),
                            std::filesystem::directory_iterator{}),
              3);  // JUNK.DTA and the list pair
    EXPECT_EQ(new_list(), (std::vector<std::string>{"JUNK"}));
  }
}

// The header is only read: a read-only data file is listed like any other
// and the run goes on to the end.
TEST_F(Housekeeping, ReadOnlyDataFileIsListedAndTheRunReadsEveryFile) {
  make_old_list({"OLD1"});
  for (const char* s : {"AAA", "BBB", "CCC"}) make_data_file(s, s);
  ASSERT_EQ(::chmod(pkg.ticker("BBB.DTA").c_str(), 0444), 0);
  std::map<std::string, Bytes> data = ticker_files();
  data.erase("TICLIST.DAT");
  data.erase("TICLIST.IDX");
  const uint32_t boxes = vrn::file_errors_shown();
  include_new_data_files();
  EXPECT_EQ(vrn::file_errors_shown(), boxes);
  EXPECT_EQ(new_list(), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
  EXPECT_TRUE(kept_files_gone());
  std::map<std::string, Bytes> after = ticker_files();
  after.erase("TICLIST.DAT");
  after.erase("TICLIST.IDX");
  EXPECT_EQ(after, data);
  expect_list_sound();
}

// A file error that stops the run (a full disk from any write on, a data
// file that cannot be opened) never deletes the old list unasked: the
// restore question puts it back byte for byte.  When the new list's own
// first writes fail it is not a list at all, and the old one goes back
// without a question.
TEST_F(Housekeeping, FileErrorThatStopsTheRunOffersToRestoreTheOldList) {
  auto prepare = [&] {
    remove_ticker_files();
    make_old_list({"OLD1", "OLD2"});
    for (const char* s : {"AAA", "BBB", "CCC"}) make_data_file(s, s);
  };
  prepare();
  host::clear_faults();
  include_new_data_files();
  const uint32_t writes = host::operations_seen(host::FaultKind::write);
  const uint32_t opens = host::operations_seen(host::FaultKind::open);
  ASSERT_GT(writes, 3u);
  struct Fault {
    host::FaultKind kind;
    uint32_t n;
    bool from_on;
  };
  std::vector<Fault> faults;
  for (uint32_t n = 1; n <= writes; ++n) faults.push_back({host::FaultKind::write_disk_full, n, true});
  for (uint32_t n = 1; n <= opens; ++n) faults.push_back({host::FaultKind::open, n, false});
  int asked_count = 0;
  for (const Fault& f : faults) {
    SCOPED_TRACE(::testing::Message() << (f.kind == host::FaultKind::open ? "open " : "disk full from write ") << f.n);
    prepare();
    const std::map<std::string, Bytes> before = ticker_files();
    answer({{kRestoreAfterFailure, 'y'}});
    if (f.from_on) host::fail_from_nth(f.kind, f.n);
    else host::fail_nth(f.kind, f.n);
    include_new_data_files();
    host::clear_faults();
    host::set_key_wait_hook(nullptr);
    asked_count += static_cast<int>(asked.size());
    if (!asked.empty()) {
      EXPECT_EQ(notice.find("A file error stopped the run"), 0u) << notice;
      EXPECT_NE(notice.find("Your old Master Ticker List was put back as it was."), std::string::npos) << notice;
    }
    // Either the run read every file (a fault that struck nothing the run
    // needed) and built the whole list, or the old list is back.
    const std::map<std::string, Bytes> after = ticker_files();
    if (asked.empty() && after != before) {
      EXPECT_EQ(new_list(), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
    } else {
      EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(kept_files_gone());
    expect_list_sound();
  }
  EXPECT_GT(asked_count, 0);
}

TEST_F(Housekeeping, KeepingThePartialListAfterAFileErrorDeletesTheOldOne) {
  // The first failing open that stops the run after a record was stored.
  bool asked_once = false;
  for (uint32_t n = 1; n <= 40 && !asked_once; ++n) {
    remove_ticker_files();
    make_old_list({"OLD1"});
    for (const char* s : {"AAA", "BBB", "CCC"}) make_data_file(s, s);
    answer({{kRestoreAfterFailure, 'n'}});
    host::fail_nth(host::FaultKind::open, n);
    include_new_data_files();
    host::clear_faults();
    host::set_key_wait_hook(nullptr);
    asked_once = !asked.empty() && !new_list().empty();
  }
  ASSERT_TRUE(asked_once);
  for (const char* s : {"AAA", "BBB", "CCC"}) {
    price_test::TickerBuffers t(s, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, "N");
    const vrn::DayNumber first = price_test::day_of(1992, 1, 2);
    Bytes want = price_test::expected_ticker_header(t, first, first, first);
    want.resize(5 * 512, 0);  // a new file: the header and four zero blocks
    EXPECT_EQ(file_bytes(pkg.ticker(std::string(s) + ".DTA")), want) << s;
  }
  const std::vector<std::string> partial = new_list();
  EXPECT_GE(partial.size(), 1u);
  EXPECT_LT(partial.size(), 3u);
  EXPECT_EQ(std::count(partial.begin(), partial.end(), "OLD1"), 0);
  EXPECT_TRUE(kept_files_gone());
  expect_list_sound();
}

// The options flag of a rebuilt record is Y or N: a lower-case y says yes
// (the option base still has to pass its check), an empty or other flag
// says no.
TEST_F(Housekeeping, HeaderOptionsFlagIsStoredAsYOrN) {
  struct Case {
    const char* symbol;
    const char* flag;
    const char* base;
    const char* stored_flag;
    const char* stored_base;
  } cases[] = {{"EMPTY", "", "", "N", ""},
               {"LOWY", "y", "LOW", "Y", "LOW"},
               {"LOWYNB", "y", "", "N", ""},
               {"LOWN", "n", "", "N", ""},
               {"CAPY", "Y", "CAP", "Y", "CAP"}};
  for (const Case& c : cases) {
    price_test::TickerBuffers t(c.symbol, 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
    t.set(8, c.flag);
    t.set(11, c.base);
    int16_t handle = 0;
    ASSERT_EQ(vrn::create_ticker_file(1, t.buffers, price_test::day_of(1992, 1, 2), &handle), 0);
    vrn::close_checked(handle);
    if (c.base[0] != '\0') {
      Bytes header(512, 0);
      price_test::put_chars(header, 492, c.symbol, 6);
      header[500] = 'C';
      price_test::put16(header, 501, 4000);
      price_test::write_bytes(pkg.option(std::string("DO_") + c.base + ".DAT"), header);
    }
  }
  const std::map<std::string, Bytes> before = ticker_files();
  include_new_data_files();
  std::map<std::string, Bytes> after = ticker_files();
  after.erase("TICLIST.DAT");
  after.erase("TICLIST.IDX");
  EXPECT_EQ(after, before);  // the data files are only read
  std::vector<std::string> want_flags, want_bases;
  for (const Case& c : cases) {
    want_flags.push_back(std::string(c.symbol) + "=" + c.stored_flag);
    want_bases.push_back(std::string(c.symbol) + "=" + c.stored_base);
  }
  std::sort(want_flags.begin(), want_flags.end());
  std::sort(want_bases.begin(), want_bases.end());
  EXPECT_EQ(new_list(8), want_flags);
  EXPECT_EQ(new_list(11), want_bases);
  expect_list_sound();
}

// XXQORXX files left by a run that did not end: a whole pair is restored
// (the list in use gives way) or deleted as the user answers; one file
// alone can only be deleted; Enter leaves everything as it was.
TEST_F(Housekeeping, LeftoverKeptAsideListIsRestoredDeletedOrLeftAsAnswered) {
  struct Case {
    const char* name;
    bool with_index;
    const char* keys;
    int16_t result;
    bool old_list_back;  // TICLIST holds the kept-aside bytes afterwards
  } cases[] = {
      {"whole pair, restore", true, "y", kLeftoverRestored, true},
      {"whole pair, delete", true, "ny", kLeftoverDeleted, false},
      {"whole pair, Enter twice", true, "<Enter><Enter>", kLeftoverKept, false},
      {"data file alone, Enter", false, "<Enter>", kLeftoverKept, false},
      {"data file alone, delete", false, "y", kLeftoverDeleted, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_ticker_files();
    make_old_list({"OLD1", "OLD2"});
    std::filesystem::rename(pkg.ticker("TICLIST.DAT"), pkg.ticker("XXQORXX.DAT"));
    if (c.with_index) std::filesystem::rename(pkg.ticker("TICLIST.IDX"), pkg.ticker("XXQORXX.IDX"));
    else std::filesystem::remove(pkg.ticker("TICLIST.IDX"));
    make_old_list({"PART"});  // what the run that did not end had built
    const std::map<std::string, Bytes> before = ticker_files();
    std::string box;
    host::set_key_wait_hook([&] { box += host::screen_text(); });
    type_keys(c.keys);
    EXPECT_EQ(settle_leftover_list(), c.result);
    host::set_key_wait_hook(nullptr);
    EXPECT_EQ(host::keys_left(), 0u);
    EXPECT_NE(box.find(c.with_index ? "kept aside as XXQORXX.DAT and XXQORXX.IDX"
                                    : "XXQORXX.DAT without its XXQORXX.IDX"),
              std::string::npos);
    std::map<std::string, Bytes> want = before;
    if (c.old_list_back) {
      want["TICLIST.DAT"] = before.at("XXQORXX.DAT");
      want["TICLIST.IDX"] = before.at("XXQORXX.IDX");
    }
    if (c.result != kLeftoverKept) {
      want.erase("XXQORXX.DAT");
      want.erase("XXQORXX.IDX");
    }
    EXPECT_EQ(ticker_files(), want);
    expect_list_sound();
  }
  EXPECT_EQ(settle_leftover_list(), kLeftoverNone);  // nothing left: no question
}

// At the start of Include New Data Files: a restored list ends the run
// with the old list as it was; a deleted leftover lets the run build the
// list; a leftover that stays ends the run without a rename error.
// A program that died in the Master Ticker List leaves TICLIST.JNL beside
// the list with the changes it made since its last checkpoint.  They
// belong to the old list: the run must not play them onto the new one.
TEST_F(Housekeeping, JournalLeftByTheOldListIsNotPlayedOntoTheNewOne) {
  make_data_file("IBM", "IBM");
  make_data_file("PRN", "PRN");
  testing::open_list(list_base(), map);
  for (const char* s : {"OLD1", "OLD2", "OLD3"}) {
    b.clear();
    b.set(1, s);
    b.set(2, "Old list entry");
    testing::store_record(map, s);
  }
  const std::string journal = list_base() + ".JNL";
  ASSERT_TRUE(pkg.exists(journal));
  const Bytes left = file_bytes(journal);
  testing::close_list(map);
  {
    std::FILE* f = std::fopen(journal.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(left.data(), 1, left.size(), f);
    std::fclose(f);
  }
  host::set_clock_step(0);
  include_new_data_files();
  host::set_clock_step(1);
  expect_list_sound();
  EXPECT_EQ(new_list(), (std::vector<std::string>{"IBM", "PRN"}));
  EXPECT_TRUE(kept_files_gone());
}

TEST_F(Housekeeping, IncludeSettlesALeftoverListBeforeItRuns) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, char>> answers;
    bool built;
  } cases[] = {
      {"restore", {{kRestoreLeftover, 'y'}}, false},
      {"delete", {{kRestoreLeftover, 'n'}, {kDeleteLeftover, 'y'}}, true},
      {"keep", {{kRestoreLeftover, 'n'}, {kDeleteLeftover, 'n'}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_ticker_files();
    make_old_list({"OLD1"});
    std::filesystem::rename(pkg.ticker("TICLIST.DAT"), pkg.ticker("XXQORXX.DAT"));
    std::filesystem::rename(pkg.ticker("TICLIST.IDX"), pkg.ticker("XXQORXX.IDX"));
    make_old_list({"PART"});
    make_data_file("IBM", "IBM");
    const std::map<std::string, Bytes> before = ticker_files();
    answer(c.answers);
    const uint32_t boxes = vrn::file_errors_shown();
    include_new_data_files();
    host::set_key_wait_hook(nullptr);
    EXPECT_EQ(vrn::file_errors_shown(), boxes);
    EXPECT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(notice, c.built ? "1 ticker data file found. / 1 file read, 1 stored, 0 renamed, 0 skipped. / "
                                "The new Master Ticker List is in use."
                      : c.answers.size() == 1
                          ? "Your old Master Ticker List was restored; nothing else was done. / Start "
                            "Include New Data Files again to build the list anew."
                          : "Nothing was done: the kept-aside list is still there.");
    if (c.built) {
      EXPECT_EQ(new_list(), (std::vector<std::string>{"IBM"}));
      EXPECT_TRUE(kept_files_gone());
    } else if (c.answers.size() == 1) {  // restored
      std::map<std::string, Bytes> want = before;
      want["TICLIST.DAT"] = before.at("XXQORXX.DAT");
      want["TICLIST.IDX"] = before.at("XXQORXX.IDX");
      want.erase("XXQORXX.DAT");
      want.erase("XXQORXX.IDX");
      EXPECT_EQ(ticker_files(), want);
    } else {
      EXPECT_EQ(ticker_files(), before);
    }
    expect_list_sound();
  }
}

// Reduce with a rebuild's temporary file in the way: the box names the
// ticker whose data it holds; removed on yes, after which the reduce is
// done as it is without the leftover; kept on no, the file not reduced.
TEST_F(Housekeeping, ReduceWithALeftoverTemporaryFileAsksToRemoveIt) {
  make_old_list({"IBM"});
  make_data_file("IBM", "IBM");
  make_data_file("OLDCO", "OLDCO");
  const Bytes ibm = file_bytes(pkg.ticker("IBM.DTA"));
  const Bytes leftover = file_bytes(pkg.ticker("OLDCO.DTA"));
  std::filesystem::rename(pkg.ticker("OLDCO.DTA"), pkg.ticker("QORTEMP.DTA"));
  price_test::TickerBuffers t("IBM", 'S', 'D', 'D', price_test::day_of(1992, 1, 2));
  const vrn::DayNumber later = price_test::day_of(1992, 3, 2);

  // The reduce without a leftover gives the bytes to expect.
  std::filesystem::rename(pkg.ticker("QORTEMP.DTA"), pkg.ticker("ASIDE"));
  type_keys("Y");
  ASSERT_EQ(confirm_reduce(later, t.buffers), 1);
  const Bytes reduced = file_bytes(pkg.ticker("IBM.DTA"));
  ASSERT_NE(reduced, ibm);
  price_test::write_bytes(pkg.ticker("IBM.DTA"), ibm);
  std::filesystem::rename(pkg.ticker("ASIDE"), pkg.ticker("QORTEMP.DTA"));

  struct Case {
    char removal;
    bool reduced;
  } cases[] = {{'n', false}, {'y', true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removal);
    std::string box;
    std::vector<std::pair<std::string, char>> answers = {{"Do you want to reduce", 'Y'},
                                                         {"Do you want to remove QORTEMP.DTA Y/N?", c.removal}};
    size_t next = 0;
    host::set_key_wait_hook([&] {
      box += host::screen_text();
      if (next < answers.size() && host::screen_text().find(answers[next].first) != std::string::npos)
        host::push_char(static_cast<uint8_t>(answers[next++].second));
    });
    const std::string before_screen = host::screen_text();
    EXPECT_EQ(confirm_reduce(later, t.buffers), 1);
    host::set_key_wait_hook(nullptr);
    EXPECT_EQ(next, answers.size());
    EXPECT_NE(box.find("QORTEMP.DTA holds the data of OLDCO."), std::string::npos);
    EXPECT_NE(box.find("OLDCO has no data file of its own"), std::string::npos);
    EXPECT_EQ(host::screen_text(), before_screen);
    EXPECT_EQ(file_bytes(pkg.ticker("IBM.DTA")), c.reduced ? reduced : ibm);
    EXPECT_EQ(pkg.exists(pkg.ticker("QORTEMP.DTA")), !c.reduced);
    if (!c.reduced) {
      EXPECT_EQ(file_bytes(pkg.ticker("QORTEMP.DTA")), leftover);
    }
  }
  expect_list_sound();
}

}  // namespace
}  // namespace vrnmod1
