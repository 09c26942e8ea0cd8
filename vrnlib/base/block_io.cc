// Block input and output with error reports, and the two small file
// look-ups (delete, size) that share them; see block_io.h.
//
// Every block operation leaves the error number cleared when it returns,
// so that a later check of it never sees an old failure.
#include "vrnlib/base/block_io.h"

#include "host/dos_files.h"
#include "host/virtual_pc.h"
#include "vrnlib/base/file_errors.h"

namespace vrn {

namespace {

constexpr const char* kAccessTitle = "FILE ACCESS ERROR";
constexpr const char* kDiskFullTitle = "FILE ACCESS ERROR - OUT OF DISK SPACE";

// Byte position of block n of size s: (n - 1) x s in 32 bits.  Block 0
// and positions past 2 GB come out negative, and the seek refuses them.
int32_t position_of_block(uint16_t block, uint16_t size) {
  uint32_t position = (static_cast<uint32_t>(block) - 1u) * static_cast<uint32_t>(size);
  return static_cast<int32_t>(position);  // modulo 2^32
}

// After a failed positioning step: shows the seek box where the error
// number calls for it and returns the error number (never 0).
int report_seek_failure() {
  int error = host::pc().error_number;
  if (error == host::kDosErrorBadHandle || error == host::kDosErrorInvalid)
    report_file_error(kReportSeek, kAccessTitle);
  return error != 0 ? error : host::kDosErrorInvalid;
}

}  // namespace

// Each transfer is one positioned read or write; the file pointer is not
// used by any caller after a block transfer, so it is left where it was.
int32_t read_block(int16_t handle, uint16_t block, uint16_t size, uint8_t* buffer) {
  bool positioned = false;
  int32_t result = host::dos_read_at(handle, position_of_block(block, size), buffer, size, &positioned);
  if (!positioned) {
    report_seek_failure();
    result = 0;
  } else if (result < 0) {
    result = -1;
    if (host::pc().error_number == host::kDosErrorBadHandle)
      report_file_error(kReportRead, kAccessTitle);
  }
  host::pc().error_number = 0;
  return result;
}

int16_t write_block(int16_t handle, uint16_t block, uint16_t size, const uint8_t* buffer) {
  bool positioned = false;
  int32_t written =
      host::dos_write_at(handle, position_of_block(block, size), buffer, size, &positioned);
  int error = 0;
  if (!positioned) {
    error = report_seek_failure();
  } else {
    if (written < 0) {
      error = host::pc().error_number;
      if (error == 0) error = host::kDosErrorBadHandle;
    } else if (written != size) {
      // DOS reports a full disk as a short write without an error.
      error = host::kDosErrorNoSpace;
    }
    if (error == host::kDosErrorNoSpace)
      report_file_error(kReportDiskFull, kDiskFullTitle);
    else if (error == host::kDosErrorBadHandle)
      report_file_error(kReportWrite, kAccessTitle);
  }
  host::pc().error_number = 0;
  return static_cast<int16_t>(error);
}

int32_t read_page(int16_t handle, uint16_t page, uint8_t* buffer) {
  return read_block(handle, page, kPageSize, buffer);
}

int16_t write_page(int16_t handle, uint16_t page, const uint8_t* buffer) {
  return write_block(handle, page, kPageSize, buffer);
}

int16_t delete_file(const char* path) {
  if (host::dos_delete(path) == 0) return 0;
  return static_cast<int16_t>(host::pc().error_number);
}

int16_t file_size(const char* path, uint32_t* size) {
  // The search state lives in this call's own record, so no other search
  // in progress (an Include New Data Files scan, say) is disturbed.
  host::FindData found;
  constexpr uint8_t kAttributes =
      host::kAttrReadOnly | host::kAttrHidden | host::kAttrSystem | host::kAttrArchive;
  int error = host::dos_find_first(path, kAttributes, &found);
  if (error != 0) return static_cast<int16_t>(error);
  *size = found.size;
  return 0;
}

}  // namespace vrn
