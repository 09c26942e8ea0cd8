// Directory searches and case-insensitive opens on the host's file system,
// run by hand:
//   build/bench/find_bench [COUNT...]
// For each COUNT (1,000, 10,000 and 100,000 by default) it fills a fresh
// temporary directory with COUNT empty NAME.DTA files and times one
// find-first / find-next walk of "*.DTA" over them, against the floor of one
// listing of the same directory (opendir/readdir) in the same run.  Then it
// times opening 3,000 lower-case-named files by their upper-case names,
// against opening them by their exact names.  Prints the times and ratios.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string file_symbol(size_t i, bool lower) {
  char name[16];
  std::snprintf(name, sizeof name, lower ? "t%06zu.dta" : "T%06zu.DTA", i);
  return name;
}

void make_files(const std::string& dir, size_t count, bool lower) {
  std::filesystem::create_directories(dir);
  for (size_t i = 0; i < count; ++i) {
    const std::string path = dir + "/" + file_symbol(i, lower);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

// The floor: one listing of the directory, names only.
double readdir_ms(const std::string& dir, size_t* count) {
  const auto start = Clock::now();
  *count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (::readdir(d) != nullptr) ++*count;
    ::closedir(d);
  }
  return milliseconds_since(start);
}

void bench_search(const std::string& root, size_t count) {
  const std::string dir = root + "/search" + std::to_string(count);
  make_files(dir, count, false);
  size_t listed = 0;
  readdir_ms(dir, &listed);  // warm the directory's cache
  const double floor_ms = readdir_ms(dir, &listed);
  const auto start = Clock::now();
  size_t found = 0;
  host::FindData f;
  for (int r = host::dos_find_first(dir + "\\*.DTA", 0, &f); r == 0; r = host::dos_find_next(&f)) ++found;
  const double find_ms = milliseconds_since(start);
  std::printf("search %7zu files: find-first/next %10.2f ms (%zu found), readdir %8.3f ms, ratio %8.1f\n",
              count, find_ms, found, floor_ms, find_ms / floor_ms);
  std::filesystem::remove_all(dir);
}

double open_all_ms(const std::string& dir, size_t count, bool lower, size_t* opened) {
  const auto start = Clock::now();
  *opened = 0;
  for (size_t i = 0; i < count; ++i) {
    const host::FileResult r = host::dos_open(dir + "\\" + file_symbol(i, lower), host::OpenMode::read);
    if (r.ok()) {
      ++*opened;
      host::dos_close(static_cast<int16_t>(r.value));
    }
  }
  return milliseconds_since(start);
}

void bench_opens(const std::string& root, size_t count) {
  const std::string dir = root + "/opens";
  make_files(dir, count, true);
  size_t exact = 0, folded = 0;
  open_all_ms(dir, count, true, &exact);  // warm
  const double exact_ms = open_all_ms(dir, count, true, &exact);
  const double folded_ms = open_all_ms(dir, count, false, &folded);
  std::printf("open %zu lower-case files: by upper-case name %10.2f ms (%zu opened), exact %8.2f ms (%zu), ratio %6.1f\n",
              count, folded_ms, folded, exact_ms, exact, folded_ms / exact_ms);
  std::filesystem::remove_all(dir);
}

// The first look for a name that is missing in every case: the name map of
// the directory is built from one listing (each round after another
// process's change of the directory, made here by a create and remove
// underneath the DOS services), against the floor of the listing itself.
void bench_first_miss(const std::string& root, size_t count) {
  const std::string dir = root + "/miss" + std::to_string(count);
  make_files(dir, count, false);
  size_t listed = 0;
  readdir_ms(dir, &listed);
  double floor_ms = 1e9, miss_ms = 1e9;
  for (int round = 0; round < 5; ++round) {
    floor_ms = std::min(floor_ms, readdir_ms(dir, &listed));
    const std::string outside = dir + "/outside";
    const int fd = ::open(outside.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
    ::unlink(outside.c_str());
    const auto start = Clock::now();
    const bool exists = host::dos_exists(dir + "\\XXQORXX.DAT");
    miss_ms = std::min(miss_ms, milliseconds_since(start));
    if (exists) std::printf("unexpected XXQORXX.DAT\n");
  }
  std::printf("first miss in %7zu files: %8.2f ms, readdir %8.3f ms, ratio %6.2f (best of 5)\n", count,
              miss_ms, floor_ms, miss_ms / floor_ms);
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(static_cast<size_t>(std::strtoul(argv[i], nullptr, 10)));
  if (counts.empty()) counts = {1000, 10000, 100000};
  char temp[] = "/tmp/find_bench.XXXXXX";
  if (::mkdtemp(temp) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string root = temp;
  for (size_t count : counts) bench_search(root, count);
  bench_opens(root, 3000);
  bench_first_miss(root, 32767);
  std::filesystem::remove_all(root);
  return 0;
}
