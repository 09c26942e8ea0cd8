// The file system under the DOS file services: a small table of operations
// on host paths ("/" separators, names exactly as they stand) and on open
// files, in the manner of an operating system's own calls.  Two stand
// behind it: the host's own file system (posix_file_system.h) and one held
// in memory for tests (memory_file_system.h); a third wraps either to make
// chosen operations fail and to log writes (fault_file_system.h).
//
// What DOS adds (handles from 5, DOS error numbers, backslash paths, drive
// letters, case-insensitive names, the read-only attribute, wildcard
// search) lives one layer above, in dos_files.cc, written once for all.
//
// Every operation returns a FileResult: the value (a file number, a byte
// count, a size) and, on failure, the errno-style error number.  Open
// files are numbered by the file system; a number means nothing to any
// other one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_result.h"

namespace host {

enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
enum class LockKind : uint8_t { shared, exclusive };

// What stands at a path.
struct FileInfo {
  bool exists = false;        // something is there, a dangling link included
  bool resolves = false;      // it can be followed to a file or directory
  bool is_link = false;
  bool is_directory = false;  // after following links
  bool is_regular = false;
  bool read_only = false;     // a regular file without any write permission
  uint64_t size = 0;
  // Which file it is: two infos with the same pair (both nonzero) name one
  // file, whatever paths or open files they came from.
  uint64_t device = 0;
  uint64_t inode = 0;
  // When its content (for a directory, its names) last changed, as far as
  // the file system tells: a directory whose identity and modification
  // time are the same as before holds the same names.
  int64_t modified_ns = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file; the value is its file number.
  virtual FileResult open(const std::string& path, OpenMode mode) = 0;
  // Creates a file for reading and writing; an existing one is emptied,
  // or refused with EEXIST when `exclusive`.
  virtual FileResult create(const std::string& path, bool exclusive) = 0;
  // Closes the file; its locks go with it.
  virtual FileResult close(int32_t file) = 0;
  // The positioning step of a transfer: whether the file can be positioned
  // at `offset` (EINVAL below 0 or past 4 GiB - 1).  Nothing moves; the
  // caller keeps its own file pointer.
  virtual FileResult seek(int32_t file, int64_t offset);
  // Reads up to `count` bytes at `offset`; the value is the count read (less
  // only at the end of the file).
  virtual FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) = 0;
  // A positioned read as the DOS services make it: the positioning step
  // (seek), then read_at; a failed positioning step comes back with
  // at_positioning set and nothing read.  A layer that adds nothing to
  // either step of this read hands the whole of it to the layer inside in
  // one call, so that a block read costs one call per layer, not two.
  virtual FileResult positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count);
  // Writes `count` bytes at `offset` (a gap before it reads as zeros); the
  // value is the count written.  ENOSPC when nothing more can be written.
  virtual FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) = 0;
  // The size in bytes.
  virtual FileResult size(int32_t file) = 0;
  // Cuts or extends the file to `size` bytes.
  virtual FileResult truncate(int32_t file, uint64_t size) = 0;
  // Makes what was written to the file durable.
  virtual FileResult sync(int32_t file) = 0;
  // Makes the file's bytes and size durable but not its times (the
  // cheaper flush of an overwrite in place); sync where there is no such.
  virtual FileResult sync_data(int32_t file) { return sync(file); }
  // An advisory lock on the whole file, without waiting: EWOULDBLOCK when
  // another holder has it.  Released when the file is closed or the
  // process ends.
  virtual FileResult lock(int32_t file, LockKind kind) = 0;
  // What the open file is (as stat says of a path), for telling whether a
  // file number handed over from another program still names the file it
  // should.  ENOSYS where the file system cannot say.
  virtual FileResult stat_open(int32_t file, FileInfo* info);
  // Keeps the open file, and so its lock, open in the program that replaces
  // this one (files are closed on replacement otherwise).  ENOSYS where the
  // file system cannot.
  virtual FileResult keep_across_exec(int32_t file);

  // What stands at the path; a missing path is a success with `exists` false.
  virtual FileResult stat(const std::string& path, FileInfo* info) = 0;
  // Renames a file or directory; never replaces: EEXIST when `to` exists.
  virtual FileResult rename(const std::string& from, const std::string& to) = 0;
  // Removes a file (or a link).
  virtual FileResult remove(const std::string& path) = 0;
  virtual FileResult make_directory(const std::string& path) = 0;
  // The names in a directory ("." and ".." left out), in no set order.
  virtual FileResult list_directory(const std::string& path, std::vector<std::string>* names) = 0;
};

// The file system of this process.  By default it is the host's own,
// inside a fault wrapper that the countdowns of faults.h drive, inside the
// block and open-file cache of cached_file_system.h (on only while the
// package lock is held exclusively), inside the change layer of
// change_file_system.h.
FileSystem& file_system();
// Selects the file system for the process; nullptr selects the default
// again.  Files opened before keep working on the one they were opened on.
void set_file_system(FileSystem* fs);

}  // namespace host
