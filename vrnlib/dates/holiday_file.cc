// Loading and storing a year's holiday record in "holiday.idx" (layout in
// holidays.h).  The file is a cache of computed tables that other programs
// of the package may also have edited; a record read back is used as it
// stands.  Failing to open, create or write the file is silent: the year
// then simply has no holidays.  Reads go through the block reader and its
// error box like every other file read.
#include <cstdint>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/dates/holidays.h"

namespace vrn {
namespace {

constexpr int kYearOffset = 0;
constexpr int kNamesOffset = 2;
constexpr int kTableOffset = 202;
constexpr int16_t kFirstFileHandle = 5;

// Record n (from 1) of the file holds year 1969 + n.
uint16_t record_number_of_year(int16_t year) { return static_cast<uint16_t>(year - kFirstHolidayYear + 1); }

int32_t record_offset_of_year(int16_t year) { return (static_cast<int32_t>(year) - kFirstHolidayYear) * kHolidayRecordBytes; }

void encode_holiday_record(int16_t year, uint8_t* record) {
  put_word_le(record, kYearOffset, year);
  // The names are raw 20-byte fields and travel byte for byte.
  std::memcpy(record + kNamesOffset, holiday_names, sizeof holiday_names);
  for (int s = 0; s < kHolidaySlots; ++s) put_word_le(record, kTableOffset + 2 * s, holiday_table[s]);
}

void decode_holiday_record(const uint8_t* record) {
  std::memcpy(holiday_names, record + kNamesOffset, sizeof holiday_names);
  for (int s = 0; s < kHolidaySlots; ++s) holiday_table[s] = get_word(record, kTableOffset + 2 * s);
}

// Writes zero bytes from the end of the file up to `offset`, so that the
// records of years never stored are defined gaps.  False when a write
// failed.
bool fill_gap_before(int16_t handle, int32_t offset) {
  const host::FileResult end = host::dos_seek(handle, 0, host::SeekFrom::end);
  if (!end.ok()) return false;
  const uint32_t size = static_cast<uint32_t>(end.value);
  static const uint8_t kZeros[512] = {};
  int32_t at = static_cast<int32_t>(size);
  while (at < offset) {
    int32_t count = offset - at < 512 ? offset - at : 512;
    if (host::dos_write(handle, kZeros, static_cast<uint32_t>(count)).count() != count) return false;
    at += count;
  }
  return true;
}

// Writes the year's record; false when anything failed.  Quiet: the
// holiday file shows no error boxes for its writes.
bool write_holiday_record(int16_t handle, int16_t year) {
  uint8_t record[kHolidayRecordBytes] = {};
  encode_holiday_record(year, record);
  int32_t offset = record_offset_of_year(year);
  if (!fill_gap_before(handle, offset)) return false;
  if (!host::dos_seek(handle, offset, host::SeekFrom::start).ok()) return false;
  return host::dos_write(handle, record, kHolidayRecordBytes).count() == kHolidayRecordBytes;
}

void close_holiday_file(int16_t handle) { close_checked(handle); }

}  // namespace

int16_t load_holiday_year(int16_t year) {
  if (year < kFirstHolidayYear) {
    clear_holiday_table();
    return 0;
  }
  int16_t handle = host::dos_open(kHolidayFileName, host::OpenMode::read_write).handle();
  if (handle < kFirstFileHandle) {
    // Missing or read-only: compute the year and try to keep it.
    build_holiday_table(year);
    return store_holiday_year(year);
  }
  uint8_t record[kHolidayRecordBytes] = {};
  int32_t count = read_block(handle, record_number_of_year(year), kHolidayRecordBytes, record);
  int16_t stored_year = count >= 2 ? get_word(record, kYearOffset) : 0;
  if (stored_year == year) {
    decode_holiday_record(record);
    close_holiday_file(handle);
    return 1;
  }
  // A gap, a damaged record or the end of the file: rebuild the record.
  close_holiday_file(handle);
  build_holiday_table(year);
  return store_holiday_year(year);
}

int16_t store_holiday_year(int16_t year) {
  if (year < kFirstHolidayYear) {
    clear_holiday_table();
    return 0;
  }
  host::FileResult opened = host::dos_open(kHolidayFileName, host::OpenMode::read_write);
  // Only a missing file is created.  Creating over a file that exists but
  // would not open (too many files open, say) would empty it and lose the
  // records other programs may have edited.
  if (opened.error == host::kDosErrorNotFound) opened = host::dos_create_new(kHolidayFileName);
  const int16_t handle = opened.handle();
  if (handle < kFirstFileHandle) {
    clear_holiday_table();
    return 0;
  }
  restore_cleared_holiday_names();
  bool written = write_holiday_record(handle, year);
  close_holiday_file(handle);
  if (!written) {
    clear_holiday_table();
    return 0;
  }
  return 1;
}

}  // namespace vrn
