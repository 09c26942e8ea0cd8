// Timing notes: see timing_notes.h.
#include "host/timing_notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace host {

namespace {

constexpr int kUnknown = -2;
int g_fd = kUnknown;

int notes_fd() {
  if (g_fd != kUnknown) return g_fd;
  g_fd = -1;
  const char* text = std::getenv("VRN_TIMING_FD");
  if (text == nullptr || *text == '\0') return g_fd;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1000000) return g_fd;
  struct stat st;
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return g_fd;
  g_fd = static_cast<int>(fd);
  return g_fd;
}

// VmHWM of /proc/self/status in kilobytes; 0 when it cannot be read.
long peak_resident_kb() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* at = std::strstr(text, "VmHWM:");
  return at == nullptr ? 0 : std::strtol(at + 6, nullptr, 10);
}

constexpr const char* kEventNames[] = {"wait", "key", "exec", "exit"};

}  // namespace

void note_timing(TimingEvent event) {
  if (g_fd == -1) return;
  const int fd = notes_fd();
  if (fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const bool ending = event == TimingEvent::exec || event == TimingEvent::exit;
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%ld %s %lld %ld\n", static_cast<long>(getpid()),
                              kEventNames[static_cast<int>(event)],
                              static_cast<long long>(now.tv_sec) * 1000000000ll + now.tv_nsec,
                              ending ? peak_resident_kb() : 0L);
  if (n > 0) {
    const ssize_t ignored = ::write(fd, line, static_cast<size_t>(n));
    (void)ignored;
  }
}

}  // namespace host
