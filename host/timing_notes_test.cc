// Timing notes go only to a pipe named by VRN_TIMING_FD: one line per
// event, peak memory on exec and exit; a file number that names anything
// else (a user's file) gets nothing.  Each case runs in a child process,
// as a program decides once whether it writes notes.
#include "host/timing_notes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace host {
namespace {

// Runs the events in a child whose VRN_TIMING_FD is `fd`; its exit status.
int note_in_child(int fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("VRN_TIMING_FD", std::to_string(fd).c_str(), 1);
    note_timing(TimingEvent::wait);
    note_timing(TimingEvent::key);
    note_timing(TimingEvent::exit);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(TimingNotes, PipeGetsOneLinePerEventWithPeakMemoryAtTheEnd) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(note_in_child(pipe_fds[1]), 0);
  close(pipe_fds[1]);
  const std::string text = read_all(pipe_fds[0]);
  close(pipe_fds[0]);
  long pid = 0, kb[3] = {};
  long long ns[3] = {};
  char events[3][8] = {};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.substr(at, end - at).c_str(), "%ld %7s %lld %ld", &pid, events[i], &ns[i], &kb[i]), 4)
        << text;
    at = end + 1;
  }
  EXPECT_EQ(at, text.size()) << text;
  EXPECT_STREQ(events[0], "wait");
  EXPECT_STREQ(events[1], "key");
  EXPECT_STREQ(events[2], "exit");
  EXPECT_LE(ns[0], ns[1]);
  EXPECT_LE(ns[1], ns[2]);
  EXPECT_EQ(kb[0], 0);
  EXPECT_GT(kb[2], 0);
}

TEST(TimingNotes, FileThatIsNoPipeGetsNothing) {
  char name[] = "/tmp/vrn_timing_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  EXPECT_EQ(note_in_child(fd), 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
  close(fd);
}

}  // namespace
}  // namespace host
