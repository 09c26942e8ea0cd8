// Reading and writing one day of a price file through one-block caches;
// see price_files.h.
//
// Each day routine keeps its own block buffer and the number of the block
// in it, so consecutive days of one file cost one block read per block.
// The cache does not know which file its block came from: callers pass the
// reload flag on their first access after opening a file, and on every
// access when they work with several files at once.  A day written
// through write_price_day makes the read buffer load its block again, so
// a caller that reads and writes one file may read with reload 0.
//
// A day written after the header's last date moves the last-date word on
// disk at once (the end-of-day word is left to the close): the header's
// first and last dates are what tells a file with data from an empty one,
// and what bounds every listing, report and rebuild, so a day typed by
// hand must count even when the file is closed without a header update.
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_file_internal.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {

namespace {

struct BlockCache {
  uint8_t block[kPriceBlockSize] = {};
  uint16_t number = 0;  // 0: nothing cached
};

BlockCache read_cache;
BlockCache ticker_write_cache;
BlockCache group_write_cache;

// Makes `number` the cached block (loading it when needed).
int16_t fetch_block(BlockCache& cache, int16_t reload, int16_t handle, uint16_t number) {
  if (number == cache.number && reload == 0) return 0;
  const int16_t result = price_internal::load_price_block(handle, number, cache.block, true);
  cache.number = result == 0 ? number : 0;
  return result;
}

void pack_price_record(uint8_t* block, int offset, char security_type, char storage_type,
                       const PriceRecord& record) {
  const int width = price_field_width(storage_type);
  pack_price(block, offset, record.open, storage_type);
  pack_price(block, offset + width, record.high, storage_type);
  pack_price(block, offset + 2 * width, record.low, storage_type);
  pack_price(block, offset + 3 * width, record.close, storage_type);
  put_long_le(block, offset + 4 * width, record.volume);
  if (has_second_count(security_type)) put_long_le(block, offset + 4 * width + 4, record.second_count);
}

// Puts `day` into the last-date word of block 1, leaving every other
// header byte as it is.  0, or the failure code.
int16_t store_last_date(int16_t handle, bool group, DayNumber day) {
  uint8_t header[kPriceBlockSize];
  if (read_page(handle, kHeaderBlock, header) != kPriceBlockSize) return 1;
  put_word(header, group ? kGroupLastDateOffset : kTickerLastDateOffset, day);
  return write_page(handle, kHeaderBlock, header);
}

}  // namespace

namespace price_internal {

int16_t file_ends_before(int16_t handle, uint16_t block) {
  const host::FileResult end = host::dos_seek(handle, 0, host::SeekFrom::end);
  if (!end.ok()) {
    report_file_error(kReportSeek, "FILE ACCESS ERROR");
    return -1;
  }
  const uint32_t size = static_cast<uint32_t>(end.value);
  return size / kPriceBlockSize < block ? 1 : 0;
}

int16_t load_price_block(int16_t handle, uint16_t block, uint8_t* buffer, bool grow) {
  const int32_t count = read_page(handle, block, buffer);
  if (count == kPriceBlockSize) return 0;
  if (count < 0) return 1;
  // A short read is the end of the file only when the file really ends
  // before this block; otherwise (a failed positioning) nothing may be
  // written over the blocks that are there.
  if (file_ends_before(handle, block) != 1) return 1;
  const host::FileResult end = host::dos_seek(handle, 0, host::SeekFrom::end);
  const uint32_t size = end.ok() ? static_cast<uint32_t>(end.value) : 0;
  const uint32_t whole_blocks = size / kPriceBlockSize;
  std::memset(buffer, 0, kPriceBlockSize);
  if (!grow) return 0;
  // A file shorter than its header keeps what it has of block 1.
  uint32_t from = whole_blocks + 1;
  if (from < kHeaderBlock + 1) from = kHeaderBlock + 1;
  for (uint32_t b = from; b <= block; ++b) {
    const int16_t result = write_page(handle, static_cast<uint16_t>(b), buffer);
    if (result != 0) return result;
  }
  return 0;
}

void unpack_price_record(const uint8_t* block, int offset, char security_type, char storage_type,
                         PriceRecord* record) {
  const int width = price_field_width(storage_type);
  record->open = unpack_price(block, offset, storage_type);
  record->high = unpack_price(block, offset + width, storage_type);
  record->low = unpack_price(block, offset + 2 * width, storage_type);
  record->close = unpack_price(block, offset + 3 * width, storage_type);
  record->volume = get_long(block, offset + 4 * width);
  record->second_count = has_second_count(security_type) ? get_long(block, offset + 4 * width + 4) : 0;
}

}  // namespace price_internal

int16_t read_price_day(int16_t reload, int16_t handle, char security_type, char storage_type,
                       DayNumber first_date, DayNumber day, PriceRecord* record) {
  PriceRecord unused;
  if (record == nullptr) record = &unused;
  if (handle == 0) {
    read_cache.number = 0;
    return 0;
  }
  *record = PriceRecord{};
  const int16_t size = price_record_size(storage_type, security_type);
  const PriceSlot slot = locate_price_day(first_date, day, size);
  if (slot.block == 0) return 0;  // before the first date: no record
  const int16_t result = fetch_block(read_cache, reload, handle, slot.block);
  if (result != 0) return result;
  price_internal::unpack_price_record(read_cache.block, slot.offset, security_type, storage_type,
                                      record);
  return 0;
}

int16_t write_price_day(PriceFile* file, int16_t reload, int16_t handle, DayNumber day,
                        const PriceRecord& record) {
  if (handle == 0) {
    ticker_write_cache.number = 0;
    group_write_cache.number = 0;
    return 0;
  }
  if (file == nullptr) return -1;
  const bool group = file->kind == kGroupDataFile;
  // A group file holds its prices as 'D'.
  const char storage = group ? kDecimalType : file->storage_type[0];
  const char security = file->security_type[0];
  BlockCache& cache = group ? group_write_cache : ticker_write_cache;
  const PriceSlot slot = locate_price_day(file->first_date, day, price_record_size(storage, security));
  if (slot.block == 0) return -2;  // would land in the header

  int16_t result = fetch_block(cache, reload, handle, slot.block);
  if (result != 0) return result;
  pack_price_record(cache.block, slot.offset, security, storage, record);
  // The read buffer may hold this block as it was before the write.
  read_cache.number = 0;
  result = write_page(handle, slot.block, cache.block);
  if (result != 0) {
    cache.number = 0;  // the disk no longer matches the buffer
    return result;
  }

  if (day > file->last_date) {
    // The dates move only once the header on disk says so too; a failed
    // header write leaves them, so that writing the day again retries it.
    result = store_last_date(handle, group, day);
    if (result != 0) return result;
    DayNumber* header_last = nullptr;
    DayNumber* header_previous = nullptr;
    if (file->ticker_header != nullptr) {
      header_last = &file->ticker_header->last_date;
      header_previous = &file->ticker_header->previous_last_date;
    } else if (file->group_header != nullptr) {
      header_last = &file->group_header->last_date;
      header_previous = &file->group_header->previous_last_date;
    }
    if (header_previous != nullptr) *header_previous = file->last_date;
    file->last_date = day;
    if (header_last != nullptr) *header_last = day;
  }
  return result;
}

}  // namespace vrn
