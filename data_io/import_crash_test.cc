// An import cut short at every write it makes (a crash, replayed from the
// write log), then played back as the next program's start does: each
// security's files are as before the import or as after it, never a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data_io/data_io_test_support.h"
#include "host/change_file_system.h"
#include "host/fault_file_system.h"
#include "host/memory_file_system.h"
#include "vrnlib/frame/package_recovery.h"

namespace vrn::data_io {
namespace {

namespace fs = std::filesystem;

host::FileImage image_of_directory(const std::string& dir) {
  host::FileImage image;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    image[fs::relative(e.path(), dir).string()] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  return image;
}

bool same_files(const host::FileImage& a, const host::FileImage& b, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const auto x = a.find(n), y = b.find(n);
    if ((x == a.end()) != (y == b.end())) return false;
    if (x != a.end() && x->second != y->second) return false;
  }
  return true;
}

TEST_F(DataIoTest, ImportCutShortAtAnyWriteLeavesEachSecurityBeforeOrAfter) {
  make_package("pkg", true);
  const std::string csv = home_ + "/crash.csv";
  write_text(csv,
             "Symbol,Date,Open,High,Low,Close,Volume\n"
             "ACME,2026-12-17,50,51,49,50.5,10\n"
             "ACME,2026-12-18,50,51,49,50.25,10\n"
             "NEWCO,2026-12-17,5,6,4,5.5,10\n"
             "NEWCO,2026-12-18,5,6,4,5.75,10\n");
  const host::FileImage before = image_of_directory(".");
  ImportOptions options;
  options.what = "prices";
  options.files = {csv};

  host::MemoryFileSystem memory;
  memory.load(before);
  host::FaultFileSystem fault(&memory);
  host::ChangeFileSystem change(&fault);
  host::set_file_system(&change);
  fault.log_writes(true);
  ImportReport report;
  std::string message;
  ASSERT_TRUE(import_csv(options, &report, &message)) << message;
  host::set_file_system(nullptr);
  ASSERT_EQ(report.written, 4) << import_report_text(report, false);
  const host::FileImage after = memory.image();
  const std::vector<host::WriteRecord> log = fault.write_log();
  ASSERT_GT(log.size(), 4u);

  const std::vector<std::vector<std::string>> securities = {
      {"TICKERS/ACME.DTA"}, {"TICKERS/NEWCO.DTA", "TICKERS/TICLIST.DAT", "TICKERS/TICLIST.IDX"}};
  ASSERT_FALSE(same_files(before, after, securities[0]));
  ASSERT_FALSE(same_files(before, after, securities[1]));
  int mixed = 0;
  int landed[2] = {0, 0}, undone[2] = {0, 0};
  for (const bool synced_only : {false, true}) {
    for (size_t cut = 0; cut <= log.size(); ++cut) {
      host::MemoryFileSystem restarted;
      restarted.load(host::replay_writes(before, log, cut, synced_only));
      host::ChangeFileSystem layer(&restarted);
      host::set_file_system(&layer);
      const host::RecoveryReport recovery = recover_package_journal();
      // A pair's own journal is played back when the pair is next opened.
      for (const auto& [name, bytes] : restarted.image())
        if (name.ends_with(".JNL")) {
          EXPECT_TRUE(layer.recover_change(name, nullptr).ok()) << name;
        }
      host::set_file_system(nullptr);
      EXPECT_NE(recovery.outcome, host::RecoveryReport::Outcome::refused) << cut;
      EXPECT_NE(recovery.outcome, host::RecoveryReport::Outcome::failed) << cut;
      const host::FileImage now = restarted.image();
      for (size_t g = 0; g < securities.size(); ++g) {
        const auto& files = securities[g];
        landed[g] += same_files(now, after, files);
        undone[g] += same_files(now, before, files);
        if (!same_files(now, before, files) && !same_files(now, after, files)) {
          ++mixed;
          ADD_FAILURE() << files[0] << " is neither as before nor as after, cut at write " << cut
                        << (synced_only ? " (synced only)" : "");
        }
      }
      for (const auto& [name, bytes] : now) EXPECT_FALSE(name.ends_with(".JNL")) << name << " left at cut " << cut;
    }
  }
  EXPECT_EQ(mixed, 0);
  // Both ends were reached for each security: the cuts fell inside its change.
  for (int g = 0; g < 2; ++g) {
    EXPECT_GT(landed[g], 0) << g;
    EXPECT_GT(undone[g], 0) << g;
  }
}

}  // namespace
}  // namespace vrn::data_io
