// A file system around another one that makes chosen operations fail and
// keeps a log of every change, for tests.
//
// Failures come from three places, checked in this order:
//   - the countdowns of faults.h, one per kind (open, create, read, write,
//     write_disk_full, seek, close, rename, remove), which count every
//     operation of their kind on any file;
//   - faults aimed at one file, by name: its last path component, matched
//     without regard to case ("PAIR.IDX"), or a whole path when the name
//     holds a "/";
//   - short writes: the n-th write (of any file or of one file) puts only
//     k bytes of its request down and reports k, as a disk that fills up
//     part way through does.
// An injected failure leaves the errno-style number that faults.h lists
// for its kind; a failed close still closes the file underneath.
//
// The write log records every create, write (file, offset, the bytes that
// reached the file), truncate, sync, rename and remove, in order.  From it
// replay_writes() rebuilds what a crash after the first N records would
// leave: every change up to the cut, or only what a sync made durable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/faults.h"
#include "host/file_system.h"
#include "host/memory_file_system.h"

namespace host {

enum class WriteKind : uint8_t { create, write, truncate, sync, rename, remove };

struct WriteRecord {
  WriteKind kind = WriteKind::write;
  std::string path;            // as the file was opened or named
  uint64_t offset = 0;         // write: where; truncate: the new size
  std::vector<uint8_t> bytes;  // write: what reached the file
  std::string to;              // rename: the new name
};

class FaultFileSystem final : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem* inner) : inner_(inner) {}

  FileSystem* inner() const { return inner_; }

  // The n-th next operation of `kind` on the file named `name` fails (n >= 1);
  // with from_nth, that one and all after it.
  void fail_file(std::string_view name, FaultKind kind, uint32_t n, bool from_nth = false);
  // The n-th next write (to `name`, or to any file when it is empty) writes
  // only `bytes` of its request and reports that count.
  void shorten_write(uint32_t n, uint32_t bytes, std::string_view name = {});
  // Starts (or stops) logging; starting empties the log.
  void log_writes(bool on);
  const std::vector<WriteRecord>& write_log() const { return log_; }
  // Clears aimed faults, short writes and the log (logging stops).
  void clear();

  FileResult open(const std::string& path, OpenMode mode) override;
  FileResult create(const std::string& path, bool exclusive) override;
  FileResult close(int32_t file) override;
  FileResult seek(int32_t file, int64_t offset) override;
  FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) override;
  FileResult size(int32_t file) override { return inner_->size(file); }
  FileResult truncate(int32_t file, uint64_t size) override;
  FileResult sync(int32_t file) override;
  FileResult sync_data(int32_t file) override;
  FileResult lock(int32_t file, LockKind kind) override { return inner_->lock(file, kind); }
  FileResult stat_open(int32_t file, FileInfo* info) override { return inner_->stat_open(file, info); }
  FileResult keep_across_exec(int32_t file) override { return inner_->keep_across_exec(file); }
  FileResult stat(const std::string& path, FileInfo* info) override { return inner_->stat(path, info); }
  FileResult rename(const std::string& from, const std::string& to) override;
  FileResult remove(const std::string& path) override;
  FileResult make_directory(const std::string& path) override { return inner_->make_directory(path); }
  FileResult list_directory(const std::string& path, std::vector<std::string>* names) override {
    return inner_->list_directory(path, names);
  }

 private:
  struct AimedFault {
    std::string name;
    FaultKind kind;
    Countdown countdown;
  };
  struct ShortWrite {
    std::string name;
    uint32_t bytes;
    Countdown countdown;
  };

  bool fires(FaultKind kind, const std::string& path);
  // As above for an open file; its name is looked up only when a fault is
  // aimed at a name, so the plain read and write paths stay cheap.
  bool fires(FaultKind kind, int32_t file);
  FileResult positioned_read_aimed(int32_t file, int64_t offset, void* buffer, uint32_t count);
  const std::string& name_of(int32_t file) const;
  void record(WriteRecord r);

  FileSystem* inner_;
  std::vector<AimedFault> aimed_;
  std::vector<ShortWrite> short_writes_;
  std::unordered_map<int32_t, std::string> names_;  // open files by number
  // Nodes of closed files, reused so that an open costs no allocation.
  std::vector<std::unordered_map<int32_t, std::string>::node_type> spare_names_;
  void name_file(int32_t file, const std::string& path);
  bool logging_ = false;
  std::vector<WriteRecord> log_;
};

// The wrapper around the host's file system that is the process's default
// file system; the countdowns of faults.h drive every instance.
FaultFileSystem& default_fault_file_system();

// What the files would hold after the first `cut` records of the log were
// carried out on `start` (files by path): with synced_only, a file keeps
// only what a sync of it made durable (creates, renames and removes count
// as done when they are made).
FileImage replay_writes(const FileImage& start, std::span<const WriteRecord> log, size_t cut,
                        bool synced_only);

}  // namespace host
