// A file system held in memory, for tests: files are byte vectors under
// their paths, directories a set of paths, and a file can be marked
// read-only as a file without write permission is (it is then refused for
// writing, as the host refuses an ordinary user).  Paths are taken as the
// host takes them ("/" separators, "." and ".." steps, case kept and
// significant); "/x" and "x" name the same file, since there is one root
// and no current directory.  A directory's modification time is a count
// that moves on whenever a name in it is added, renamed or removed.
//
// Its whole content can be taken out and put back as a FileImage, so a
// test can compare what a run left, or start a run from a prepared set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace host {

// Files by path (as memory_path_key gives it), each with its bytes.
using FileImage = std::map<std::string, std::vector<uint8_t>>;

// The key a path is kept under: components joined by "/", without a
// leading "/", "." steps dropped and ".." steps taken.
std::string memory_path_key(const std::string& path);

class MemoryFileSystem final : public FileSystem {
 public:
  FileResult open(const std::string& path, OpenMode mode) override;
  FileResult create(const std::string& path, bool exclusive) override;
  FileResult close(int32_t file) override;
  FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) override;
  FileResult size(int32_t file) override;
  FileResult truncate(int32_t file, uint64_t size) override;
  FileResult sync(int32_t file) override;
  FileResult lock(int32_t file, LockKind kind) override;
  FileResult stat_open(int32_t file, FileInfo* info) override;
  // Nothing is replaced in memory: a success for any open file.
  FileResult keep_across_exec(int32_t file) override;
  FileResult stat(const std::string& path, FileInfo* info) override;
  FileResult rename(const std::string& from, const std::string& to) override;
  FileResult remove(const std::string& path) override;
  FileResult make_directory(const std::string& path) override;
  FileResult list_directory(const std::string& path, std::vector<std::string>* names) override;

  // Marks a file read-only (or writable again); false when there is none.
  bool set_read_only(const std::string& path, bool read_only);
  // Every file with its bytes.
  FileImage image() const;
  // Adds the files of the image (their directories made as needed),
  // replacing files of the same name.
  void load(const FileImage& image);
  // Number of files open now.
  int open_file_count() const;
  // The largest file this disk holds (4 GiB - 1, a DOS file's limit, unless
  // set lower); a write or a cut that would make a file larger fails with
  // EFBIG.  A fuzz target sets it low so that a size read from its input
  // cannot take all memory.
  void set_largest_file(uint64_t bytes) { largest_file_ = bytes; }

 private:
  uint64_t largest_file_ = 0xFFFFFFFFull;

  struct Node {
    std::vector<uint8_t> bytes;
    bool read_only = false;
    int shared_locks = 0;
    bool exclusive_lock = false;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;  // null: the number is free
    OpenMode mode = OpenMode::read;
    bool locked = false;
    LockKind lock_kind = LockKind::shared;
  };

  static void describe_node(const Node& node, FileInfo* info);
  OpenFile* open_file(int32_t file);
  bool parent_exists(const std::string& key) const;
  int32_t add_open(std::shared_ptr<Node> node, OpenMode mode);
  // Marks the directory (a key) as changed now.
  void touch_directory(const std::string& key);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> directories_;  // "" (the root) always exists
  std::vector<OpenFile> open_;
  // When each directory's names last changed, as a count of changes that
  // runs on across every memory file system of the process, so that a
  // directory of a new one never looks like an old one's.
  std::map<std::string, int64_t> directory_changed_;
};

}  // namespace host
