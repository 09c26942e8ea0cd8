// The in-memory file system.
#include "host/memory_file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

std::string parent_of(const std::string& key) {
  const size_t slash = key.rfind('/');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

bool is_inside(const std::string& key, const std::string& directory) {
  return key.size() > directory.size() && key.compare(0, directory.size(), directory) == 0 &&
         key[directory.size()] == '/';
}

}  // namespace

namespace {

// True when the path is already in key form after an optional leading "/":
// no empty, "." or ".." components (the common case of every open).
bool plain_path(const std::string& path) {
  size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
  if (start >= path.size()) return false;
  while (start <= path.size()) {
    size_t next = path.find('/', start);
    if (next == std::string::npos) next = path.size();
    const size_t length = next - start;
    if (length == 0) return false;
    if (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))) return false;
    start = next + 1;
  }
  return true;
}

}  // namespace

std::string memory_path_key(const std::string& path) {
  if (plain_path(path)) return path[0] == '/' ? path.substr(1) : path;
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string key;
  for (const std::string& part : parts) {
    if (!key.empty()) key += '/';
    key += part;
  }
  return key;
}

void MemoryFileSystem::describe_node(const Node& node, FileInfo* info) {
  info->exists = info->resolves = info->is_regular = true;
  info->read_only = node.read_only;
  info->size = node.bytes.size();
  // A node is the file: its address tells it apart while it exists.
  info->device = 1;
  info->inode = reinterpret_cast<uintptr_t>(&node);
}

MemoryFileSystem::OpenFile* MemoryFileSystem::open_file(int32_t file) {
  if (file < 0 || static_cast<size_t>(file) >= open_.size() || !open_[file].node) return nullptr;
  return &open_[file];
}

bool MemoryFileSystem::parent_exists(const std::string& key) const {
  const std::string parent = parent_of(key);
  return parent.empty() || directories_.count(parent) != 0;
}

int32_t MemoryFileSystem::add_open(std::shared_ptr<Node> node, OpenMode mode) {
  for (size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i].node) {
      open_[i] = OpenFile{std::move(node), mode};
      return static_cast<int32_t>(i);
    }
  }
  open_.push_back(OpenFile{std::move(node), mode});
  return static_cast<int32_t>(open_.size() - 1);
}

void MemoryFileSystem::touch_directory(const std::string& key) {
  static std::atomic<int64_t> changes{0};
  directory_changed_[key] = ++changes;
}

FileResult MemoryFileSystem::open(const std::string& path, OpenMode mode) {
  const std::string key = memory_path_key(path);
  if (path.empty()) return file_error(ENOENT);
  if (key.empty() || directories_.count(key)) return file_error(EISDIR);
  auto it = files_.find(key);
  if (it == files_.end()) return file_error(ENOENT);
  if (mode != OpenMode::read && it->second->read_only) return file_error(EACCES);
  return file_value(add_open(it->second, mode));
}

FileResult MemoryFileSystem::create(const std::string& path, bool exclusive) {
  const std::string key = memory_path_key(path);
  if (path.empty() || !parent_exists(key)) return file_error(ENOENT);
  if (key.empty() || directories_.count(key)) return file_error(exclusive ? EEXIST : EISDIR);
  auto it = files_.find(key);
  if (it != files_.end()) {
    if (exclusive) return file_error(EEXIST);
    if (it->second->read_only) return file_error(EACCES);
    it->second->bytes.clear();  // the same file, emptied, as O_TRUNC leaves it
    return file_value(add_open(it->second, OpenMode::read_write));
  }
  auto node = std::make_shared<Node>();
  files_[key] = node;
  touch_directory(parent_of(key));
  return file_value(add_open(node, OpenMode::read_write));
}

FileResult MemoryFileSystem::close(int32_t file) {
  OpenFile* f = open_file(file);
  if (!f) return file_error(EBADF);
  if (f->locked) {
    if (f->lock_kind == LockKind::exclusive)
      f->node->exclusive_lock = false;
    else
      --f->node->shared_locks;
  }
  *f = OpenFile{};
  return file_value(0);
}

FileResult MemoryFileSystem::read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  OpenFile* f = open_file(file);
  if (!f || f->mode == OpenMode::write) return file_error(EBADF);
  if (offset < 0) return file_error(EINVAL);
  const std::vector<uint8_t>& bytes = f->node->bytes;
  if (static_cast<uint64_t>(offset) >= bytes.size()) return file_value(0);
  const size_t n = std::min<size_t>(count, bytes.size() - static_cast<size_t>(offset));
  if (n > 0) std::memcpy(buffer, bytes.data() + offset, n);
  return file_value(static_cast<int64_t>(n));
}

FileResult MemoryFileSystem::write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) {
  OpenFile* f = open_file(file);
  if (!f || f->mode == OpenMode::read) return file_error(EBADF);
  if (offset < 0) return file_error(EINVAL);
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  const uint64_t end = static_cast<uint64_t>(offset) + count;
  if (end > largest_file_) return file_error(EFBIG);
  std::vector<uint8_t>& bytes = f->node->bytes;
  if (bytes.size() < end) bytes.resize(static_cast<size_t>(end), 0);
  if (count > 0) std::memcpy(bytes.data() + offset, buffer, count);
  return file_value(count);
}

FileResult MemoryFileSystem::size(int32_t file) {
  OpenFile* f = open_file(file);
  if (!f) return file_error(EBADF);
  return file_value(static_cast<int64_t>(f->node->bytes.size()));
}

FileResult MemoryFileSystem::truncate(int32_t file, uint64_t size) {
  OpenFile* f = open_file(file);
  if (!f) return file_error(EBADF);
  if (f->mode == OpenMode::read) return file_error(EINVAL);  // as ftruncate of a file not open for writing
  if (size > largest_file_) return file_error(EFBIG);
  f->node->bytes.resize(static_cast<size_t>(size), 0);
  return file_value(0);
}

FileResult MemoryFileSystem::sync(int32_t file) {
  return open_file(file) ? file_value(0) : file_error(EBADF);
}

FileResult MemoryFileSystem::lock(int32_t file, LockKind kind) {
  OpenFile* f = open_file(file);
  if (!f) return file_error(EBADF);
  Node& node = *f->node;
  // A holder may change its own lock, as flock allows.
  const bool mine_exclusive = f->locked && f->lock_kind == LockKind::exclusive;
  const int others_shared = node.shared_locks - (f->locked && f->lock_kind == LockKind::shared ? 1 : 0);
  if (node.exclusive_lock && !mine_exclusive) return file_error(EWOULDBLOCK);
  if (kind == LockKind::exclusive && others_shared > 0) return file_error(EWOULDBLOCK);
  if (f->locked) {
    if (f->lock_kind == LockKind::exclusive)
      node.exclusive_lock = false;
    else
      --node.shared_locks;
  }
  f->locked = true;
  f->lock_kind = kind;
  if (kind == LockKind::exclusive)
    node.exclusive_lock = true;
  else
    ++node.shared_locks;
  return file_value(0);
}

FileResult MemoryFileSystem::stat(const std::string& path, FileInfo* info) {
  *info = FileInfo{};
  if (path.empty()) return file_value(0);
  const std::string key = memory_path_key(path);
  if (key.empty() || directories_.count(key)) {
    info->exists = info->resolves = info->is_directory = true;
    if (auto changed = directory_changed_.find(key); changed != directory_changed_.end())
      info->modified_ns = changed->second;
    return file_value(0);
  }
  auto it = files_.find(key);
  if (it == files_.end()) return file_value(0);
  describe_node(*it->second, info);
  return file_value(0);
}

FileResult MemoryFileSystem::stat_open(int32_t file, FileInfo* info) {
  *info = FileInfo{};
  OpenFile* f = open_file(file);
  if (!f) return file_error(EBADF);
  describe_node(*f->node, info);
  return file_value(0);
}

FileResult MemoryFileSystem::keep_across_exec(int32_t file) {
  return open_file(file) ? file_value(0) : file_error(EBADF);
}

FileResult MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string a = memory_path_key(from);
  const std::string b = memory_path_key(to);
  const bool is_file = files_.count(a) != 0;
  if (from.empty() || a.empty() || (!is_file && !directories_.count(a))) return file_error(ENOENT);
  if (to.empty() || !parent_exists(b)) return file_error(ENOENT);
  if (files_.count(b) || directories_.count(b) || b.empty()) return file_error(EEXIST);
  touch_directory(parent_of(a));
  touch_directory(parent_of(b));
  if (auto it = files_.find(a); it != files_.end()) {
    files_[b] = it->second;
    files_.erase(a);
    return file_value(0);
  }
  if (is_inside(b, a)) return file_error(EINVAL);
  // A directory takes everything under it along.
  std::map<std::string, std::shared_ptr<Node>> files;
  for (auto& [key, node] : files_)
    files[is_inside(key, a) ? b + key.substr(a.size()) : key] = node;
  std::set<std::string> directories;
  for (const std::string& key : directories_)
    directories.insert(key == a ? b : is_inside(key, a) ? b + key.substr(a.size()) : key);
  files_ = std::move(files);
  directories_ = std::move(directories);
  for (const std::string& key : directories_)
    if (key == b || is_inside(key, b)) touch_directory(key);
  return file_value(0);
}

FileResult MemoryFileSystem::remove(const std::string& path) {
  const std::string key = memory_path_key(path);
  if (path.empty()) return file_error(ENOENT);
  if (key.empty() || directories_.count(key)) return file_error(EISDIR);
  // Open files keep their bytes until closed, as on the host.
  if (files_.erase(key) == 0) return file_error(ENOENT);
  touch_directory(parent_of(key));
  return file_value(0);
}

FileResult MemoryFileSystem::make_directory(const std::string& path) {
  const std::string key = memory_path_key(path);
  if (path.empty()) return file_error(ENOENT);
  if (key.empty() || directories_.count(key) || files_.count(key)) return file_error(EEXIST);
  if (!parent_exists(key)) return file_error(ENOENT);
  directories_.insert(key);
  touch_directory(parent_of(key));
  touch_directory(key);
  return file_value(0);
}

FileResult MemoryFileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  const std::string key = memory_path_key(path);
  if (!key.empty() && !directories_.count(key)) return file_error(files_.count(key) ? ENOTDIR : ENOENT);
  auto add_child = [&](const std::string& entry) {
    const bool child = key.empty() ? entry.find('/') == std::string::npos
                                   : is_inside(entry, key) && entry.find('/', key.size() + 1) == std::string::npos;
    if (child) names->push_back(key.empty() ? entry : entry.substr(key.size() + 1));
  };
  for (const std::string& d : directories_) add_child(d);
  for (const auto& [k, node] : files_) add_child(k);
  return file_value(0);
}

bool MemoryFileSystem::set_read_only(const std::string& path, bool read_only) {
  auto it = files_.find(memory_path_key(path));
  if (it == files_.end()) return false;
  it->second->read_only = read_only;
  return true;
}

FileImage MemoryFileSystem::image() const {
  FileImage image;
  for (const auto& [key, node] : files_) image[key] = node->bytes;
  return image;
}

void MemoryFileSystem::load(const FileImage& image) {
  for (const auto& [path, bytes] : image) {
    const std::string key = memory_path_key(path);
    for (std::string d = parent_of(key); !d.empty(); d = parent_of(d)) {
      if (directories_.insert(d).second) touch_directory(parent_of(d));
    }
    touch_directory(parent_of(key));
    auto node = std::make_shared<Node>();
    node->bytes = bytes;
    files_[key] = node;
  }
}

int MemoryFileSystem::open_file_count() const {
  return static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const OpenFile& f) { return f.node != nullptr; }));
}

}  // namespace host
