// Spool file services and the host print command.
#include "host/print_spool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/change_file_system.h"
#include "host/file_system.h"

extern char** environ;

namespace host {

// The spool and the files beside it are named as they stand on the host
// (no DOS path rules), and go through the process's file system.
int read_spool(std::string* bytes, size_t limit) {
  bytes->clear();
  FileSystem& fs = file_system();
  const FileResult opened = fs.open(kSpoolFileName, OpenMode::read);
  if (!opened.ok()) return opened.error == ENOENT ? 0 : opened.error;
  const int32_t file = static_cast<int32_t>(opened.value);
  char buffer[65536];
  int error = 0;
  while (bytes->size() < limit) {
    const FileResult n = fs.read_at(file, static_cast<int64_t>(bytes->size()), buffer, sizeof buffer);
    if (!n.ok()) {
      error = n.error;
      break;
    }
    if (n.value == 0) break;
    const size_t room = limit - bytes->size();
    bytes->append(buffer, static_cast<size_t>(n.value) < room ? static_cast<size_t>(n.value) : room);
  }
  fs.close(file);
  return error;
}

int write_whole_file(const char* name, std::string_view bytes) {
  FileSystem& fs = file_system();
  const FileResult created = fs.create(name, false);
  if (!created.ok()) return created.error;
  const int32_t file = static_cast<int32_t>(created.value);
  int error = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 0x40000000));
    const FileResult n = fs.write_at(file, static_cast<int64_t>(done), bytes.data() + done, chunk);
    if (!n.ok()) {
      error = n.error;
      break;
    }
    if (n.value == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n.value);
  }
  const FileResult closed = fs.close(file);
  if (!closed.ok() && error == 0) error = closed.error;
  return error;
}

int clear_spool() {
  const FileResult r = file_system().remove(kSpoolFileName);
  return r.ok() || r.error == ENOENT ? 0 : r.error;
}

namespace {

constexpr size_t kSpoolBufferBytes = 4096;

struct SpoolWriter {
  int32_t file = -1;
  std::string held;
};
SpoolWriter g_spool;

bool write_held() {
  if (g_spool.held.empty()) return true;
  FileSystem& fs = file_system();
  const FileResult end = fs.size(g_spool.file);
  bool ok = end.ok();
  size_t done = 0;
  while (ok && done < g_spool.held.size()) {
    const FileResult n = fs.write_at(g_spool.file, end.value + static_cast<int64_t>(done),
                                     g_spool.held.data() + done,
                                     static_cast<uint32_t>(g_spool.held.size() - done));
    ok = n.ok() && n.value > 0;
    if (ok) done += static_cast<size_t>(n.value);
  }
  g_spool.held.clear();
  return ok;
}

bool open_spool() {
  FileSystem& fs = file_system();
  FileInfo info;
  const FileResult looked = fs.stat(kSpoolFileName, &info);
  if (!looked.ok()) return false;
  const FileResult opened =
      info.exists ? fs.open(kSpoolFileName, OpenMode::write) : fs.create(kSpoolFileName, false);
  if (!opened.ok()) return false;
  g_spool.file = static_cast<int32_t>(opened.value);
  return true;
}

}  // namespace

bool spool_writable() {
  if (g_spool.file >= 0) return true;
  FileSystem& fs = file_system();
  FileInfo info;
  if (fs.stat(kSpoolFileName, &info).ok() && info.exists) {
    if (!info.is_regular || info.read_only) return false;
    const FileResult opened = fs.open(kSpoolFileName, OpenMode::write);
    if (opened.ok()) fs.close(static_cast<int32_t>(opened.value));
    return opened.ok();
  }
  return ::access(".", W_OK) == 0;
}

bool spool_append(uint8_t byte) {
  if (g_spool.file < 0 && (!spool_writable() || !open_spool())) return false;
  g_spool.held.push_back(static_cast<char>(byte));
  if (g_spool.held.size() < kSpoolBufferBytes || write_held()) return true;
  spool_close();
  return false;
}

void spool_flush() {
  if (g_spool.file >= 0) write_held();
}

void spool_close() {
  if (g_spool.file < 0) return;
  write_held();
  file_system().close(g_spool.file);
  g_spool.file = -1;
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
  // Nothing else of this program's open files goes to the print command:
  // in particular not the package lock, which must end with the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The print command reads the file itself: every landed byte held in
  // the change layer goes to the files first.
  if (ChangeFileSystem* change = selected_change_file_system()) change->write_held();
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
