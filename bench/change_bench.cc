// What a change costs: one change of three 512-byte block writes in two
// files (as a keyed store that splits a page writes), on the host's file
// system in a scratch directory, straight and through the change layer at
// both durability levels.  The straight writes with a sync of each file
// are the fair yardstick for the power level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/posix_file_system.h"

namespace {

struct Scratch {
  std::string dir;
  host::FileSystem& fs = host::posix_file_system();
  int32_t a = -1, b = -1;
  std::vector<uint8_t> block = std::vector<uint8_t>(512, 0x5A);

  Scratch() {
    dir = (std::filesystem::temp_directory_path() / ("change_bench_" + std::to_string(std::random_device{}()))).string();
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> zeros(64 * 1024, 0);
    for (const char* name : {"/A.IDX", "/B.DTA"}) {
      const host::FileResult f = fs.create(dir + name, false);
      fs.write_at(static_cast<int32_t>(f.value), 0, zeros.data(), static_cast<uint32_t>(zeros.size()));
      fs.close(static_cast<int32_t>(f.value));
    }
  }
  ~Scratch() { std::filesystem::remove_all(dir); }

  void open_files(host::FileSystem& through) {
    a = static_cast<int32_t>(through.open(dir + "/A.IDX", host::OpenMode::read_write).value);
    b = static_cast<int32_t>(through.open(dir + "/B.DTA", host::OpenMode::read_write).value);
  }
  void close_files(host::FileSystem& through) {
    through.close(a);
    through.close(b);
  }
  void three_writes(host::FileSystem& through, uint32_t round) {
    const uint32_t page = round % 64;
    block[0] = static_cast<uint8_t>(round);
    through.write_at(a, page * 512, block.data(), 512);
    through.write_at(a, ((page + 17) % 64) * 512, block.data(), 512);
    through.write_at(b, ((page + 5) % 64) * 512, block.data(), 512);
  }
};

void BM_Straight(benchmark::State& state) {
  Scratch s;
  s.open_files(s.fs);
  uint32_t round = 0;
  for (auto _ : state) s.three_writes(s.fs, round++);
  s.close_files(s.fs);
}

void BM_StraightSynced(benchmark::State& state) {
  Scratch s;
  s.open_files(s.fs);
  uint32_t round = 0;
  for (auto _ : state) {
    s.three_writes(s.fs, round++);
    s.fs.sync(s.a);
    s.fs.sync(s.b);
  }
  s.close_files(s.fs);
}

void run_changes(benchmark::State& state, host::Durability durability) {
  Scratch s;
  host::ChangeFileSystem layer(&s.fs);
  s.open_files(layer);
  const std::string journal = s.dir + "/CHANGE.JNL";
  uint32_t round = 0;
  for (auto _ : state) {
    layer.begin_change(journal, durability);
    s.three_writes(layer, round++);
    if (!layer.commit_change().ok()) state.SkipWithError("commit failed");
  }
  s.close_files(layer);
}

void BM_ChangeProcess(benchmark::State& state) { run_changes(state, host::Durability::process); }
void BM_ChangePower(benchmark::State& state) { run_changes(state, host::Durability::power); }

}  // namespace

BENCHMARK(BM_Straight);
BENCHMARK(BM_StraightSynced);
BENCHMARK(BM_ChangeProcess);
BENCHMARK(BM_ChangePower);
