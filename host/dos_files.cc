// DOS-like file services: handle table, DOS path text, case-insensitive
// name resolution, the read-only attribute, wildcard search.
#include "host/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <vector>

#include "host/faults.h"
#include "host/virtual_pc.h"

namespace host {

namespace {

// DOS FILES= limit: handles 5 .. 5 + kMaxHandles - 1.
constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 60;
std::array<int, kMaxHandles> g_fds = [] {
  std::array<int, kMaxHandles> a{};
  a.fill(-1);
  return a;
}();

int dos_error_from_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return kDosErrorNotFound;
    case EBADF: return kDosErrorBadHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kDosErrorAccess;
    case EEXIST:
    case ENOTEMPTY: return kDosErrorExists;
    case EINVAL: return kDosErrorInvalid;
    case EMFILE:
    case ENFILE: return kDosErrorTooMany;
    case ENOSPC:
    case EDQUOT: return kDosErrorNoSpace;
    default: return e;
  }
}

int fail_with(int dos_error) {
  pc().error_number = dos_error;
  return -1;
}

int fail_errno() { return fail_with(dos_error_from_errno(errno)); }

int fd_of(int16_t handle) {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= kMaxHandles) return -1;
  return g_fds[i];
}

int16_t store_fd(int fd) {
  for (int i = 0; i < kMaxHandles; ++i) {
    if (g_fds[i] < 0) {
      g_fds[i] = fd;
      return static_cast<int16_t>(i + kFirstHandle);
    }
  }
  ::close(fd);
  return static_cast<int16_t>(fail_with(kDosErrorTooMany));
}

// DOS text to a host path with "/" separators, the drive letter dropped.
std::string slashed(std::string_view dos_path) {
  std::string s(dos_path);
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool exists_exactly(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or "".
std::string case_insensitive_entry(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool is_read_only(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

void split_dir(const std::string& path, std::string* dir, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

bool matches_search(const FindData& f, const std::string& name, const struct stat& st) {
  if (name == "." || name == "..") return false;
  bool is_dir = S_ISDIR(st.st_mode);
  if (is_dir && !(f.search_attributes & kAttrDirectory)) return false;
  if (!is_dir && !S_ISREG(st.st_mode)) return false;
  return dos_wildcard_match(f.pattern, name);
}

int find_from(FindData* f) {
  std::string dir = f->directory.empty() ? std::string(".") : f->directory;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return kDosErrorNotFound;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (size_t i = f->next_index; i < names.size(); ++i) {
    struct stat st;
    std::string full = f->directory + names[i];
    if (::stat(full.c_str(), &st) != 0) continue;
    if (!matches_search(*f, names[i], st)) continue;
    f->name = names[i];
    f->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    f->attribute = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if (!S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) f->attribute |= kAttrReadOnly;
    f->next_index = i + 1;
    return 0;
  }
  f->next_index = names.size();
  return 18;  // no more files
}

bool glob_match(const char* p, const char* n) {
  // Iterative glob with one backtrack point: '*' any run, '?' one character.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' ||
               (*p && std::toupper(static_cast<unsigned char>(*p)) ==
                          std::toupper(static_cast<unsigned char>(*n)))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}


// Moves count bytes (at most 2 GiB) between the buffer and the file, at
// the file pointer (offset -1) or at the offset, through short transfers
// and interruptions.  A read stops at the end of the file; a write that
// moves nothing is a full disk.
int32_t transfer_all(int fd, void* buffer, uint32_t count, int64_t offset, bool writing) {
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const off_t at = static_cast<off_t>(offset) + static_cast<off_t>(done);
    ssize_t r;
    if (writing)
      r = offset < 0 ? ::write(fd, bytes + done, count - done) : ::pwrite(fd, bytes + done, count - done, at);
    else
      r = offset < 0 ? ::read(fd, bytes + done, count - done) : ::pread(fd, bytes + done, count - done, at);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (r == 0) {
      if (writing) return fail_with(kDosErrorNoSpace);
      break;
    }
    done += static_cast<uint32_t>(r);
  }
  return static_cast<int32_t>(done);
}

}  // namespace

std::string host_path(std::string_view dos_path) {
  std::string s = slashed(dos_path);
  if (s.empty()) return s;
  // The common case: the name exists exactly as given.  Then every
  // directory on the way exists exactly too, and the walk below would give
  // back the same text, so one lstat answers it.  Doubled separators are
  // left to the walk, which drops them.
  if (s.find("//") == std::string::npos && exists_exactly(s)) return s;
  std::string out;
  size_t pos = 0;
  if (s[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= s.size()) {
    size_t next = s.find('/', pos);
    if (next == std::string::npos) next = s.size();
    std::string comp = s.substr(pos, next - pos);
    bool last = next == s.size();
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (resolving && comp != "." && comp != ".." && !exists_exactly(candidate)) {
        std::string match = case_insensitive_entry(out, comp);
        if (!match.empty())
          candidate = out + match;
        else
          resolving = false;
      }
      out = candidate;
      if (!last) out += '/';
    } else if (!last && !out.empty() && out.back() != '/') {
      out += '/';
    }
    if (last) break;
    pos = next + 1;
  }
  return out;
}

int16_t dos_open(std::string_view dos_path, OpenMode mode) {
  if (fault_fires(FaultKind::open)) return static_cast<int16_t>(fail_with(kDosErrorTooMany));
  std::string path = host_path(dos_path);
  if (path.empty()) return static_cast<int16_t>(fail_with(kDosErrorNotFound));
  int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return static_cast<int16_t>(fail_errno());
  // One fstat of the open file answers both refusals: a directory, and a
  // read-only file opened for writing (which root could otherwise write).
  // Nothing has been written through fd when it is let go again.
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    bool read_only = S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
    if (S_ISDIR(st.st_mode) || (mode != OpenMode::read && read_only)) {
      ::close(fd);
      return static_cast<int16_t>(fail_with(kDosErrorAccess));
    }
  }
  return store_fd(fd);
}

static int16_t create_with(std::string_view dos_path, int extra) {
  if (fault_fires(FaultKind::create)) return static_cast<int16_t>(fail_with(kDosErrorAccess));
  std::string path = host_path(dos_path);
  if (path.empty()) return static_cast<int16_t>(fail_with(kDosErrorNotFound));
  if (is_read_only(path)) return static_cast<int16_t>(fail_with(kDosErrorAccess));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extra, 0666);
  if (fd < 0) return static_cast<int16_t>(fail_errno());
  return store_fd(fd);
}

int16_t dos_create(std::string_view dos_path) { return create_with(dos_path, O_TRUNC); }
int16_t dos_create_new(std::string_view dos_path) { return create_with(dos_path, O_EXCL); }

int dos_close(int16_t handle) {
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  g_fds[handle - kFirstHandle] = -1;
  if (fault_fires(FaultKind::close)) {
    ::close(fd);
    return fail_with(kDosErrorBadHandle);
  }
  if (::close(fd) != 0) return fail_errno();
  return 0;
}

int dos_seek(int16_t handle, int32_t offset, SeekFrom from, uint32_t* position) {
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  if (fault_fires(FaultKind::seek)) return fail_with(kDosErrorInvalid);
  int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd, offset, whence);
  if (r < 0) return fail_errno();
  if (r > 0xFFFFFFFFll) return fail_with(kDosErrorInvalid);
  if (position) *position = static_cast<uint32_t>(r);
  return 0;
}

int32_t dos_read(int16_t handle, void* buffer, uint32_t count) {
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  if (fault_fires(FaultKind::read)) return fail_with(kDosErrorBadHandle);
  return transfer_all(fd, buffer, count, -1, false);
}

int32_t dos_write(int16_t handle, const void* buffer, uint32_t count) {
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  if (fault_fires(FaultKind::write_disk_full)) return fail_with(kDosErrorNoSpace);
  if (fault_fires(FaultKind::write)) return fail_with(kDosErrorBadHandle);
  return transfer_all(fd, const_cast<void*>(buffer), count, -1, true);
}

int32_t dos_read_at(int16_t handle, int32_t offset, void* buffer, uint32_t count,
                    bool* positioned) {
  if (positioned) *positioned = false;
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  if (fault_fires(FaultKind::seek)) return fail_with(kDosErrorInvalid);
  if (offset < 0) return fail_with(kDosErrorInvalid);
  if (positioned) *positioned = true;
  if (fault_fires(FaultKind::read)) return fail_with(kDosErrorBadHandle);
  return transfer_all(fd, buffer, count, offset, false);
}

int32_t dos_write_at(int16_t handle, int32_t offset, const void* buffer, uint32_t count,
                     bool* positioned) {
  if (positioned) *positioned = false;
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  if (fault_fires(FaultKind::seek)) return fail_with(kDosErrorInvalid);
  if (offset < 0) return fail_with(kDosErrorInvalid);
  if (positioned) *positioned = true;
  if (fault_fires(FaultKind::write_disk_full)) return fail_with(kDosErrorNoSpace);
  if (fault_fires(FaultKind::write)) return fail_with(kDosErrorBadHandle);
  return transfer_all(fd, const_cast<void*>(buffer), count, offset, true);
}

int dos_truncate(int16_t handle) {
  int fd = fd_of(handle);
  if (fd < 0) return fail_with(kDosErrorBadHandle);
  off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 || ::ftruncate(fd, here) != 0) return fail_errno();
  return 0;
}

int dos_delete(std::string_view dos_path) {
  if (fault_fires(FaultKind::remove)) return fail_with(kDosErrorAccess);
  std::string path = host_path(dos_path);
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return fail_with(kDosErrorNotFound);
  if (S_ISDIR(st.st_mode)) return fail_with(kDosErrorAccess);
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return fail_with(kDosErrorAccess);
  if (::unlink(path.c_str()) != 0) return fail_errno();
  return 0;
}

int dos_rename(std::string_view old_path, std::string_view new_path) {
  if (fault_fires(FaultKind::rename)) return fail_with(kDosErrorAccess);
  std::string from = host_path(old_path);
  std::string to = host_path(new_path);
  if (from.empty() || !exists_exactly(from)) return fail_with(kDosErrorNotFound);
  if (to.empty()) return fail_with(kDosErrorNotFound);
  // DOS refuses to rename onto an existing name; renameat2 with NOREPLACE
  // would be atomic, but link+unlink keeps it portable and just as safe.
  if (exists_exactly(to)) return fail_with(kDosErrorExists);
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return fail_with(kDosErrorExists);
  if (exists_exactly(to)) return fail_with(kDosErrorExists);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail_errno();
  return 0;
}

int dos_mkdir(std::string_view dos_path) {
  std::string path = host_path(dos_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return fail_with(kDosErrorNotFound);
  if (::mkdir(path.c_str(), 0777) != 0) return fail_errno();
  return 0;
}

bool dos_exists(std::string_view dos_path) {
  std::string path = host_path(dos_path);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool dos_is_directory(std::string_view dos_path) {
  std::string path = host_path(dos_path);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  std::string p(pattern), n(name);
  if (p == "*.*") p = "*";
  return glob_match(p.c_str(), n.c_str());
}

int dos_find_first(std::string_view dos_pattern, uint8_t attributes, FindData* found) {
  std::string path = slashed(dos_pattern);
  std::string dir, pattern;
  split_dir(path, &dir, &pattern);
  if (!dir.empty()) {
    dir = host_path(dir);
    if (!dir.empty() && dir.back() != '/') dir += '/';
  }
  *found = FindData{};
  found->directory = dir;
  found->pattern = pattern;
  found->search_attributes = attributes;
  int r = find_from(found);
  if (r == 18) r = kDosErrorNotFound;  // DOS: no match at all is "file not found"
  if (r != 0) pc().error_number = r;
  return r;
}

int dos_find_next(FindData* found) {
  int r = find_from(found);
  if (r != 0) pc().error_number = r;
  return r;
}

int dos_open_handle_count() {
  return static_cast<int>(std::count_if(g_fds.begin(), g_fds.end(), [](int fd) { return fd >= 0; }));
}

void dos_close_all() {
  for (int& fd : g_fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace host
