// Taking, handing over and refusing the package lock.
#include "vrnlib/frame/package_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cached_file_system.h"
#include "host/change_file_system.h"
#include "host/process_identity.h"
#include "host/program.h"
#include "host/shell_services.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/screen/notice_box.h"

namespace vrn {

namespace {

constexpr char kSinceMark[] = ", since ";
// A holder's line is short; anything longer in the file is not read.
constexpr uint32_t kLineMost = 160;

// The first line of the lock file, bytes outside printable ASCII shown as
// "?": the file is anyone's to write, and its text goes into a box.
std::string read_holder_line(host::FileSystem& fs, int32_t file) {
  char bytes[kLineMost] = {};
  const host::FileResult r = fs.read_at(file, 0, bytes, sizeof bytes);
  if (!r.ok()) return std::string();
  std::string line;
  for (int64_t i = 0; i < r.value; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || c == '\r' || c == '\0') break;
    line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return line;
}

// The line replaces whatever the file held.  What the text says only helps
// a refused program explain itself, so a failure to write it is no failure
// of the lock.
void write_holder_line(host::FileSystem& fs, int32_t file, const std::string& line) {
  const std::string text = line + "\n";
  if (!fs.truncate(file, 0).ok()) return;
  fs.write_at(file, 0, text.data(), static_cast<uint32_t>(text.size()));
}

void start_attempt(host::FileSystem& fs, const std::string& directory, PackageLock* lock) {
  *lock = PackageLock{};
  lock->fs = &fs;
  lock->path = lock_file_path(directory);
}

bool same_file(const host::FileInfo& a, const host::FileInfo& b) {
  return a.is_regular && b.is_regular && (a.device != 0 || a.inode != 0) && a.device == b.device &&
         a.inode == b.inode;
}

// A file number handed over in the environment: decimal digits only.
bool parse_file_number(const std::string& text, int32_t* file) {
  if (text.empty() || text.size() > 9) return false;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *file = value;
  return true;
}

}  // namespace

std::string holder_line(const LockHolder& holder) {
  char since[32];
  std::snprintf(since, sizeof since, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{holder.since.year},
                unsigned{holder.since.month}, unsigned{holder.since.day}, unsigned{holder.since.hours},
                unsigned{holder.since.minutes}, unsigned{holder.since.seconds});
  return holder.program + ", process " + std::to_string(holder.process) + ", user " + holder.user +
         " on " + holder.host + kSinceMark + since;
}

namespace {
// The only writer of the package may keep what it has read of its files
// (cached_file_system.h), and hold what its changes landed until a
// checkpoint (change_file_system.h), on the process's own file system:
// no other program reads them meanwhile.  Let go, the files get it all.
void cache_files_while_held(host::FileSystem& fs, bool held) {
  host::ChangeFileSystem& change = host::default_change_file_system();
  if (&fs != &change) return;
  if (!held) change.set_deferred_writes(false);
  host::set_file_cache_enabled(held);
  if (held) change.set_deferred_writes(true);
}
}  // namespace

std::string lock_file_path(const std::string& directory) {
  if (directory.empty()) return kLockFileName;
  return directory.back() == '/' ? directory + kLockFileName : directory + "/" + kLockFileName;
}

LockState take_package_lock(host::FileSystem& fs, const std::string& directory, host::LockKind kind,
                            const LockHolder& me, PackageLock* lock) {
  start_attempt(fs, directory, lock);
  // Opened, never created over: the holder's line must survive a refusal.
  host::FileResult opened = fs.open(lock->path, host::OpenMode::read_write);
  if (!opened.ok() && opened.error == ENOENT) {
    opened = fs.create(lock->path, true);
    if (!opened.ok() && opened.error == EEXIST) opened = fs.open(lock->path, host::OpenMode::read_write);
  }
  // A lock file that cannot be written can still be locked; it keeps its
  // text.
  bool writable = true;
  if (!opened.ok() && (opened.error == EACCES || opened.error == EROFS || opened.error == EPERM)) {
    opened = fs.open(lock->path, host::OpenMode::read);
    writable = false;
  }
  if (!opened.ok()) {
    lock->state = LockState::failed;
    lock->error = opened.error;
    return lock->state;
  }
  const int32_t file = static_cast<int32_t>(opened.value);
  const host::FileResult locked = fs.lock(file, kind);
  if (!locked.ok()) {
    if (locked.error == EWOULDBLOCK || locked.error == EAGAIN) {
      lock->state = LockState::in_use;
      lock->holder = read_holder_line(fs, file);
    } else {
      lock->state = LockState::failed;
      lock->error = locked.error;
    }
    fs.close(file);
    return lock->state;
  }
  lock->file = file;
  lock->state = LockState::held;
  lock->kind = kind;
  lock->writable = writable;
  if (writable) write_holder_line(fs, file, holder_line(me));
  if (kind == host::LockKind::exclusive) cache_files_while_held(fs, true);
  return lock->state;
}

bool adopt_package_lock(host::FileSystem& fs, const std::string& directory, int32_t file,
                        const LockHolder& me, PackageLock* lock) {
  const std::string path = lock_file_path(directory);
  host::FileInfo open_info, path_info;
  if (file < 0 || !fs.stat_open(file, &open_info).ok() || !fs.stat(path, &path_info).ok() ||
      !same_file(open_info, path_info))
    return false;
  // The number names the lock file; it holds the lock when it is the open
  // file that the program before took it with (a lock it holds already is
  // granted again).
  if (!fs.lock(file, host::LockKind::exclusive).ok()) return false;
  start_attempt(fs, directory, lock);
  lock->file = file;
  lock->state = LockState::held;
  lock->handed_over = true;
  lock->writable = true;
  // The line names the program running now; the session's start stays.
  std::string line = holder_line(me);
  const std::string before = read_holder_line(fs, file);
  const size_t old_since = before.rfind(kSinceMark);
  const size_t new_since = line.rfind(kSinceMark);
  if (old_since != std::string::npos && new_since != std::string::npos)
    line = line.substr(0, new_since) + before.substr(old_since);
  write_holder_line(fs, file, line);
  cache_files_while_held(fs, true);
  return true;
}

std::string package_directory_of(const std::string& host_file_path) {
  const size_t cut = host_file_path.find_last_of('/');
  std::string dir = host::absolute_path(cut == std::string::npos ? std::string(".")
                                        : cut == 0                ? std::string("/")
                                                                  : host_file_path.substr(0, cut));
  for (int level = 0; level < 8 && !dir.empty(); ++level) {
    host::FileInfo info;
    const std::string parameters = (dir == "/" ? std::string() : dir) + "/" + kParameterFileName;
    if (host::file_system().stat(parameters, &info).ok() && info.is_regular) return dir;
    if (dir == "/") break;
    const size_t up = dir.find_last_of('/');
    dir = up == 0 ? std::string("/") : dir.substr(0, up);
  }
  return std::string();
}

void release_package_lock(PackageLock* lock) {
  if (lock->fs != nullptr && lock->state == LockState::held && lock->kind == host::LockKind::exclusive)
    cache_files_while_held(*lock->fs, false);
  if (lock->fs != nullptr && lock->file >= 0) {
    if (lock->kind == host::LockKind::exclusive && lock->writable) lock->fs->truncate(lock->file, 0);
    lock->fs->close(lock->file);
  }
  lock->file = -1;
  if (lock->state == LockState::held) lock->state = LockState::none;
}

std::string lock_refusal_text(const PackageLock& lock) {
  if (lock.state == LockState::in_use)
    return "The package is in use by " + (lock.holder.empty() ? std::string("another program") : lock.holder) +
           ". " + kLockWayOut;
  if (lock.state == LockState::failed)
    return "The package lock " + lock.path + " cannot be taken: " + std::strerror(lock.error) + " (error " +
           std::to_string(lock.error) + ").";
  return std::string();
}

LockHolder this_process_holder(const char* program) {
  LockHolder me;
  me.program = program == nullptr ? "" : program;
  me.process = host::process_id();
  me.user = host::user_name();
  me.host = host::host_name();
  me.since = host::local_date_time();
  return me;
}

const PackageLock& hold_package_lock(const char* program) {
  static PackageLock lock;
  if (lock.state == LockState::held) return lock;
  host::FileSystem& fs = host::file_system();
  const LockHolder me = this_process_holder(program);
  int32_t handed = -1;
  if (!parse_file_number(host::environment_value(kLockHandOverVariable), &handed) ||
      !adopt_package_lock(fs, "", handed, me, &lock))
    take_package_lock(fs, "", host::LockKind::exclusive, me, &lock);
  if (lock.state != LockState::held) return lock;
  // Without a file kept across exec the next program takes the lock anew.
  const bool kept = fs.keep_across_exec(lock.file).ok();
  host::set_environment_value(kLockHandOverVariable, kept ? std::to_string(lock.file) : std::string());
  return lock;
}

void report_lock_refusal(const char* program, const PackageLock& lock) {
  std::fprintf(stderr, "%s: %s\n", program, lock_refusal_text(lock).c_str());
}

void show_lock_refusal(const char* program, const PackageLock& lock) {
  if (lock.state == LockState::in_use) {
    // The holder's line in two, its time on a line of its own, so that a
    // long host name still fits the box.
    std::string who = lock.holder.empty() ? std::string("another program") : lock.holder;
    std::string since;
    if (const size_t at = who.rfind(kSinceMark); at != std::string::npos) {
      since = who.substr(at + 2);
      who = who.substr(0, at + 1);
    }
    const char* lines[] = {"The package is in use by", who.c_str(), since.c_str(), "", kLockWayOut};
    show_notice_box(" PACKAGE IN USE ", lines, 5);
  } else {
    const std::string first = "The package lock " + lock.path + " cannot be taken:";
    const char* lines[] = {first.c_str(), std::strerror(lock.error)};
    show_notice_box(" PACKAGE LOCK ", lines, 2);
  }
  // Written with the screen handed back, so the words stay in view.
  host::write_stderr(std::string(program) + ": " + lock_refusal_text(lock) + "\n");
}

}  // namespace vrn
