// Recovery at program start: a journal left by a program that died part
// way through a change is played back and said on the first screen's
// message line; a damaged one stops the program with a box and changes
// nothing.
#include "vrnlib/frame/package_recovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/headless.h"
#include "host/memory_file_system.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

const host::FileImage kBefore = {{"QORPARMS.IDX", std::vector<uint8_t>(512, 0)},
                                 {"A.DAT", std::vector<uint8_t>(512, 'a')},
                                 {"B.DAT", std::vector<uint8_t>(512, 'b')}};

host::FileImage after_the_change() {
  host::FileImage after = kBefore;
  for (const char* name : {"A.DAT", "B.DAT"}) std::memcpy(after.at(name).data(), "changed", 7);
  return after;
}
const host::FileImage kAfter = after_the_change();

// The files a program left when it died after its change had written
// A.DAT but not B.DAT: the journal is there, its change complete.
host::FileImage files_of_a_change_cut_short() {
  host::MemoryFileSystem memory;
  memory.load(kBefore);
  host::FaultFileSystem fault(&memory);
  host::ChangeFileSystem change(&fault);
  host::set_file_system(&change);
  fault.log_writes(true);
  PackageChange c;
  EXPECT_TRUE(c.begin());
  for (const char* name : {"A.DAT", "B.DAT"}) {
    const int16_t handle = host::dos_open(name, host::OpenMode::read_write).handle();
    host::dos_write(handle, "changed", 7);
    host::dos_close(handle);
  }
  EXPECT_EQ(c.commit(), 0);
  host::set_file_system(nullptr);
  const std::vector<host::WriteRecord>& log = fault.write_log();
  size_t cut = 0;
  while (cut < log.size() && !(log[cut].kind == host::WriteKind::write && log[cut].path == "A.DAT")) ++cut;
  EXPECT_LT(cut, log.size());
  return host::replay_writes(kBefore, log, cut + 1, false);
}

struct Start {
  bool went_on = false;
  std::string first_message_line;  // row 24 at the first key wait after the start
  std::string screen_at_box;       // the screen at the start's own key wait, if any
  host::FileImage files;
};

Start start_on(const host::FileImage& files) {
  host::MemoryFileSystem memory;
  memory.load(files);
  host::ChangeFileSystem change(&memory);
  host::set_file_system(&change);
  host::start_headless();
  settings = Settings{};
  Start s;
  host::set_key_wait_hook([&s] {
    if (s.screen_at_box.empty()) s.screen_at_box = host::screen_text();
  });
  s.went_on = settle_package_journal();
  if (s.went_on) {
    host::set_key_wait_hook([&s] { s.first_message_line = host::screen_row(24); });
    host::push_char('x');
    uint16_t key = 0;
    read_key(&key);
  }
  host::set_key_wait_hook(nullptr);
  host::set_file_system(nullptr);
  s.files = memory.image();
  return s;
}

TEST(PackageRecovery, LeftChangeIsUndoneAndSaidOnTheFirstScreen) {
  const host::FileImage cut_short = files_of_a_change_cut_short();
  ASSERT_EQ(cut_short.count(kPackageJournalName), 1u);
  ASSERT_NE(cut_short.at("A.DAT"), kBefore.at("A.DAT"));
  const Start s = start_on(cut_short);
  EXPECT_TRUE(s.went_on);
  EXPECT_TRUE(s.files == kBefore || s.files == kAfter);
  EXPECT_EQ(s.files.count(kPackageJournalName), 0u);
  EXPECT_NE(s.first_message_line.find(kRecoveryPlayedNote), std::string::npos) << s.first_message_line;
  // Said once: a start without a journal says nothing.
  const Start again = start_on(kBefore);
  EXPECT_TRUE(again.went_on);
  EXPECT_EQ(again.first_message_line.find_first_not_of(' '), std::string::npos) << again.first_message_line;
}

TEST(PackageRecovery, DamagedJournalStopsTheProgramAndChangesNothing) {
  host::FileImage damaged = files_of_a_change_cut_short();
  std::vector<uint8_t>& journal = damaged.at(kPackageJournalName);
  ASSERT_GT(journal.size(), 60u);
  journal[20] ^= 0xFF;  // a byte under the header's checksum
  const Start s = start_on(damaged);
  EXPECT_FALSE(s.went_on);
  EXPECT_EQ(s.files, damaged);
  EXPECT_NE(s.screen_at_box.find("PACKAGE JOURNAL"), std::string::npos);
  EXPECT_NE(s.screen_at_box.find("VRNPKG.JNL"), std::string::npos);
}

}  // namespace
}  // namespace vrn
