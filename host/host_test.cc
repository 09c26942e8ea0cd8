// Host layer: DOS file services, fault countdowns, BIOS video clipping,
// the headless clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "host/bios.h"
#include "host/cached_file_system.h"
#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/interrupt.h"
#include "host/virtual_pc.h"

namespace host {
namespace {

class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    start_headless();
    char tmpl[] = "/tmp/vrn_host_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    old_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    dos_close_all();
    (void)::chdir(old_);
    std::free(old_);
    std::string cmd = "chmod -R u+w " + dir_ + " && rm -rf " + dir_;
    (void)std::system(cmd.c_str());
  }
  static void touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(name) << content;
  }
  std::string dir_;
  char* old_ = nullptr;
};

TEST_F(HostFiles, HandlesStartAtFiveAndErrorsHaveDosNumbers) {
  int16_t h = dos_create("NEW.DAT").handle();
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write(h, "abc", 3).count(), 3);
  EXPECT_TRUE(dos_close(h).ok());

  EXPECT_EQ(dos_open("MISSING.DAT", OpenMode::read).error, kDosErrorNotFound);

  touch("ro.dat");
  ASSERT_EQ(::chmod("ro.dat", 0444), 0);
  EXPECT_EQ(dos_open("RO.DAT", OpenMode::read_write).error, kDosErrorAccess);  // even for root
  EXPECT_EQ(dos_create("RO.DAT").error, kDosErrorAccess);
  EXPECT_EQ(dos_open("RO.DAT", OpenMode::write).error, kDosErrorAccess);
  int16_t r = dos_open("RO.DAT", OpenMode::read).handle();
  EXPECT_GE(r, 5);
  EXPECT_EQ(dos_open_handle_count(), 1);  // the refused opens hold nothing
  ASSERT_EQ(::mkdir("SUB", 0777), 0);
  for (OpenMode mode : {OpenMode::read, OpenMode::read_write}) {
    EXPECT_EQ(dos_open("SUB", mode).error, kDosErrorAccess);
  }

  EXPECT_EQ(dos_close(3).error, kDosErrorBadHandle);
}

TEST_F(HostFiles, InjectedFaultsLeaveTheirErrorNumbers) {
  int16_t h = dos_create("F.DAT").handle();
  ASSERT_GE(h, 5);
  fail_nth(FaultKind::write_disk_full, 2);
  EXPECT_EQ(dos_write(h, "a", 1).count(), 1);
  EXPECT_EQ(dos_write(h, "b", 1).error, kDosErrorNoSpace);
  EXPECT_EQ(dos_write(h, "c", 1).count(), 1);  // once only

  fail_nth(FaultKind::seek, 1);
  EXPECT_EQ(dos_seek(h, 0, SeekFrom::start).error, kDosErrorInvalid);
  fail_nth(FaultKind::read, 1);
  char buf[4];
  EXPECT_EQ(dos_read(h, buf, 1).error, kDosErrorBadHandle);

  fail_from_nth(FaultKind::open, 1);
  EXPECT_EQ(dos_open("F.DAT", OpenMode::read).handle(), -1);
  EXPECT_EQ(dos_open("F.DAT", OpenMode::read).handle(), -1);
  clear_faults();
  EXPECT_GE(dos_open("F.DAT", OpenMode::read).handle(), 5);
}

TEST_F(HostFiles, PositionedTransfersLeaveTheFilePointer) {
  int16_t h = dos_create("P.DAT").handle();
  ASSERT_GE(h, 5);
  ASSERT_EQ(dos_write(h, "0123456789", 10).count(), 10);
  ASSERT_TRUE(dos_seek(h, 2, SeekFrom::start).ok());
  EXPECT_EQ(dos_write_at(h, 12, "XY", 2).count(), 2);  // past the end: a gap
  char buf[16] = {};
  EXPECT_EQ(dos_read_at(h, 8, buf, 16).count(), 6);
  EXPECT_EQ(std::string(buf, 6), std::string("89\0\0XY", 6));
  EXPECT_EQ(dos_read_at(h, 14, buf, 4).count(), 0);  // at the end
  EXPECT_EQ(dos_seek(h, 0, SeekFrom::current).value, 2);
  EXPECT_EQ(dos_read(h, buf, 2).count(), 2);
  EXPECT_EQ(std::string(buf, 2), "23");
}

// Each failure of a positioned transfer reports as the seek and transfer
// pair would, and tells whether the positioning step went through.
TEST_F(HostFiles, PositionedTransferFailuresMatchSeekThenTransfer) {
  int16_t h = dos_create("Q.DAT").handle();
  ASSERT_GE(h, 5);
  ASSERT_EQ(dos_write(h, "abcd", 4).count(), 4);
  struct Case {
    const char* name;
    int16_t handle;
    int32_t offset;
    FaultKind fault;
    bool write;
    int error;
    bool positioned;
  };
  const Case cases[] = {
      {"bad handle read", 3, 0, FaultKind::count_, false, kDosErrorBadHandle, false},
      {"bad handle write", 77, 0, FaultKind::count_, true, kDosErrorBadHandle, false},
      {"negative offset read", h, -512, FaultKind::count_, false, kDosErrorInvalid, false},
      {"negative offset write", h, -1, FaultKind::count_, true, kDosErrorInvalid, false},
      {"seek fault read", h, 0, FaultKind::seek, false, kDosErrorInvalid, false},
      {"seek fault write", h, 0, FaultKind::seek, true, kDosErrorInvalid, false},
      {"read fault", h, 0, FaultKind::read, false, kDosErrorBadHandle, true},
      {"write fault", h, 0, FaultKind::write, true, kDosErrorBadHandle, true},
      {"disk full", h, 0, FaultKind::write_disk_full, true, kDosErrorNoSpace, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_faults();
    if (c.fault != FaultKind::count_) fail_nth(c.fault, 1);
    char buf[4] = {'z', 'z', 'z', 'z'};
    const FileResult r = c.write ? dos_write_at(c.handle, c.offset, buf, 4) : dos_read_at(c.handle, c.offset, buf, 4);
    EXPECT_EQ(r.count(), -1);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.at_positioning, !c.positioned);
  }
  // A seek fault is spent by the positioning step: a read fault set for the
  // same call stays armed for the next one.
  clear_faults();
  fail_nth(FaultKind::seek, 1);
  fail_nth(FaultKind::read, 1);
  char buf[4] = {};
  EXPECT_EQ(dos_read_at(h, 0, buf, 4).error, kDosErrorInvalid);
  EXPECT_EQ(operations_seen(FaultKind::read), 0u);
  EXPECT_EQ(dos_read_at(h, 0, buf, 4).error, kDosErrorBadHandle);
  EXPECT_EQ(dos_read_at(h, 0, buf, 4).count(), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  clear_faults();
}

// A positioned read answers alike whatever the layers under the DOS
// services are doing: nothing open in them, the file cache on, a change
// open (its own bytes read back), a landed change held in the change layer
// (not yet on the file), a fault aimed at another file.  Each read is a
// seek and a read to the fault countdowns.
TEST_F(HostFiles, PositionedReadsAlikeInEveryLayerState) {
  enum class State { plain, cached, in_change, held, aimed_elsewhere };
  const State states[] = {State::plain, State::cached, State::in_change, State::held, State::aimed_elsewhere};
  for (State state : states) {
    SCOPED_TRACE(static_cast<int>(state));
    clear_faults();
    touch("Q.DAT", "abcd");
    if (state == State::cached) set_file_cache_enabled(true);
    if (state == State::aimed_elsewhere) default_fault_file_system().fail_file("OTHER.DAT", FaultKind::read, 1);
    const int16_t h = dos_open("Q.DAT", OpenMode::read_write).handle();
    ASSERT_GE(h, 5);
    ChangeFileSystem* change = selected_change_file_system();
    ASSERT_NE(change, nullptr);
    if (state == State::held) change->set_deferred_writes(true);
    if (state == State::in_change || state == State::held) {
      ASSERT_TRUE(change->begin_change("Q.JNL", Durability::process).ok());
      // Two blocks and a new size: a change the layer journals (and holds).
      const bool written = dos_write_at(h, 0, "AB", 2).count() == 2 && dos_write_at(h, 600, "E", 1).count() == 1;
      if (!written || state == State::held) {
        if (written) {
          EXPECT_TRUE(change->commit_change().ok());
        }
        if (!written) change->abandon_change();
      }
      ASSERT_TRUE(written);
    }
    const std::string first = state == State::in_change || state == State::held ? "ABcd" : "abcd";
    // Bytes a change holds come from memory, and blocks the cache keeps
    // from the cache, not (only) from a read of the file.
    const bool reads_the_file = state == State::plain || state == State::aimed_elsewhere;
    char buf[4] = {};
    const uint32_t seeks = operations_seen(FaultKind::seek), reads = operations_seen(FaultKind::read);
    EXPECT_EQ(dos_read_at(h, 0, buf, 4).count(), 4);
    EXPECT_EQ(std::string(buf, 4), first);
    EXPECT_EQ(operations_seen(FaultKind::seek), seeks + 1);
    if (reads_the_file) {
      EXPECT_EQ(operations_seen(FaultKind::read), reads + 1);
    }
    char tail[4] = {'z', 'z', 'z', 'z'};
    const bool extended = state == State::in_change || state == State::held;
    const int32_t size = extended ? 601 : 4;
    EXPECT_EQ(dos_read_at(h, size - 2, tail, 4).count(), 2) << "cut short by the end of the file";
    EXPECT_EQ(std::string(tail, 4), extended ? std::string("\0Ezz", 4) : std::string("cdzz"));
    EXPECT_EQ(dos_read_at(h, size + 5, tail, 4).count(), 0) << "past the end";
    FileResult r = dos_read_at(h, -512, buf, 4);
    EXPECT_EQ(r.error, kDosErrorInvalid);
    EXPECT_TRUE(r.at_positioning);
    fail_nth(FaultKind::seek, 1);
    r = dos_read_at(h, 0, buf, 4);
    EXPECT_EQ(r.error, kDosErrorInvalid);
    EXPECT_TRUE(r.at_positioning);
    if (reads_the_file) {
      fail_nth(FaultKind::read, 1);
      r = dos_read_at(h, 0, buf, 4);
      EXPECT_EQ(r.error, kDosErrorBadHandle);
      EXPECT_FALSE(r.at_positioning);
    }
    EXPECT_EQ(dos_read_at(h, 0, buf, 4).count(), 4);
    EXPECT_EQ(std::string(buf, 4), first);
    if (state == State::in_change) {
      EXPECT_TRUE(change->abandon_change().ok());
    }
    EXPECT_TRUE(dos_close(h).ok());
    if (state == State::held) {
      change->set_deferred_writes(false);
      std::ifstream in("Q.DAT");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 4), "ABcd") << "written when let go";
    }
    set_file_cache_enabled(false);
    clear_faults();
  }
}

TEST_F(HostFiles, NamesResolveIgnoringCase) {
  ASSERT_EQ(::mkdir("tickers", 0777), 0);
  touch("tickers/foo.dta", "lower");
  touch("tickers/BAR.DTA", "upper");
  touch("tickers/notes.txt");
  int16_t h = dos_open("TICKERS\\FOO.DTA", OpenMode::read).handle();
  ASSERT_GE(h, 5);
  char buf[8] = {};
  EXPECT_EQ(dos_read(h, buf, 5).count(), 5);
  EXPECT_EQ(std::string(buf), "lower");

  std::set<std::string> found;
  FindData f;
  for (int rc = dos_find_first("tickers\\*.DTA", 0, &f); rc == 0; rc = dos_find_next(&f))
    found.insert(f.name);
  EXPECT_EQ(found, (std::set<std::string>{"BAR.DTA", "foo.dta"}));
  EXPECT_EQ(dos_find_first("tickers\\*.XYZ", 0, &f), kDosErrorNotFound);
}

TEST_F(HostFiles, HostPathPrefersExactNamesAndFallsBackIgnoringCase) {
  ASSERT_EQ(::mkdir("Data", 0777), 0);
  touch("Data/foo.dta");
  touch("Data/FOO.DTA");
  touch("Data/bar.dta");
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"Data\\FOO.DTA", "Data/FOO.DTA"},     // exact, though a lower-case twin exists
      {"Data\\foo.dta", "Data/foo.dta"},
      {"C:DATA\\BAR.DTA", "Data/bar.dta"},    // both components by case
      {"Data\\\\bar.dta", "Data/bar.dta"},     // a doubled separator is dropped
      {"data\\..\\Data\\bar.dta", "Data/../Data/bar.dta"},
      {"DATA\\NEW.DTA", "Data/NEW.DTA"},      // a missing name stays as typed
      {"NODIR\\x.dta", "NODIR/x.dta"},
      {"Data\\", "Data/"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
}

TEST_F(HostFiles, RenameRefusesAnExistingName) {
  touch("A.DAT", "a");
  touch("B.DAT", "b");
  EXPECT_EQ(dos_rename("A.DAT", "B.DAT").error, kDosErrorExists);
  EXPECT_TRUE(dos_rename("A.DAT", "C.DAT").ok());
  EXPECT_FALSE(dos_exists("A.DAT"));
  EXPECT_TRUE(dos_exists("C.DAT"));
}

TEST(HostWildcards, MatchLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.DTA", "foo.dta", true}, {"*.DTA", "FOO.DTAX", false}, {"*.*", "README", true},
      {"A?C.DAT", "abc.dat", true}, {"A?C.DAT", "ac.dat", false}, {"*", "x.y", true},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(HostVideo, WritesAreClippedToThePage) {
  start_headless();
  bios_set_cursor_position(0, 24, 79);
  bios_write_char_attr(0, 'X', 0x1F, 60000);  // would run far past the screen
  EXPECT_EQ(cell_char(24, 79), 'X');
  EXPECT_EQ(page_base(1)[0], ' ');  // next page untouched
  bios_scroll(false, 0, 0x20, 0, 0, 200, 200);  // clamped to the screen
  EXPECT_EQ(cell_attr(24, 79), 0x20);
}

TEST(HostInterrupt, DispatchesVideoAndDos) {
  start_headless();
  set_clock(DateTime{2026, 12, 22, 2, 23, 59, 50, 0});
  CpuRegisters r;
  r.ax = 0x2C00;
  software_interrupt(0x21, r);
  EXPECT_EQ(high_byte(r.cx), 23);
  EXPECT_EQ(high_byte(r.dx), 50);
  r = {};
  r.ax = 0x0F00;
  software_interrupt(0x10, r);
  EXPECT_EQ(low_byte(r.ax), 3);
  EXPECT_EQ(high_byte(r.ax), 80);
  r = {};
  r.ax = 0x9900;
  software_interrupt(0x21, r);
  EXPECT_TRUE(r.carry);
}

TEST(HostClock, HeadlessClockCrossesMidnight) {
  start_headless();
  set_clock(DateTime{1993, 12, 31, 5, 23, 59, 59, 99});
  DateTime a = clock_now();
  DateTime b = clock_now();
  EXPECT_EQ(a.day, 31);
  EXPECT_EQ(b.year, 1994);
  EXPECT_EQ(b.month, 1);
  EXPECT_EQ(b.day, 1);
  EXPECT_EQ(b.weekday, 6);  // 1994-01-01 was a Saturday
  EXPECT_EQ(b.hours, 0);
}

}  // namespace
}  // namespace host
