// The file error report made for every file failure, and the checked open
// and close that every file goes through.  The report reaches the user
// through the reporter the screen layer installs at start: the file error
// box (vrnlib/screen/file_error_box.h), which uses fixed colours and puts
// back every screen cell it covered.  check_open and close_checked take
// the error number from the result they check.
#pragma once

#include <cstdint>

#include "host/file_result.h"

namespace vrn {

// Report codes.
enum : int16_t {
  kReportNone = 0,
  kReportSeek = 1,
  kReportDiskFull = 2,
  kReportWrite = 3,
  kReportRead = 4,
  kReportTooManyFiles = 5,
  kReportNotFound = 6,
  kReportExists = 7,
  kReportReadOnly = 8,
  kReportOpen = 9,
  kReportClose = 10,
  // A file whose own structure is unsound (a keyed pair, a ticker data
  // file's header): it is not used, so that nothing is stored into it.
  kReportDamaged = 11,
};

// The titles of the file access boxes of block transfers.
inline constexpr char kFileAccessTitle[] = "FILE ACCESS ERROR";
inline constexpr char kFileDiskFullTitle[] = "FILE ACCESS ERROR - OUT OF DISK SPACE";

// Counts the report and hands it to the installed reporter (nothing is
// shown when none is installed).
void report_file_error(int16_t code, const char* title);
// Shows one report to the user and returns once the user has seen it.
using FileErrorReporter = void (*)(int16_t code, const char* title);
void set_file_error_reporter(FileErrorReporter reporter);
// How many file error boxes have been shown since the program started.  An
// operation whose failures reach the user only as a box (a keyed store
// over a full disk, say) has failed when this count moved during it.
uint32_t file_errors_shown();
// Notes that need no answer, shown on the message line: what became of a
// change that a program left unfinished, found when its files were opened
// again (name: the file or list, as the user knows it).
enum : int16_t {
  kNoteNone = 0,
  kNoteChangeDropped = 1,   // only begun: no file had changed
  kNoteChangePutRight = 2,  // played back: every file as before or as after it
};
void report_file_note(int16_t code, const char* name);
using FileNoteReporter = void (*)(int16_t code, const char* name);
void set_file_note_reporter(FileNoteReporter reporter);

// Checks the result of an open: 0 for a valid handle; -1 for a missing
// file when quiet; 1 after a box.
int16_t check_open(const host::FileResult& opened, const char* path, int16_t quiet);
// 0 on success, 1 after a box.
int16_t close_checked(int16_t handle);
// Tells the user that the file at `path` is damaged and was left as it is:
// the box of kReportDamaged titled "DAMAGED FILE - " and the path (cut to
// 60 characters), which points to the shell's Check and Repair.
void report_damaged_file(const char* path);

}  // namespace vrn
