// Block input and output with error reports, and the two small file
// look-ups (delete, size) that share them; see block_io.h.
#include "vrnlib/base/block_io.h"

#include "host/dos_files.h"
#include "vrnlib/base/file_errors.h"

namespace vrn {

namespace {

constexpr const char* kAccessTitle = kFileAccessTitle;
constexpr const char* kDiskFullTitle = kFileDiskFullTitle;

// Byte position of block n of size s: (n - 1) x s in 32 bits.  Block 0
// and positions past 2 GB come out negative, and the seek refuses them.
int32_t position_of_block(uint16_t block, uint16_t size) {
  uint32_t position = (static_cast<uint32_t>(block) - 1u) * static_cast<uint32_t>(size);
  return static_cast<int32_t>(position);  // modulo 2^32
}

// After a failed positioning step: shows the seek box where the error
// number calls for it and returns the error number (never 0).
int report_seek_failure(int error) {
  if (error == host::kDosErrorBadHandle || error == host::kDosErrorInvalid)
    report_file_error(kReportSeek, kAccessTitle);
  return error != 0 ? error : host::kDosErrorInvalid;
}

}  // namespace

// Each transfer is one positioned read or write; the file pointer is not
// used by any caller after a block transfer, so it is left where it was.
int32_t read_block(int16_t handle, uint16_t block, uint16_t size, uint8_t* buffer) {
  const host::FileResult read = host::dos_read_at(handle, position_of_block(block, size), buffer, size);
  if (read.ok()) return read.count();
  if (read.at_positioning) {
    report_seek_failure(read.error);
    return 0;
  }
  if (read.error == host::kDosErrorBadHandle) report_file_error(kReportRead, kAccessTitle);
  return -1;
}

int16_t write_block(int16_t handle, uint16_t block, uint16_t size, const uint8_t* buffer) {
  const host::FileResult written = host::dos_write_at(handle, position_of_block(block, size), buffer, size);
  if (!written.ok() && written.at_positioning) return static_cast<int16_t>(report_seek_failure(written.error));
  int error = 0;
  if (!written.ok()) {
    error = written.error;
  } else if (written.value != size) {
    // DOS reports a full disk as a short write without an error.
    error = host::kDosErrorNoSpace;
  }
  if (error == host::kDosErrorNoSpace)
    report_file_error(kReportDiskFull, kDiskFullTitle);
  else if (error == host::kDosErrorBadHandle)
    report_file_error(kReportWrite, kAccessTitle);
  return static_cast<int16_t>(error);
}

int32_t read_page(int16_t handle, uint16_t page, uint8_t* buffer) {
  return read_block(handle, page, kPageSize, buffer);
}

int16_t write_page(int16_t handle, uint16_t page, const uint8_t* buffer) {
  return write_block(handle, page, kPageSize, buffer);
}

int16_t delete_file(const char* path) {
  return static_cast<int16_t>(host::dos_delete(path).error);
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
