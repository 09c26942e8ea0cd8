// Spool file services and the host print command.
#include "host/print_spool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

extern char** environ;

namespace host {

int read_spool(std::string* bytes, size_t limit) {
  bytes->clear();
  const int fd = ::open(kSpoolFileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  char buffer[65536];
  int error = 0;
  while (bytes->size() < limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    const size_t room = limit - bytes->size();
    bytes->append(buffer, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
  }
  ::close(fd);
  return error;
}

int write_whole_file(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int clear_spool() {
  if (::unlink(kSpoolFileName) == 0 || errno == ENOENT) return 0;
  return errno;
}

int print_file_on_host(const char* name, bool raw) {
  std::vector<char*> argv;
  char lp[] = "lp";
  char option[] = "-o";
  char raw_option[] = "raw";
  char end_of_options[] = "--";
  argv.push_back(lp);
  if (raw) {
    argv.push_back(option);
    argv.push_back(raw_option);
  }
  argv.push_back(end_of_options);
  std::string file(name);
  argv.push_back(file.data());
  argv.push_back(nullptr);

  // lp reports its request id on standard output; the terminal belongs to
  // the shell's screen, so all of it goes to /dev/null.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    // 127: the child could not run lp at all.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  }
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace host
