// POSIX calls behind the file system table.
#include "host/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

FileResult from_errno() { return file_error(errno); }

FileResult done(int r) { return r == 0 ? file_value(0) : from_errno(); }

// Moves count bytes (at most 2 GiB) between the buffer and the file at the
// offset, through short transfers and interruptions.  A read stops at the
// end of the file; a write that moves nothing is a full disk.
// `done_count` bytes of it may have moved already.
FileResult transfer_all(int fd, uint8_t* bytes, uint32_t count, int64_t offset, bool writing,
                        uint32_t done_count = 0) {
  if (offset < 0) return file_error(EINVAL);
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  while (done_count < count) {
    const off_t at = static_cast<off_t>(offset) + static_cast<off_t>(done_count);
    const ssize_t r = writing ? ::pwrite(fd, bytes + done_count, count - done_count, at)
                              : ::pread(fd, bytes + done_count, count - done_count, at);
    if (r < 0) {
      if (errno == EINTR) continue;
      return from_errno();
    }
    if (r == 0) {
      if (writing) return file_error(ENOSPC);
      break;
    }
    done_count += static_cast<uint32_t>(r);
  }
  return file_value(done_count);
}

// What a stat of something that resolves says, links followed.
void fill_info(const struct stat& st, FileInfo* info) {
  info->exists = true;
  info->resolves = true;
  info->is_directory = S_ISDIR(st.st_mode);
  info->is_regular = S_ISREG(st.st_mode);
  info->read_only = info->is_regular && (st.st_mode & 0222) == 0;
  info->size = info->is_regular ? static_cast<uint64_t>(st.st_size) : 0;
  info->device = static_cast<uint64_t>(st.st_dev);
  info->inode = static_cast<uint64_t>(st.st_ino);
  info->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class PosixFileSystem final : public FileSystem {
 public:
  FileResult open(const std::string& path, OpenMode mode) override {
    const int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    return fd < 0 ? from_errno() : file_value(fd);
  }

  FileResult create(const std::string& path, bool exclusive) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC), 0666);
    return fd < 0 ? from_errno() : file_value(fd);
  }

  FileResult close(int32_t file) override { return done(::close(file)); }

  FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) override {
    // A block read inside the file is one whole pread; anything else (the
    // end of the file, an interruption, an error) takes the loop.
    uint32_t done_count = 0;
    if (offset >= 0 && count > 0 && count <= 0x7FFFFFFF) {
      const ssize_t r = ::pread(file, buffer, count, static_cast<off_t>(offset));
      if (r == static_cast<ssize_t>(count) || r == 0) return file_value(r);
      if (r > 0) done_count = static_cast<uint32_t>(r);
      if (r < 0 && errno != EINTR) return from_errno();
    }
    return transfer_all(file, static_cast<uint8_t*>(buffer), count, offset, false, done_count);
  }

  // The positioning step is the range check of every file system's seek.
  FileResult positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) override {
    FileResult positioned = FileSystem::seek(file, offset);
    if (!positioned.ok()) {
      positioned.at_positioning = true;
      return positioned;
    }
    return PosixFileSystem::read_at(file, offset, buffer, count);
  }

  FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) override {
    return transfer_all(file, static_cast<uint8_t*>(const_cast<void*>(buffer)), count, offset, true);
  }

  FileResult size(int32_t file) override {
    struct stat st;
    if (::fstat(file, &st) != 0) return from_errno();
    return file_value(st.st_size);
  }

  FileResult truncate(int32_t file, uint64_t size) override {
    return done(::ftruncate(file, static_cast<off_t>(size)));
  }

  FileResult sync(int32_t file) override { return done(::fsync(file)); }
  FileResult sync_data(int32_t file) override { return done(::fdatasync(file)); }

  FileResult lock(int32_t file, LockKind kind) override {
    // flock locks belong to the open file: they end with its last
    // descriptor, and so with the process.
    const int op = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(file, op) != 0) {
      if (errno != EINTR) return from_errno();
    }
    return file_value(0);
  }

  FileResult stat_open(int32_t file, FileInfo* info) override {
    *info = FileInfo{};
    struct stat st;
    if (::fstat(file, &st) != 0) return from_errno();
    fill_info(st, info);
    return file_value(0);
  }

  FileResult keep_across_exec(int32_t file) override {
    const int flags = ::fcntl(file, F_GETFD);
    if (flags < 0) return from_errno();
    return done(::fcntl(file, F_SETFD, flags & ~FD_CLOEXEC));
  }

  FileResult stat(const std::string& path, FileInfo* info) override {
    *info = FileInfo{};
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? file_value(0) : from_errno();
    info->exists = true;
    info->is_link = S_ISLNK(st.st_mode);
    if (info->is_link && ::stat(path.c_str(), &st) != 0) return file_value(0);
    fill_info(st, info);
    return file_value(0);
  }

  FileResult rename(const std::string& from, const std::string& to) override {
    // Never onto an existing name: renameat2 with NOREPLACE would be
    // atomic, but link + unlink keeps it portable and just as safe.  A
    // directory cannot be linked; it is renamed after the check.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return file_value(0);
    }
    // ENOENT: the old name is missing (looked up first), or the new
    // name's directory is.
    if (errno == EEXIST || errno == ENOENT) return from_errno();
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return file_error(EEXIST);
    return done(::rename(from.c_str(), to.c_str()));
  }

  FileResult remove(const std::string& path) override { return done(::unlink(path.c_str())); }

  FileResult make_directory(const std::string& path) override { return done(::mkdir(path.c_str(), 0777)); }

  FileResult list_directory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(path.empty() ? "." : path.c_str());
    if (!d) return from_errno();
    while (dirent* e = ::readdir(d)) {
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      names->emplace_back(name);
    }
    ::closedir(d);
    return file_value(0);
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace host
