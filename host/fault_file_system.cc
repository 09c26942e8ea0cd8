// The fault file system: countdowns, aimed faults, short writes, write log.
#include "host/fault_file_system.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "host/posix_file_system.h"

namespace host {

namespace {

// The errno-style number each kind of injected failure leaves.
int error_of(FaultKind kind) {
  switch (kind) {
    case FaultKind::open: return EMFILE;
    case FaultKind::read:
    case FaultKind::write:
    case FaultKind::close: return EBADF;
    case FaultKind::write_disk_full: return ENOSPC;
    case FaultKind::seek: return EINVAL;
    default: return EACCES;  // create, rename, remove
  }
}

bool name_matches(const std::string& name, const std::string& path) {
  if (name.empty()) return true;
  if (name.find('/') != std::string::npos) return memory_path_key(name) == memory_path_key(path);
  const size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return ::strcasecmp(last.c_str(), name.c_str()) == 0;
}

FileResult injected(FaultKind kind) { return file_error(error_of(kind)); }

FileResult at_positioning(FileResult r) {
  r.at_positioning = true;
  return r;
}

}  // namespace

void FaultFileSystem::fail_file(std::string_view name, FaultKind kind, uint32_t n, bool from_nth) {
  AimedFault f{std::string(name), kind, {}};
  f.countdown.arm(n, from_nth);
  aimed_.push_back(std::move(f));
}

void FaultFileSystem::shorten_write(uint32_t n, uint32_t bytes, std::string_view name) {
  ShortWrite s{std::string(name), bytes, {}};
  s.countdown.arm(n, false);
  short_writes_.push_back(std::move(s));
}

void FaultFileSystem::log_writes(bool on) {
  logging_ = on;
  if (on) log_.clear();
}

void FaultFileSystem::clear() {
  aimed_.clear();
  short_writes_.clear();
  logging_ = false;
  log_.clear();
}

bool FaultFileSystem::fires(FaultKind kind, const std::string& path) {
  if (fault_fires(kind)) return true;
  bool fire = false;
  for (AimedFault& f : aimed_)
    if (f.kind == kind && name_matches(f.name, path) && f.countdown.fires()) fire = true;
  return fire;
}

bool FaultFileSystem::fires(FaultKind kind, int32_t file) {
  if (aimed_.empty()) return fault_fires(kind);
  return fires(kind, name_of(file));
}

const std::string& FaultFileSystem::name_of(int32_t file) const {
  static const std::string kNone;
  auto it = names_.find(file);
  return it == names_.end() ? kNone : it->second;
}

void FaultFileSystem::name_file(int32_t file, const std::string& path) {
  if (auto it = names_.find(file); it != names_.end()) {
    it->second = path;
    return;
  }
  if (spare_names_.empty()) {
    names_.emplace(file, path);
    return;
  }
  auto node = std::move(spare_names_.back());
  spare_names_.pop_back();
  node.key() = file;
  node.mapped() = path;
  names_.insert(std::move(node));
}

void FaultFileSystem::record(WriteRecord r) {
  if (logging_) log_.push_back(std::move(r));
}

FileResult FaultFileSystem::open(const std::string& path, OpenMode mode) {
  if (fires(FaultKind::open, path)) return injected(FaultKind::open);
  FileResult r = inner_->open(path, mode);
  if (r.ok()) name_file(static_cast<int32_t>(r.value), path);
  return r;
}

FileResult FaultFileSystem::create(const std::string& path, bool exclusive) {
  if (fires(FaultKind::create, path)) return injected(FaultKind::create);
  FileResult r = inner_->create(path, exclusive);
  if (r.ok()) {
    name_file(static_cast<int32_t>(r.value), path);
    record(WriteRecord{WriteKind::create, path, 0, {}, {}});
  }
  return r;
}

FileResult FaultFileSystem::close(int32_t file) {
  const bool fail = fires(FaultKind::close, file);
  FileResult r = inner_->close(file);
  if (auto it = names_.find(file); it != names_.end()) {
    auto node = names_.extract(it);
    if (spare_names_.size() < 16) spare_names_.push_back(std::move(node));
  }
  return fail ? injected(FaultKind::close) : r;
}

FileResult FaultFileSystem::seek(int32_t file, int64_t offset) {
  if (fires(FaultKind::seek, file)) return injected(FaultKind::seek);
  return inner_->seek(file, offset);
}

FileResult FaultFileSystem::read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  if (fires(FaultKind::read, file)) return injected(FaultKind::read);
  return inner_->read_at(file, offset, buffer, count);
}

// The positioning step and the read stay two operations here, each
// counted and each able to fail, in that order.  Without aimed faults only
// the countdowns are asked, which is every read of a program's run; with
// no read fault armed either, the read cannot fail here, and both steps go
// to the layer inside in one call, the read counted once it was made (as
// the two steps count it: not when the positioning failed).
FileResult FaultFileSystem::positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  if (!aimed_.empty()) return positioned_read_aimed(file, offset, buffer, count);
  if (fault_fires(FaultKind::seek)) return at_positioning(injected(FaultKind::seek));
  if (!fault_armed(FaultKind::read)) {
    FileResult r = inner_->positioned_read(file, offset, buffer, count);
    if (r.ok() || !r.at_positioning) (void)fault_fires(FaultKind::read);
    return r;
  }
  FileResult positioned = inner_->seek(file, offset);
  if (!positioned.ok()) return at_positioning(positioned);
  if (fault_fires(FaultKind::read)) return injected(FaultKind::read);
  return inner_->read_at(file, offset, buffer, count);
}

FileResult FaultFileSystem::positioned_read_aimed(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  FileResult positioned = FaultFileSystem::seek(file, offset);
  if (!positioned.ok()) return at_positioning(positioned);
  return FaultFileSystem::read_at(file, offset, buffer, count);
}

FileResult FaultFileSystem::write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) {
  if (fires(FaultKind::write_disk_full, file)) return injected(FaultKind::write_disk_full);
  if (fires(FaultKind::write, file)) return injected(FaultKind::write);
  uint32_t wanted = count;
  for (ShortWrite& s : short_writes_)
    if (name_matches(s.name, name_of(file)) && s.countdown.fires()) wanted = std::min(wanted, s.bytes);
  FileResult r = inner_->write_at(file, offset, buffer, wanted);
  if (logging_ && r.ok() && r.value > 0) {
    const std::string& path = name_of(file);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    record(WriteRecord{WriteKind::write, path, static_cast<uint64_t>(offset),
                       std::vector<uint8_t>(bytes, bytes + r.value), {}});
  }
  return r;
}

FileResult FaultFileSystem::truncate(int32_t file, uint64_t size) {
  FileResult r = inner_->truncate(file, size);
  if (logging_ && r.ok()) record(WriteRecord{WriteKind::truncate, name_of(file), size, {}, {}});
  return r;
}

FileResult FaultFileSystem::sync(int32_t file) {
  FileResult r = inner_->sync(file);
  if (logging_ && r.ok()) record(WriteRecord{WriteKind::sync, name_of(file), 0, {}, {}});
  return r;
}

FileResult FaultFileSystem::sync_data(int32_t file) {
  FileResult r = inner_->sync_data(file);
  if (logging_ && r.ok()) record(WriteRecord{WriteKind::sync, name_of(file), 0, {}, {}});
  return r;
}

FileResult FaultFileSystem::rename(const std::string& from, const std::string& to) {
  if (fires(FaultKind::rename, from)) return injected(FaultKind::rename);
  FileResult r = inner_->rename(from, to);
  if (r.ok()) record(WriteRecord{WriteKind::rename, from, 0, {}, to});
  return r;
}

FileResult FaultFileSystem::remove(const std::string& path) {
  if (fires(FaultKind::remove, path)) return injected(FaultKind::remove);
  FileResult r = inner_->remove(path);
  if (r.ok()) record(WriteRecord{WriteKind::remove, path, 0, {}, {}});
  return r;
}

FaultFileSystem& default_fault_file_system() {
  static FaultFileSystem fs(&posix_file_system());
  return fs;
}

FileImage replay_writes(const FileImage& start, std::span<const WriteRecord> log, size_t cut,
                        bool synced_only) {
  // Each file as it stands (current) and as far as syncs made it durable.
  struct Contents {
    std::vector<uint8_t> current, durable;
  };
  std::map<std::string, Contents> files;
  for (const auto& [path, bytes] : start) files[memory_path_key(path)] = Contents{bytes, bytes};

  cut = std::min(cut, log.size());
  for (size_t i = 0; i < cut; ++i) {
    const WriteRecord& r = log[i];
    const std::string key = memory_path_key(r.path);
    switch (r.kind) {
      case WriteKind::create:
        // A new file exists at once; emptying an old one is a change of
        // its contents like any other.
        files[key].current.clear();
        break;
      case WriteKind::write: {
        std::vector<uint8_t>& bytes = files[key].current;
        if (bytes.size() < r.offset + r.bytes.size()) bytes.resize(r.offset + r.bytes.size(), 0);
        std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.offset));
        break;
      }
      case WriteKind::truncate: files[key].current.resize(r.offset, 0); break;
      case WriteKind::sync: files[key].durable = files[key].current; break;
      case WriteKind::rename: {
        auto it = files.find(key);
        if (it == files.end()) break;
        files[memory_path_key(r.to)] = std::move(it->second);
        files.erase(key);
        break;
      }
      case WriteKind::remove: files.erase(key); break;
    }
  }
  FileImage out;
  for (auto& [key, contents] : files) out[key] = synced_only ? contents.durable : contents.current;
  return out;
}

}  // namespace host
