// The block and open-file cache of a program that is its files' only user.
#include "host/cached_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/fault_file_system.h"

namespace host {

namespace {

// The last component of a host path.
std::string_view last_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

CachedFileSystem::~CachedFileSystem() { set_enabled(false); }

void CachedFileSystem::set_enabled(bool on) {
  if (on == enabled_) return;
  release();
  // Files opened while on are closed straight through from now on.
  open_.clear();
  nodes_.clear();
  enabled_ = on;
}

void CachedFileSystem::release() {
  while (!parked_.empty()) close_parked(parked_.size() - 1);
  for (auto& [id, node] : nodes_) drop_blocks(node.get());
}

CachedFileSystem::Counts CachedFileSystem::counts() const {
  return Counts{blocks_, parked_.size(), hits_, misses_};
}

// --- blocks ---

uint32_t CachedFileSystem::take_slot() {
  uint32_t s = free_slots_;
  if (s != kNone) {
    free_slots_ = slot(s).older;
    return s;
  }
  if (slots_made_ < most_blocks_) {
    if (slots_made_ % kChunk == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunk));
    return slots_made_++;
  }
  // The block unused longest makes room.
  s = oldest_;
  Slot& old = slot(s);
  unlink(s);
  old.node->blocks.erase(old.block);
  if (old.node->partial == old.block) old.node->partial = kNone;
  --blocks_;
  return s;
}

void CachedFileSystem::free_slot(uint32_t s) {
  unlink(s);
  Slot& f = slot(s);
  f.node = nullptr;
  f.older = free_slots_;
  free_slots_ = s;
  --blocks_;
}

void CachedFileSystem::unlink(uint32_t s) {
  Slot& x = slot(s);
  if (x.older != kNone) slot(x.older).newer = x.newer; else oldest_ = x.newer;
  if (x.newer != kNone) slot(x.newer).older = x.older; else newest_ = x.older;
  x.older = x.newer = kNone;
}

void CachedFileSystem::touch(uint32_t s) {
  if (s == newest_) return;
  unlink(s);
  Slot& x = slot(s);
  x.older = newest_;
  if (newest_ != kNone) slot(newest_).newer = s;
  newest_ = s;
  if (oldest_ == kNone) oldest_ = s;
}

uint32_t CachedFileSystem::keep_block(Node* node, uint32_t block) {
  if (auto it = node->blocks.find(block); it != node->blocks.end()) {
    touch(it->second);
    return it->second;
  }
  const uint32_t s = take_slot();
  Slot& x = slot(s);
  x.node = node;
  x.block = block;
  x.length = 0;
  x.older = x.newer = kNone;
  touch(s);
  node->blocks.emplace(block, s);
  ++blocks_;
  return s;
}

void CachedFileSystem::drop_blocks(Node* node) {
  for (const auto& [block, s] : node->blocks) free_slot(s);
  node->blocks.clear();
  node->partial = kNone;
}

// --- open files ---

void CachedFileSystem::unuse(Node* node) {
  if (node == nullptr || --node->users > 0) return;
  drop_blocks(node);
  nodes_.erase({node->device, node->inode});
}

FileResult CachedFileSystem::open(const std::string& path, OpenMode mode) {
  if (!enabled_) return inner_->open(path, mode);
  for (size_t i = parked_.size(); i-- > 0;) {
    Parked& p = parked_[i];
    if (p.path != path || p.mode != mode) continue;
    const int32_t file = p.file;
    open_[file] = Open{path, mode, p.node, true};
    parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(i));
    return file_value(file);
  }
  FileResult r = inner_->open(path, mode);
  if (!r.ok()) return r;
  const int32_t file = static_cast<int32_t>(r.value);
  Node* node = use_node(file);
  open_[file] = Open{path, mode, node, node != nullptr};
  return r;
}

CachedFileSystem::Node* CachedFileSystem::use_node(int32_t file) {
  FileInfo info;
  if (!inner_->stat_open(file, &info).ok() || !info.is_regular || (info.device == 0 && info.inode == 0))
    return nullptr;
  std::unique_ptr<Node>& n = nodes_[{info.device, info.inode}];
  if (!n) {
    n = std::make_unique<Node>();
    n->device = info.device;
    n->inode = info.inode;
  }
  ++n->users;
  return n.get();
}

FileResult CachedFileSystem::create(const std::string& path, bool exclusive) {
  if (!enabled_) return inner_->create(path, exclusive);
  unpark_path(path);
  FileResult r = inner_->create(path, exclusive);
  if (!r.ok()) return r;
  const int32_t file = static_cast<int32_t>(r.value);
  Node* node = use_node(file);
  // Another open file of it may have kept blocks of what was emptied.
  if (node != nullptr) drop_blocks(node);
  open_[file] = Open{path, OpenMode::read_write, node, node != nullptr};
  return r;
}

FileResult CachedFileSystem::close(int32_t file) {
  auto it = open_.find(file);
  if (it == open_.end()) return inner_->close(file);
  Open o = std::move(it->second);
  open_.erase(it);
  if (enabled_ && o.parkable) {
    if (parked_.size() >= kMostParked) {
      size_t oldest = 0;
      for (size_t i = 1; i < parked_.size(); ++i)
        if (parked_[i].used < parked_[oldest].used) oldest = i;
      close_parked(oldest);
    }
    parked_.push_back(Parked{std::move(o.path), o.mode, file, o.node, ++park_clock_});
    return file_value(0);
  }
  FileResult r = inner_->close(file);
  unuse(o.node);
  return r;
}

void CachedFileSystem::close_parked(size_t i) {
  Parked p = std::move(parked_[i]);
  parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(i));
  inner_->close(p.file);
  unuse(p.node);
}

void CachedFileSystem::unpark_path(const std::string& path) {
  const std::string_view name = last_name(path);
  // The same name however the directories are spelt, or a file inside.
  const auto touched = [&](const std::string& p) {
    const bool inside = !path.empty() && p.size() > path.size() && p.compare(0, path.size(), path) == 0 &&
                        (p[path.size()] == '/' || path.back() == '/');
    return inside || same_without_case(last_name(p), name);
  };
  for (size_t i = parked_.size(); i-- > 0;)
    if (touched(parked_[i].path)) close_parked(i);
  // A file open now may no longer stand at the path it was opened by.
  for (auto& [file, o] : open_)
    if (o.parkable && touched(o.path)) o.parkable = false;
}

FileResult CachedFileSystem::lock(int32_t file, LockKind kind) {
  // Its close must end the lock, so it is never parked.
  if (auto it = open_.find(file); it != open_.end()) it->second.parkable = false;
  return inner_->lock(file, kind);
}

FileResult CachedFileSystem::keep_across_exec(int32_t file) {
  if (auto it = open_.find(file); it != open_.end()) it->second.parkable = false;
  return inner_->keep_across_exec(file);
}

FileResult CachedFileSystem::rename(const std::string& from, const std::string& to) {
  unpark_path(from);
  unpark_path(to);
  return inner_->rename(from, to);
}

FileResult CachedFileSystem::remove(const std::string& path) {
  unpark_path(path);
  return inner_->remove(path);
}

// --- transfers ---

CachedFileSystem::Node* CachedFileSystem::node_for_read(int32_t file, int64_t offset, uint32_t count) {
  if (open_.empty()) return nullptr;
  auto it = open_.find(file);
  if (it == open_.end() || it->second.mode == OpenMode::write || offset < 0 || count > kLargestCachedRead)
    return nullptr;
  return it->second.node;
}

FileResult CachedFileSystem::read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  Node* node = node_for_read(file, offset, count);
  if (node == nullptr) return inner_->read_at(file, offset, buffer, count);
  return read_cached(file, node, static_cast<uint64_t>(offset), static_cast<uint8_t*>(buffer), count);
}

// The positioning step passes through (seek), so a read the blocks do not
// answer is the file inside's whole; with no file open through the cache
// (it is off) that is every read.
FileResult CachedFileSystem::positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  if (open_.empty()) return inner_->positioned_read(file, offset, buffer, count);
  return positioned_read_kept(file, offset, buffer, count);
}

FileResult CachedFileSystem::positioned_read_kept(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  Node* node = node_for_read(file, offset, count);
  if (node == nullptr) return inner_->positioned_read(file, offset, buffer, count);
  FileResult positioned = inner_->seek(file, offset);
  if (!positioned.ok()) {
    positioned.at_positioning = true;
    return positioned;
  }
  return read_cached(file, node, static_cast<uint64_t>(offset), static_cast<uint8_t*>(buffer), count);
}

FileResult CachedFileSystem::read_cached(int32_t file, Node* node, uint64_t offset, uint8_t* out, uint32_t count) {
  const uint64_t end = offset + count;
  uint64_t pos = offset;
  uint32_t done = 0;
  while (pos < end) {
    // Blocks past 2^32 - 1 are beyond any DOS file; leave them to the file.
    if (pos / kBlock > 0xFFFFFFFEull) {
      FileResult r = inner_->read_at(file, static_cast<int64_t>(pos), out + done, static_cast<uint32_t>(end - pos));
      if (!r.ok()) return r;
      done += static_cast<uint32_t>(r.value);
      break;
    }
    const uint32_t block = static_cast<uint32_t>(pos / kBlock);
    const uint32_t within = static_cast<uint32_t>(pos % kBlock);
    if (auto kept = node->blocks.find(block); kept != node->blocks.end()) {
      ++hits_;
      touch(kept->second);
      const Slot& s = slot(kept->second);
      if (within >= s.length) break;  // the end of the file
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(s.length - within, end - pos));
      std::memcpy(out + done, s.bytes + within, n);
      done += n;
      pos += n;
      continue;
    }
    // The run of blocks not kept, up to the last block asked for, in one read.
    const uint64_t last = (end - 1) / kBlock;
    uint32_t run_end = block;
    while (run_end < last && run_end < 0xFFFFFFFEu && node->blocks.find(run_end + 1) == node->blocks.end()) ++run_end;
    const uint32_t blocks = run_end - block + 1;
    const uint32_t length = blocks * kBlock;
    if (scratch_.size() < length) scratch_.resize(length);
    FileResult r = inner_->read_at(file, static_cast<int64_t>(uint64_t{block} * kBlock), scratch_.data(), length);
    if (!r.ok()) return r;
    const uint32_t got = static_cast<uint32_t>(r.value);
    for (uint32_t k = 0; k < blocks && k * kBlock < got; ++k) {
      const uint32_t have = std::min(kBlock, got - k * kBlock);
      ++misses_;
      const uint32_t s = keep_block(node, block + k);
      Slot& x = slot(s);
      std::memcpy(x.bytes, scratch_.data() + k * kBlock, have);
      x.length = have;
      if (have < kBlock) {
        if (node->partial != kNone && node->partial != block + k) {
          if (auto stale = node->blocks.find(node->partial); stale != node->blocks.end()) {
            free_slot(stale->second);
            node->blocks.erase(stale);
          }
        }
        node->partial = block + k;
      }
    }
    const uint32_t available = got > within ? got - within : 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(available, end - pos));
    std::memcpy(out + done, scratch_.data() + within, n);
    done += n;
    pos += n;
    if (got < length) break;  // the end of the file
  }
  return file_value(done);
}

// A file opened before the cache was on is not known to it, yet may be
// one whose blocks another open file keeps.
void CachedFileSystem::forget_unknown(int32_t file) {
  if (nodes_.empty()) return;
  FileInfo info;
  if (!inner_->stat_open(file, &info).ok()) return;
  if (auto it = nodes_.find({info.device, info.inode}); it != nodes_.end()) drop_blocks(it->second.get());
}

FileResult CachedFileSystem::write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) {
  FileResult r = inner_->write_at(file, offset, buffer, count);
  auto it = open_.find(file);
  if (it == open_.end()) {
    if (enabled_) forget_unknown(file);
    return r;
  }
  if (it->second.node == nullptr) return r;
  Node* node = it->second.node;
  // What a failed or short write left is not known block by block.
  if (!r.ok() || r.value != count || count == 0 || offset < 0) {
    drop_blocks(node);
    return r;
  }
  note_write(node, static_cast<uint64_t>(offset), static_cast<const uint8_t*>(buffer), count);
  return r;
}

void CachedFileSystem::note_write(Node* node, uint64_t offset, const uint8_t* in, uint32_t count) {
  const uint64_t end = offset + count;
  if ((end - 1) / kBlock > 0xFFFFFFFEull) {
    drop_blocks(node);
    return;
  }
  // The kept block that held the end of the file now reads as zeros up to
  // the new end (the bytes written over some of them below).
  if (node->partial != kNone) {
    auto kept = node->blocks.find(node->partial);
    if (kept == node->blocks.end()) {
      node->partial = kNone;
    } else {
      Slot& s = slot(kept->second);
      const uint64_t start = uint64_t{s.block} * kBlock;
      if (end > start + s.length) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kBlock, end - start));
        std::memset(s.bytes + s.length, 0, length - s.length);
        s.length = length;
        if (length == kBlock) node->partial = kNone;
      }
    }
  }
  const uint32_t first = static_cast<uint32_t>(offset / kBlock);
  const uint32_t last = static_cast<uint32_t>((end - 1) / kBlock);
  for (uint32_t block = first;; ++block) {
    const uint64_t start = uint64_t{block} * kBlock;
    const uint64_t from = std::max(start, offset);
    const uint64_t to = std::min(start + kBlock, end);
    auto kept = node->blocks.find(block);
    if (kept != node->blocks.end()) {
      Slot& s = slot(kept->second);
      std::memcpy(s.bytes + (from - start), in + (from - offset), to - from);
      touch(kept->second);
    } else if (from == start && to == start + kBlock) {
      // A whole block written is known without reading it.
      Slot& s = slot(keep_block(node, block));
      std::memcpy(s.bytes, in + (from - offset), kBlock);
      s.length = kBlock;
    }
    if (block == last) break;
  }
}

FileResult CachedFileSystem::truncate(int32_t file, uint64_t size) {
  FileResult r = inner_->truncate(file, size);
  if (auto it = open_.find(file); it != open_.end()) {
    if (it->second.node != nullptr) drop_blocks(it->second.node);
  } else if (enabled_) {
    forget_unknown(file);
  }
  return r;
}

// --- the process's cache ---

CachedFileSystem& default_cached_file_system() {
  static CachedFileSystem fs(&default_fault_file_system());
  return fs;
}

void set_file_cache_enabled(bool on) { default_cached_file_system().set_enabled(on); }

void release_cached_files() { default_cached_file_system().release(); }

}  // namespace host
