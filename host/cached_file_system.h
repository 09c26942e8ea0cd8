// A file system around another one that keeps what it has read, for a
// program that is the only user of its files.
//
// A program holding the package lock exclusively is the only one that
// changes the package's files, so what it read from a file stays true
// until it writes that file itself.  While this layer is enabled (the
// package lock code turns it on once the exclusive lock is granted) it
//   - keeps the 512-byte blocks read from each open regular file (one copy
//     per file, shared by every open file that names it), answers reads
//     from them, and passes every write on to the file at once, updating
//     the copy as it goes (write-through: what reaches the file and when is
//     exactly as without this layer, so crash behaviour and the journals
//     above are unaffected).  A failed or short write, a truncate and the
//     last close of the file drop its blocks;
//   - keeps the underlying open file of a file that is closed ("parked")
//     and hands it out again to the next open of the same path in the same
//     mode, so a close followed by an open costs nothing.  A parked file is
//     closed for good when its name is renamed, removed or created over,
//     when more than kMostParked are parked (the one unused longest goes),
//     and when the layer is released (release_cached_files: before exec, at
//     exit, at a checkpoint) or disabled.  A file that was locked or kept
//     across exec is never parked: its close must end the lock.
// Sizes, stat results and sync pass straight through, so they are exact;
// sync syncs the file (the descriptor does not matter to it, and a parked
// file holds nothing unwritten).  Disabled, every call goes straight to
// the file system inside.
//
// Memory is bounded by kMostBlocks blocks in all (the least recently used
// go first); a read larger than kLargestCachedRead passes by the cache.
//
// Only whoever changes the files through this layer keeps it true: a
// program that lets another program change the package while it holds the
// lock must release the cache first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace host {

class CachedFileSystem final : public FileSystem {
 public:
  static constexpr uint32_t kBlock = 512;
  static constexpr uint32_t kMostBlocks = 12288;  // 6 MiB of file bytes
  static constexpr size_t kMostParked = 16;
  static constexpr uint32_t kLargestCachedRead = 64 * 1024;

  // `most_blocks` (at most kMostBlocks) bounds the blocks kept; a test
  // sets it small to see blocks let go.
  explicit CachedFileSystem(FileSystem* inner, uint32_t most_blocks = kMostBlocks)
      : inner_(inner), most_blocks_(most_blocks == 0 ? 1 : most_blocks < kMostBlocks ? most_blocks : kMostBlocks) {}
  ~CachedFileSystem() override;
  CachedFileSystem(const CachedFileSystem&) = delete;
  CachedFileSystem& operator=(const CachedFileSystem&) = delete;

  FileSystem* inner() const { return inner_; }

  // Turns the cache on or off; off closes the parked files and lets every
  // kept block go.
  void set_enabled(bool on);
  bool enabled() const { return enabled_; }
  // Closes the parked files and lets every kept block go; the cache stays
  // on and fills again.
  void release();

  // What the cache holds now, for tests and benchmarks.
  struct Counts {
    size_t blocks = 0;
    size_t parked = 0;
    uint64_t hits = 0;    // blocks answered from the cache
    uint64_t misses = 0;  // blocks read from the file inside
  };
  Counts counts() const;

  FileResult open(const std::string& path, OpenMode mode) override;
  FileResult create(const std::string& path, bool exclusive) override;
  FileResult close(int32_t file) override;
  FileResult seek(int32_t file, int64_t offset) override { return inner_->seek(file, offset); }
  FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) override;
  FileResult size(int32_t file) override { return inner_->size(file); }
  FileResult truncate(int32_t file, uint64_t size) override;
  FileResult sync(int32_t file) override { return inner_->sync(file); }
  FileResult sync_data(int32_t file) override { return inner_->sync_data(file); }
  FileResult lock(int32_t file, LockKind kind) override;
  FileResult stat_open(int32_t file, FileInfo* info) override { return inner_->stat_open(file, info); }
  FileResult keep_across_exec(int32_t file) override;
  FileResult stat(const std::string& path, FileInfo* info) override { return inner_->stat(path, info); }
  FileResult rename(const std::string& from, const std::string& to) override;
  FileResult remove(const std::string& path) override;
  FileResult make_directory(const std::string& path) override { return inner_->make_directory(path); }
  FileResult list_directory(const std::string& path, std::vector<std::string>* names) override {
    return inner_->list_directory(path, names);
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // One file (by device and inode) and the blocks kept of it.
  struct Node {
    uint64_t device = 0, inode = 0;
    int users = 0;  // open and parked files that name it
    std::unordered_map<uint32_t, uint32_t> blocks;  // block number -> slot
    uint32_t partial = kNone;  // the kept block that holds the end of the file, if any
  };
  struct Slot {
    Node* node = nullptr;
    uint32_t block = 0;
    uint32_t length = 0;  // bytes of the block that the file holds
    uint32_t older = kNone, newer = kNone;  // the use order
    uint8_t bytes[kBlock];
  };
  struct Open {
    std::string path;
    OpenMode mode = OpenMode::read;
    Node* node = nullptr;  // null: not cached (not a regular file)
    bool parkable = true;
  };
  struct Parked {
    std::string path;
    OpenMode mode = OpenMode::read;
    int32_t file = -1;
    Node* node = nullptr;
    uint64_t used = 0;
  };

  void forget_unknown(int32_t file);
  // The node whose kept blocks answer this read, or nullptr when the read
  // goes to the file inside.
  Node* node_for_read(int32_t file, int64_t offset, uint32_t count);
  FileResult positioned_read_kept(int32_t file, int64_t offset, void* buffer, uint32_t count);
  // The node of an open file's device and inode, one more user counted;
  // nullptr for a file the cache does not keep (not a regular file).
  Node* use_node(int32_t file);
  void unuse(Node* node);
  void drop_blocks(Node* node);
  Slot& slot(uint32_t s) { return chunks_[s / kChunk][s % kChunk]; }
  uint32_t take_slot();
  void free_slot(uint32_t s);
  void touch(uint32_t s);
  void unlink(uint32_t s);
  uint32_t keep_block(Node* node, uint32_t block);
  FileResult read_cached(int32_t file, Node* node, uint64_t offset, uint8_t* out, uint32_t count);
  void note_write(Node* node, uint64_t offset, const uint8_t* in, uint32_t count);
  // Closes for good every parked file that the change of `path` may touch.
  void unpark_path(const std::string& path);
  void close_parked(size_t i);

  static constexpr uint32_t kChunk = 256;

  FileSystem* inner_;
  uint32_t most_blocks_;
  bool enabled_ = false;
  std::unordered_map<int32_t, Open> open_;
  std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<Node>> nodes_;  // by device and inode
  std::vector<Parked> parked_;
  uint64_t park_clock_ = 0;
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  uint32_t slots_made_ = 0;
  uint32_t free_slots_ = kNone;  // chained through `older`
  uint32_t newest_ = kNone, oldest_ = kNone;
  size_t blocks_ = 0;
  uint64_t hits_ = 0, misses_ = 0;
  std::vector<uint8_t> scratch_;
};

// The cache layer of the process's default stack (inside the change layer,
// around the fault wrapper); off until the package lock turns it on.
CachedFileSystem& default_cached_file_system();
// Turns the default cache on or off.
void set_file_cache_enabled(bool on);
// Closes the default cache's parked files and lets its blocks go: before
// the program is replaced, at its end, and when its files are closed for
// good.
void release_cached_files();

}  // namespace host
