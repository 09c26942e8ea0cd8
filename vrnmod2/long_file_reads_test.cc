// A 30-year ticker data file (1990-01-02 to 2019-12-31, every trading
// day, 'D' storage: 32 days a block) read through a file system that
// counts the reads of each block: browsing it in ticker data maintenance
// from the first days to the current date, and printing its report, each
// read every block of days once, not once per day.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "host/dos_files.h"
#include "host/file_system.h"
#include "vrnmod2/ticker_data_screen.h"
#include "vrnmod2/ticker_test_support.h"

namespace vrnmod2 {
namespace {

using testing::day_of;
using testing::type_keys;
using testing::WaitRecorder;

// Forwards to the file system it wraps and counts the reads of one file
// (the first one opened whose path ends with `name`), by block.
class BlockReadCounter final : public host::FileSystem {
 public:
  BlockReadCounter(host::FileSystem* inner, std::string name) : inner_(inner), name_(std::move(name)) {}
  host::FileResult open(const std::string& p, host::OpenMode m) override {
    host::FileResult r = inner_->open(p, m);
    if (r.ok() && p.size() >= name_.size() && p.compare(p.size() - name_.size(), name_.size(), name_) == 0)
      watched_ = r.value;
    return r;
  }
  host::FileResult create(const std::string& p, bool e) override { return inner_->create(p, e); }
  host::FileResult close(int32_t f) override {
    if (f == watched_) watched_ = -1;
    return inner_->close(f);
  }
  host::FileResult seek(int32_t f, int64_t o) override { return inner_->seek(f, o); }
  host::FileResult read_at(int32_t f, int64_t o, void* b, uint32_t c) override {
    if (f == watched_) ++reads_by_block[o / vrn::kPriceBlockSize];
    return inner_->read_at(f, o, b, c);
  }
  host::FileResult write_at(int32_t f, int64_t o, const void* b, uint32_t c) override {
    return inner_->write_at(f, o, b, c);
  }
  host::FileResult size(int32_t f) override { return inner_->size(f); }
  host::FileResult truncate(int32_t f, uint64_t s) override { return inner_->truncate(f, s); }
  host::FileResult sync(int32_t f) override { return inner_->sync(f); }
  host::FileResult lock(int32_t f, host::LockKind k) override { return inner_->lock(f, k); }
  host::FileResult stat_open(int32_t f, host::FileInfo* i) override { return inner_->stat_open(f, i); }
  host::FileResult stat(const std::string& p, host::FileInfo* i) override { return inner_->stat(p, i); }
  host::FileResult rename(const std::string& a, const std::string& b) override { return inner_->rename(a, b); }
  host::FileResult remove(const std::string& p) override { return inner_->remove(p); }
  host::FileResult make_directory(const std::string& p) override { return inner_->make_directory(p); }
  host::FileResult list_directory(const std::string& p, std::vector<std::string>* n) override {
    return inner_->list_directory(p, n);
  }

  // Reads of blocks 3 on (the days), and how many of those blocks were read.
  int day_block_reads() const {
    int n = 0;
    for (const auto& [block, count] : reads_by_block)
      if (block >= 2) n += count;
    return n;
  }
  int day_blocks_read() const {
    int n = 0;
    for (const auto& entry : reads_by_block)
      if (entry.first >= 2) ++n;
    return n;
  }
  std::map<int64_t, int> reads_by_block;

 private:
  host::FileSystem* inner_;
  std::string name_;
  int32_t watched_ = -1;
};

class LongFileReads : public ::testing::Test {
 protected:
  void SetUp() override {
    package_.set_up_settings(kLast);
    package_.make_ticker("TEST", kFirst, kLast);
    for (int d = kFirst; d <= kLast; ++d)
      if (vrn::is_trading_day(d)) ++trading_days_;
    host::FileInfo info;
    host::file_system().stat(package_.ticker("TEST.DTA"), &info);
    day_blocks_ = static_cast<int>(info.size / vrn::kPriceBlockSize) - 2;
    ASSERT_GT(trading_days_, 7500);
    ASSERT_GT(day_blocks_, 240);
    counter_ = std::make_unique<BlockReadCounter>(&host::file_system(), "TEST.DTA");
    host::set_file_system(counter_.get());
  }
  void TearDown() override {
    host::dos_close_all();
    host::set_file_system(nullptr);
  }

  const vrn::DayNumber kFirst = day_of(1990, 1, 2);
  const vrn::DayNumber kLast = day_of(2019, 12, 31);
  testing::TickerPackage package_;
  std::unique_ptr<BlockReadCounter> counter_;
  int trading_days_ = 0;
  int day_blocks_ = 0;
};

// Ctrl-End shows the first 13 days; each PgUp moves 13 days newer, up to
// the current date at the top.
TEST_F(LongFileReads, BrowsingFromTheFirstDayToTheLastReadsEachBlockOnce) {
  std::string script = "TEST<Enter><CtrlEnd>";
  const int page_ups = (trading_days_ - 13 + 12) / 13;
  for (int i = 0; i < page_ups; ++i) script += "<PgUp>";
  type_keys(script + "<Esc><Esc>");
  WaitRecorder recorder;
  ticker_data_maintenance();
  ASSERT_EQ(host::keys_left(), 0u);
  // The top row of the last view before the Esc keys is the current date.
  const auto& views = recorder.views();
  ASSERT_GE(views.size(), 3u);
  EXPECT_EQ(views[views.size() - 2].row_text(kListFirstRow).substr(2, 8), "12/31/19");
  EXPECT_EQ(counter_->day_blocks_read(), day_blocks_);
  // The opening list and the first days each start with a block of their
  // own; after that every block is read once on the way up.
  EXPECT_LE(counter_->day_block_reads(), day_blocks_ + 3);
}

TEST_F(LongFileReads, ReportOfThirtyYearsReadsEachBlockOnce) {
  type_keys("TEST<Enter><CtrlP> <Esc><Esc>");
  WaitRecorder recorder;
  ticker_data_maintenance();
  ASSERT_EQ(host::keys_left(), 0u);
  EXPECT_GT(host::printed_bytes().size(), static_cast<size_t>(trading_days_) * 60);
  EXPECT_EQ(counter_->day_blocks_read(), day_blocks_);
  EXPECT_LE(counter_->day_block_reads(), day_blocks_ + 2);
}

}  // namespace
}  // namespace vrnmod2
