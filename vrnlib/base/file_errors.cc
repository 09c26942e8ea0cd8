// The file error report and the checked open and close; see file_errors.h.
#include "vrnlib/base/file_errors.h"

#include <cstdio>

#include "host/dos_files.h"

namespace vrn {

namespace {

// How much of a path the open-error title shows.
constexpr int kTitlePathMaximum = 60;

uint32_t g_file_errors_shown = 0;
FileErrorReporter g_reporter = nullptr;
FileNoteReporter g_note_reporter = nullptr;

}  // namespace

uint32_t file_errors_shown() { return g_file_errors_shown; }

void set_file_error_reporter(FileErrorReporter reporter) { g_reporter = reporter; }

void report_file_error(int16_t code, const char* title) {
  ++g_file_errors_shown;
  if (g_reporter != nullptr) g_reporter(code, title);
}

void set_file_note_reporter(FileNoteReporter reporter) { g_note_reporter = reporter; }

void report_file_note(int16_t code, const char* name) {
  if (g_note_reporter != nullptr) g_note_reporter(code, name != nullptr ? name : "");
}

int16_t check_open(const host::FileResult& opened, const char* path, int16_t quiet) {
  constexpr int16_t kFirstFileHandle = 5;
  const int16_t handle = opened.handle();
  if (handle >= kFirstFileHandle) return 0;
  int16_t code = kReportOpen;
  if (handle == -1) {
    switch (opened.error) {
      case host::kDosErrorTooMany: code = kReportTooManyFiles; break;
      case host::kDosErrorNotFound: code = kReportNotFound; break;
      case host::kDosErrorAccess: code = kReportReadOnly; break;
      case host::kDosErrorExists: code = kReportExists; break;
      default: code = kReportOpen; break;
    }
  }
  if (code == kReportNotFound && quiet != 0) return -1;

  char title[18 + kTitlePathMaximum + 1];
  std::snprintf(title, sizeof title, "FILE OPEN ERROR - %.*s", kTitlePathMaximum,
                path != nullptr ? path : "");
  report_file_error(code, title);
  return 1;
}

void report_damaged_file(const char* path) {
  char title[15 + kTitlePathMaximum + 1];
  std::snprintf(title, sizeof title, "DAMAGED FILE - %.*s", kTitlePathMaximum,
                path != nullptr ? path : "");
  report_file_error(kReportDamaged, title);
}

int16_t close_checked(int16_t handle) {
  constexpr int16_t kLastDeviceHandle = 4;
  int16_t result = 0;
  if (handle <= kLastDeviceHandle) {
    char title[48];
    std::snprintf(title, sizeof title, "File close error - File handle = %d", handle);
    report_file_error(kReportClose, title);
    result = 1;
  } else if (!host::dos_close(handle).ok()) {
    report_file_error(kReportClose, "");
    result = 1;
  }
  return result;
}

}  // namespace vrn
