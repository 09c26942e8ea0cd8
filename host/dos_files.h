// DOS-like file services over the selected file system (file_system.h).
//
// Paths arrive as DOS text: "\" separates directories ("/" is accepted too),
// a leading drive letter "C:" is dropped.  Where a path component does not
// exist exactly, a case-insensitive match in the same directory is used,
// since files copied from DOS disks often arrive in lower case.
//
// Handles are never below 5 (0 to 4 are DOS's standard devices).  Every
// failure gives its DOS error number in its result:
//   2 not found, 9 bad handle, 13 access denied, 17 exists, 22 invalid
//   argument, 24 too many open files, 28 no space left.
// A file with no write permission bit is read-only as the DOS attribute
// makes it: opening it for writing or creating over it fails with 13 for
// every user, root included.  Rename fails with 17 when the new name exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace host {

inline constexpr int kDosErrorNotFound = 2;
inline constexpr int kDosErrorBadHandle = 9;
inline constexpr int kDosErrorAccess = 13;
inline constexpr int kDosErrorExists = 17;
inline constexpr int kDosErrorInvalid = 22;
inline constexpr int kDosErrorTooMany = 24;
inline constexpr int kDosErrorNoSpace = 28;

enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// Maps a DOS path to the host path, resolving case-insensitively.
std::string host_path(std::string_view dos_path);

// Every service returns a FileResult: its value and, on failure, the DOS
// error number, never a number left behind for a later look.

// 3Dh: opens an existing file; the value is the handle.
FileResult dos_open(std::string_view dos_path, OpenMode mode);
// 3Ch: creates (or truncates) a file for reading and writing; the handle.
FileResult dos_create(std::string_view dos_path);
// 5Bh: creates a new file; fails with 17 when it exists.  The handle.
FileResult dos_create_new(std::string_view dos_path);
// 3Eh: closes the handle.
FileResult dos_close(int16_t handle);
// 42h: moves the file pointer; the value is the new position.
FileResult dos_seek(int16_t handle, int32_t offset, SeekFrom from);
// 3Fh: reads up to count bytes; the value is the count read (0 at the end).
FileResult dos_read(int16_t handle, void* buffer, uint32_t count);
// 40h: writes count bytes; the count written (28 when the disk is full).
FileResult dos_write(int16_t handle, const void* buffer, uint32_t count);
// 42h then 3Fh in one step: reads up to count bytes at byte `offset` from
// the start without moving the file pointer.  Fails as the pair would: 9
// for a bad handle, 22 when positioning fails (a negative offset, an
// injected seek fault, checked first), then as dos_read (injected read
// faults included).  The count read (0 at the end).  at_positioning tells
// a failure of the positioning step (a bad handle included) from one of
// the read.
FileResult dos_read_at(int16_t handle, int32_t offset, void* buffer, uint32_t count);
// 42h then 40h in one step: writes count bytes at byte `offset`, the file
// pointer left where it was.  Fails as dos_seek, then as dos_write
// (injected disk-full and write faults included).  The count written;
// at_positioning as for dos_read_at.
FileResult dos_write_at(int16_t handle, int32_t offset, const void* buffer, uint32_t count);
// 40h with count 0: truncates (or extends) the file at the current position.
FileResult dos_truncate(int16_t handle);
// 68h: commits the file: what was written to it is made durable.
FileResult dos_commit(int16_t handle);
// 41h: deletes the file.
FileResult dos_delete(std::string_view dos_path);
// 56h: renames; fails with 17 when the new name exists.
FileResult dos_rename(std::string_view old_path, std::string_view new_path);
// 39h: makes a directory.
FileResult dos_mkdir(std::string_view dos_path);
// True when the path names an existing file or directory.
bool dos_exists(std::string_view dos_path);
bool dos_is_directory(std::string_view dos_path);

// Find-first / find-next (4Eh / 4Fh) with wildcards "*" and "?" in the last
// component, matched case-insensitively in the 8.3 manner ("*.DTA").
struct FindData {
  std::string name;     // the name as it stands on disk
  uint32_t size = 0;
  uint8_t attribute = 0;  // 0x01 read-only, 0x10 directory, 0x20 archive
  // search state: the matching names of the directory as find-first read
  // them, in order, and the next one to look at.  Each is looked at again
  // when its turn comes, so one renamed or removed meanwhile is skipped and
  // none is given twice.  The names are let go when the search ends; a new
  // find-first on the same record replaces them.
  std::string directory;
  std::string pattern;
  uint8_t search_attributes = 0;
  std::vector<std::string> matches;
  size_t next_index = 0;
};
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Returns 0 and fills `found`, or the error number (2 or 18 no more files).
// Ordinary files always match; directories only when `attributes` has 0x10.
int dos_find_first(std::string_view dos_pattern, uint8_t attributes, FindData* found);
int dos_find_next(FindData* found);

// DOS 8.3 wildcard match, case-insensitive. Exposed for tests.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// Number of handles open now (for tests that check nothing leaks).
int dos_open_handle_count();
// Closes every handle (process end, tests).
void dos_close_all();

// The directory name maps of this process, as bytes for the program that
// replaces it (host/name_map_handover.h); "" when there are none.  A
// program that never looked at a name map (name_maps_looked_at false)
// leaves the previous program's hand-over to the next one as it came.
std::string name_maps_for_next_program();
bool name_maps_looked_at();

}  // namespace host
