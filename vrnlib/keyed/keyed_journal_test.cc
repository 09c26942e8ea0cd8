// The keyed commands and the pair's journal: a journal left by a program
// that died is played back at "O" and said on the message line, a damaged
// one refuses the open and changes nothing, commands join a change their
// caller opened, reads write nothing and a close leaves no journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/fault_file_system.h"
#include "host/memory_file_system.h"
#include "tests/support/keyed_test_support.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/screen/file_error_box.h"
#include "vrnlib/screen/file_note_line.h"
#include "vrnlib/screen/video.h"

namespace {

using namespace keyed_test;

constexpr const char* kBase = "J\\PAIR";
const std::string kIndex = "J/PAIR.IDX", kData = "J/PAIR.DAT", kJournal = "J/PAIR.JNL";

struct Report {
  int16_t code;
  std::string text;
};
std::vector<Report> g_boxes, g_notes;
void record_box(int16_t code, const char* title) { g_boxes.push_back({code, title}); }
void record_note(int16_t code, const char* name) { g_notes.push_back({code, name}); }

// The pair on a file system in memory under the change layer, with the
// fault layer's write log between them.
class KeyedJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    ASSERT_TRUE(memory_.make_directory("J").ok());
    host::set_file_system(&changes_);
    vrn::set_file_error_reporter(&record_box);
    vrn::set_file_note_reporter(&record_note);
    g_boxes.clear();
    g_notes.clear();
  }
  void TearDown() override {
    if (vrn::keyed_slot(0).open) pair_.close();
    host::dos_close_all();
    host::set_file_system(nullptr);
    vrn::set_file_error_reporter(&vrn::show_file_error_box);
    vrn::set_file_note_reporter(&vrn::show_file_note_line);
  }

  std::vector<std::string> keys_in_pair() {
    std::vector<std::string> keys;
    for (int16_t r = pair_.call('F'); r > 0; r = pair_.call('N')) keys.push_back(pair_.key_text());
    return keys;
  }

  // What a program that died inside the store of `key` into a pair
  // holding "A" leaves: the log, from the open on, cut just after the
  // store's first write to the pair's own files.
  host::FileImage crash_inside_store(const std::string& key) {
    EXPECT_EQ(pair_.open(kBase), 0);
    EXPECT_GT(pair_.store("A", "a"), 0);
    EXPECT_EQ(pair_.close(), 0);
    const host::FileImage start = memory_.image();
    faults_.log_writes(true);
    EXPECT_EQ(pair_.open(kBase), 0);
    size_t cut = faults_.write_log().size();
    EXPECT_GT(pair_.store(key, "b"), 0);
    const std::vector<host::WriteRecord> log = faults_.write_log();
    faults_.log_writes(false);
    EXPECT_EQ(pair_.close(), 0);
    while (cut < log.size() && !(log[cut].kind == host::WriteKind::write && log[cut].path != kJournal)) ++cut;
    EXPECT_LT(cut, log.size());
    return host::replay_writes(start, log, cut + 1, false);
  }

  // Puts the image in place of the files, as the next program finds them.
  void restart_with(const host::FileImage& image) {
    host::dos_close_all();
    for (const auto& [path, bytes] : memory_.image()) memory_.remove(path);
    memory_.load(image);
  }

  host::MemoryFileSystem memory_;
  host::FaultFileSystem faults_{&memory_};
  host::ChangeFileSystem changes_{&faults_};
  Pair pair_;
};

TEST_F(KeyedJournal, OpenPlaysBackAJournalLeftByAProgramThatDied) {
  const host::FileImage crashed = crash_inside_store("B");
  ASSERT_TRUE(crashed.count(kJournal));
  restart_with(crashed);
  ASSERT_EQ(pair_.open(kBase), 0);
  // The store is undone or done, whichever the journal can vouch for.
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, vrn::kNoteChangePutRight);
  EXPECT_EQ(g_notes[0].text, "PAIR");
  const std::vector<std::string> keys = keys_in_pair();
  EXPECT_TRUE(keys == std::vector<std::string>{"A"} || keys == (std::vector<std::string>{"A", "B"})) << keys.size();
  vrn::KeyedCheck report;
  EXPECT_TRUE(pair_.check(&report)) << report.message;
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(pair_.close(), 0);
  EXPECT_FALSE(memory_.image().count(kJournal));

  // On the screen: the note on the message line while the next key is
  // awaited, the row put back after it.
  restart_with(crashed);
  vrn::set_file_note_reporter(&vrn::show_file_note_line);
  ASSERT_EQ(pair_.open(kBase), 0);
  vrn::test_support::capture_screen_at_key_waits();
  const std::string row_before = host::screen_row(24);
  host::push_key_word(0x1C0D);
  uint16_t code = 0;
  vrn::read_key(&code);
  host::set_backend(vrn::test_support::wrapped_backend());
  ASSERT_EQ(vrn::test_support::key_wait_capture().screens.size(), 1u);
  const std::string shown = vrn::test_support::key_wait_capture().screens[0].substr(24 * 81, 80);
  EXPECT_NE(shown.find(std::string("PAIR: ") + vrn::file_note_text(vrn::kNoteChangePutRight)), std::string::npos)
      << shown;
  EXPECT_EQ(host::screen_row(24), row_before);
}

TEST_F(KeyedJournal, ADamagedJournalRefusesTheOpenAndChangesNothing) {
  host::FileImage crashed = crash_inside_store("B");
  ASSERT_GT(crashed[kJournal].size(), 32u);
  crashed[kJournal][24] ^= 0x55;  // the header's checksum
  restart_with(crashed);
  EXPECT_EQ(pair_.open(kBase), vrn::kOpenJournalDamaged);
  EXPECT_EQ(vrn::keyed_slot(0).open, 0);
  EXPECT_EQ(host::dos_open_handle_count(), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].code, vrn::kReportDamaged);
  EXPECT_EQ(g_boxes[0].text, "DAMAGED FILE - J\\PAIR.JNL");
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(memory_.image(), crashed) << "every file as it was, the journal kept";
}

TEST_F(KeyedJournal, CommandsJoinTheCallersChange) {
  ASSERT_EQ(pair_.open(kBase), 0);
  ASSERT_GT(pair_.store("A", "a"), 0);
  const host::FileImage before = memory_.image();
  for (bool keep : {false, true}) {
    ASSERT_TRUE(changes_.begin_change("J/OUTER.JNL", host::Durability::process).ok());
    EXPECT_GT(pair_.store("B", "b"), 0);
    EXPECT_EQ(pair_.call('D', "A"), 0);
    EXPECT_EQ(memory_.image(), before) << "nothing lands before the caller's commit";
    if (!keep) {
      ASSERT_TRUE(changes_.abandon_change().ok());
      EXPECT_EQ(memory_.image(), before);
      continue;
    }
    ASSERT_TRUE(changes_.commit_change().ok());
  }
  EXPECT_EQ(keys_in_pair(), std::vector<std::string>{"B"});
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(KeyedJournal, ReadsWriteNothingAndACloseLeavesNoJournal) {
  ASSERT_EQ(pair_.open(kBase), 0);
  for (const char* k : {"A", "B", "C"}) ASSERT_GT(pair_.store(k, k), 0);
  faults_.log_writes(true);
  EXPECT_GT(pair_.call('G', "B"), 0);
  EXPECT_GT(pair_.call('R', "B"), 0);
  EXPECT_GT(pair_.call('N'), 0);
  EXPECT_GT(pair_.call('P'), 0);
  EXPECT_EQ(pair_.call('Y', "BB"), 0);
  EXPECT_GT(pair_.call('F'), 0);
  EXPECT_GT(pair_.call('L'), 0);
  EXPECT_TRUE(faults_.write_log().empty());
  faults_.log_writes(false);
  EXPECT_EQ(pair_.close(), 0);
  for (const auto& [path, bytes] : memory_.image()) EXPECT_TRUE(path == kIndex || path == kData) << path;
}

}  // namespace
