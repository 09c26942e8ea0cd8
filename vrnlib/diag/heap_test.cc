// The counting heap wrappers: counters, giving memory back, the fatal end
// of a failed allocation, the guard-word heap check and the memory report.
#include "vrnlib/diag/heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/faults.h"
#include "host/headless.h"
#include "host/memory.h"
#include "vrnlib/diag/heap_buffer.h"
#include "vrnlib/diag/memory_map.h"

namespace vrn {
namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    reset_heap_diagnostics();
  }
};

// Writes what the module wrote to standard output to the real standard
// error when the death-test child exits, so that EXPECT_EXIT can match it.
void pass_stdout_on_exit() {
  std::atexit([] {
    const std::string text = host::stdout_text();
    ssize_t written = ::write(2, text.data(), text.size());
    (void)written;
  });
}

TEST_F(Heap, MinimisesOnEveryFiftiethAllocationAndForLargeRequests) {
  std::vector<void*> blocks;
  uint32_t last = host::memory_minimise_count();
  auto minimised = [&] {
    const uint32_t now = host::memory_minimise_count();
    const uint32_t delta = now - last;
    last = now;
    return delta;
  };
  for (int i = 1; i <= 49; ++i) blocks.push_back(allocate(16, 0));
  EXPECT_EQ(minimised(), 0u);
  blocks.push_back(allocate_cleared(4, 4, 0));  // the 50th
  EXPECT_EQ(minimised(), 1u);
  blocks.push_back(allocate(1025, 0));
  EXPECT_EQ(minimised(), 1u);
  blocks.push_back(allocate(1024, 0));
  EXPECT_EQ(minimised(), 0u);
  blocks.push_back(allocate_cleared(2, 513, 0));  // 1026 bytes
  EXPECT_EQ(minimised(), 1u);
  blocks.push_back(allocate_cleared(1, 1024, 0));
  EXPECT_EQ(minimised(), 0u);
  for (int i = 55; i < 100; ++i) blocks.push_back(allocate(8, 0));
  EXPECT_EQ(minimised(), 0u);
  blocks.push_back(allocate(8, 0));  // the 100th
  EXPECT_EQ(minimised(), 1u);
  EXPECT_EQ(heap_counters().allocations, 100);
  for (void* b : blocks) release_memory(b, 0);
  EXPECT_EQ(heap_counters().frees, 100);
}

TEST_F(Heap, ClearedBlocksAreZeroAndBlocksAreUsableToTheirEnd) {
  for (int round = 0; round < 3; ++round) {
    uint8_t* a = static_cast<uint8_t*>(allocate(300, 0));
    std::memset(a, 0xAB, 300);
    release_memory(a, 0);
    uint8_t* b = static_cast<uint8_t*>(allocate_cleared(30, 10, 1));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(b[i], 0) << i;
    release_memory(b, 1);
  }
  // A zero-byte request still gives a pointer that can be given back.
  void* empty = allocate(0, 1);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(release_memory(empty, 1), 0);
}

// A heap buffer is one allocation and one free whatever moves it through:
// a buffer moved from gives nothing back, one moved onto gives its own
// block back first.
TEST_F(Heap, HeapBufferTakesOneClearedBlockAndGivesItBackOnce) {
  const auto live_blocks = [] {
    int n = 0;
    for_each_live_block([](const void*, uint32_t, uint32_t, void* count) { ++*static_cast<int*>(count); },
                        &n);
    return n;
  };
  const int live = live_blocks();
  {
    HeapBuffer a(300);
    ASSERT_NE(a.bytes, nullptr);
    EXPECT_EQ(a.size, 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(a.bytes[i], 0) << i;
    a.bytes[299] = 0x5A;
    uint8_t* const block = a.bytes;

    HeapBuffer b(std::move(a));
    EXPECT_EQ(b.bytes, block);
    EXPECT_EQ(a.bytes, nullptr);
    EXPECT_EQ(a.size, 0);
    HeapBuffer c(16);
    EXPECT_EQ(heap_counters().allocations, 2);
    EXPECT_EQ(live_blocks(), live + 2);

    c = std::move(b);  // c's own 16 bytes go back here
    EXPECT_EQ(heap_counters().frees, 1);
    EXPECT_EQ(c.bytes, block);
    EXPECT_EQ(c.size, 300);
    EXPECT_EQ(c.bytes[299], 0x5A);
    c = std::move(c);
    EXPECT_EQ(c.bytes, block);
  }
  EXPECT_EQ(heap_counters().allocations, 2);
  EXPECT_EQ(heap_counters().frees, 2);
  EXPECT_EQ(live_blocks(), live);
  check_heap();  // no pointer was given back twice
}

TEST_F(Heap, CheckOfASoundHeapReturnsAndKeepsTheLargestFigures) {
  void* a = allocate(100, 0);
  void* b = allocate(200, 0);
  check_heap();
  const int32_t largest = heap_counters().largest_heap;
  EXPECT_GE(largest, 300);
  release_memory(b, 1);
  EXPECT_EQ(heap_counters().largest_heap, largest);  // the largest stays
  EXPECT_GE(heap_counters().largest_free_block, 200);
  release_memory(a, 1);
  release_memory(nullptr, 1);  // as free() does: nothing to give back
}

TEST_F(Heap, OverflowingProductEndsThroughTheFatalMemoryError) {
  EXPECT_EXIT(
      {
        pass_stdout_on_exit();
        allocate_cleared(2, 40000, 0);
      },
      ::testing::ExitedWithCode(0), "FATAL ERROR - INSUFFICIENT MEMORY AVAILABLE TO RUN PROGRAM");
}

TEST_F(Heap, HostOutOfMemoryEndsThroughTheFatalMemoryError) {
  EXPECT_EXIT(
      {
        pass_stdout_on_exit();
        host::fail_nth(host::FaultKind::allocation, 1);
        allocate(10, 0);
      },
      ::testing::ExitedWithCode(0), "after you press a key");
}

TEST_F(Heap, DamagedGuardsStopTheModule) {
  EXPECT_EXIT(
      {
        uint8_t* p = static_cast<uint8_t*>(allocate(40, 0));
        p[40] = 0;  // one byte past the end
        check_heap();
      },
      ::testing::ExitedWithCode(255), "HEAP WAS FOUND TO BE DAMAGED\n");
  EXPECT_EXIT(
      {
        uint8_t* p = static_cast<uint8_t*>(allocate(40, 0));
        p[-1] ^= 1;  // the block's own header, just before it
        void* q = allocate(8, 1);
        (void)q;
      },
      ::testing::ExitedWithCode(255), "HEAP WAS FOUND TO BE DAMAGED\n");
}

TEST_F(Heap, UnknownPointersAreReportedNeverTouched) {
  static uint8_t not_from_the_heap[64];
  EXPECT_EXIT(release_memory(not_from_the_heap + 16, 1), ::testing::ExitedWithCode(255),
              "BAD POINTER FOUND IN HEAP\n");
  EXPECT_EXIT(
      {
        void* p = allocate(10, 0);
        release_memory(p, 0);
        release_memory(p, 0);  // twice: not a live block any more
        check_heap();
      },
      ::testing::ExitedWithCode(255), "BAD POINTER FOUND IN HEAP\n");
  // Without a check the release is only counted.
  EXPECT_EQ(release_memory(not_from_the_heap, 0), 0);
  EXPECT_EQ(heap_counters().frees, 1);
}

class MemoryReport : public Heap {
 protected:
  void SetUp() override {
    Heap::SetUp();
    char pattern[] = "/tmp/vrn_heap_XXXXXX";
    directory_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    std::string command = "rm -rf " + directory_;
    (void)std::system(command.c_str());
  }
  std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str(), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  std::string directory_;
};

TEST_F(MemoryReport, CountersAndMapInTheirColumns) {
  void* a = allocate(100, 0);
  void* b = allocate_cleared(3, 10, 0);
  void* c = allocate(7, 0);
  release_memory(a, 0);
  release_memory(b, 1);
  const std::string path = directory_ + "/MEMORY.RPT";
  write_memory_report(path.c_str());
  const std::vector<std::string> lines = read_lines(path);
  ASSERT_GE(lines.size(), 13u);
  for (const std::string& l : lines) EXPECT_EQ(l.back(), '\r');  // DOS text lines
  EXPECT_EQ(lines[0], "file: " + path + "\r");
  EXPECT_EQ(lines[1], "total allocations: 3\r");
  EXPECT_EQ(lines[2], "total frees:       2\r");
  EXPECT_EQ(lines[3].rfind("max heap size:     ", 0), 0u);
  EXPECT_EQ(lines[4], "max dynamic memory available: 100 bytes\r");
  EXPECT_EQ(lines[5], "MEMORY MAP\r");
  EXPECT_EQ(lines[6], std::string(66, '=') + "\r");
  EXPECT_EQ(lines[7], " MCB\t SIZE\tPROCESS\t ENV\tPARENT\tPROG\r");
  EXPECT_EQ(lines[8], " SEG\t(BYTES)\t  ID\tBLOCK\t  ID\tNAME\r");
  EXPECT_EQ(lines[9], lines[6]);
  // The one live block (serial 3, 7 bytes), then the free memory row.
  EXPECT_EQ(lines[10].substr(0, 12), "0003\t     7\t");
  EXPECT_EQ(lines[11], "0000\t   100\t 0000\t No\t 0000\tFREE MEMORY \r");
  EXPECT_EQ(lines[12], lines[6]);
  release_memory(c, 0);
}

TEST_F(MemoryReport, NothingWhenTheFileCannotBeCreated) {
  const std::string path = directory_ + "/no/such/dir/MEMORY.RPT";
  write_memory_report(path.c_str());
  EXPECT_FALSE(std::ifstream(path).good());
  write_memory_report(nullptr);
}

TEST(MemoryMapRows, OwnersAreNamedAsDosOwnsThem) {
  const struct {
    MemoryMapRow row;
    const char* line;
  } kCases[] = {
      {{0x0253, 64, 8, 0, 0x0000, nullptr}, "0253\t    64\t 0008\t No\t 0000\tIO.SYS/MSDOS.SYS\n"},
      {{0x9F00, 4096, 0, 0, 0, nullptr}, "9F00\t  4096\t 0000\t No\t 0000\tFREE MEMORY \n"},
      {{0x0A10, 256, 0x0A20, 0x0A11, 0x0A20, nullptr},
       "0A10\t   256\t 0A20\t Yes\t 0A20\tCOMMAND.COM\n"},
      {{0x1200, 160, 0x1210, 0x1201, 0x0A20, "C:\\QOR\\VRNMOD1.EXE"},
       "1200\t   160\t 1210\t Yes\t 0A20\tC:\\QOR\\VRNMOD1.EXE\n"},
      {{0x1300, 999999, 0x1210, 0x1201, 0x0A20, ""}, "1300\t999999\t 1210\t No\t 0A20\tUNKNOWN \n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(format_memory_map_row(c.row), c.line);
}

}  // namespace
}  // namespace vrn
