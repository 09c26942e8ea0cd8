// The rebuild of a ticker (or group/sector) data file from a later first
// date through the temporary name "QORTEMP"; see price_files.h.
//
// The ticker's file is renamed to the temporary name, a new file is made
// under the ticker's name, and the trading days from the new first date
// are copied across.  The temporary file is the only good copy of the
// user's data while this runs, so it is only ever read: days beyond its
// end read as zeros instead of growing it.  When any step after the rename
// fails, the temporary file goes back under the ticker's name; if that
// rename cannot be made, its bytes are copied back instead.
#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/prices/price_file_internal.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

constexpr int16_t kNameCells = 36;
// Far more blocks than a price file can have (65535 x 512 bytes).
constexpr uint32_t kMostCopyBlocks = 65536;

void show_rebuild_name(int16_t row, int16_t column, const char* name) {
  char shown[kNameCells + 1];
  std::snprintf(shown, sizeof shown, "%-*.*s", kNameCells, kNameCells, name);
  write_text_at(row, column, settings.dialog_text_colours, shown);
}

// Copies the bytes of `from` over `to` (created or emptied).  True when
// every byte arrived.
bool copy_file_bytes(const char* from, const char* to) {
  const int16_t source = host::dos_open(from, host::OpenMode::read).handle();
  if (source < 0) return false;
  const int16_t target = host::dos_create(to).handle();
  if (target < 0) {
    host::dos_close(source);
    return false;
  }
  bool copied = false;
  uint8_t chunk[kPriceBlockSize];
  for (uint32_t i = 0; i < kMostCopyBlocks; ++i) {
    const int32_t count = host::dos_read(source, chunk, sizeof chunk).count();
    if (count < 0) break;
    if (count == 0) {
      copied = true;
      break;
    }
    if (host::dos_write(target, chunk, static_cast<uint32_t>(count)).count() != count) break;
  }
  const bool closed = host::dos_close(target).ok();
  host::dos_close(source);
  return copied && closed;
}

// Puts the temporary file back under the ticker's name.
void restore_ticker_file(const char* path, const char* temporary) {
  if (host::dos_exists(path)) host::dos_delete(path);
  if (!host::dos_exists(path) && host::dos_rename(temporary, path).ok()) return;
  if (copy_file_bytes(temporary, path)) host::dos_delete(temporary);
}

// Writes block 1 of the new file: the temporary file's header with the
// new first date, so names, codes, the last date and the last end-of-day
// date are kept.
int16_t write_rebuilt_header(int16_t old_handle, int16_t new_handle, DayNumber first, bool group) {
  uint8_t block[kPriceBlockSize] = {};
  if (read_page(old_handle, kHeaderBlock, block) != kPriceBlockSize) return 1;
  if (group) {
    put_word(block, kGroupFirstDateOffset, first);
  } else {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", first);
    put_text_padded(block, kTickerHeaderFields[kFieldFirstDataDate].offset, digits,
                    kTickerHeaderFields[kFieldFirstDataDate].width);
    put_word(block, kTickerFirstDateOffset, first);
  }
  return write_page(new_handle, kHeaderBlock, block);
}

// Copies the trading days from `first` to the old file's last date.
int16_t copy_trading_days(const PriceFile& old_file, int16_t old_handle, PriceFile* new_file,
                          int16_t new_handle, int16_t row, int16_t date_column) {
  const char storage = old_file.kind == kGroupDataFile ? 'D' : old_file.storage_type[0];
  const char security = old_file.security_type[0];
  const int16_t size = price_record_size(storage, security);
  auto* block = static_cast<uint8_t*>(allocate(kPriceBlockSize, 0));
  uint16_t cached = 0;
  int16_t result = 0;
  bool first_day = true;
  for (int32_t day = new_file->first_date; day <= old_file.last_date; ++day) {
    if (!is_trading_day(day)) continue;
    write_text_at(row, date_column, settings.dialog_text_colours,
                  format_date(static_cast<DayNumber>(day)));
    PriceRecord record;
    const PriceSlot slot = locate_price_day(old_file.first_date, static_cast<DayNumber>(day), size);
    if (slot.block != 0) {
      if (slot.block != cached) {
        result = price_internal::load_price_block(old_handle, slot.block, block, false);
        if (result != 0) break;
        cached = slot.block;
      }
      price_internal::unpack_price_record(block, slot.offset, security, storage, &record);
    }
    result = write_price_day(new_file, first_day ? 1 : 0, new_handle,
                             static_cast<DayNumber>(day), record);
    if (result != 0) break;
    first_day = false;
  }
  release_memory(block, 0);
  return result;
}

}  // namespace

namespace {

int16_t rebuild_through_temporary(int16_t row, int16_t name_column, int16_t date_column,
                                  DayNumber new_first_date, int16_t group,
                                  char* const* field_buffers, char* path) {
  const bool is_group = group != 0;
  show_rebuild_name(row, name_column,
                    field_buffers[kFieldName] != nullptr ? field_buffers[kFieldName] : "");

  char temporary[kPricePathSize];
  const char* directory = is_group ? settings.group_sector_data_path : settings.ticker_data_path;
  const char* extension = is_group ? kGroupFileExtension : kTickerFileExtension;
  if (price_file_name(path, field_buffers[kFieldSymbol], group) != 0 ||
      build_price_file_name(temporary, directory, kRebuildTemporarySymbol, extension) != 0)
    return 1;

  if (!host::dos_rename(path, temporary).ok()) return 1;

  PriceFile old_file;
  int16_t old_handle = -1;
  if (price_internal::open_price_file_of_kind(kRebuildTemporarySymbol, 1,
                                              is_group ? kGroupDataFile : kTickerDataFile,
                                              &old_file, &old_handle) != 0) {
    restore_ticker_file(path, temporary);
    return 1;
  }

  int16_t new_handle = -1;
  int16_t result = is_group ? create_group_file(field_buffers, &new_handle)
                            : create_ticker_file(1, field_buffers, new_first_date, &new_handle);
  const bool created = result == 0;
  if (created) result = write_rebuilt_header(old_handle, new_handle, new_first_date, is_group);
  if (result == 0) {
    PriceFile new_file = old_file;
    new_file.first_date = new_first_date;
    new_file.ticker_header = nullptr;
    new_file.group_header = nullptr;
    result = copy_trading_days(old_file, old_handle, &new_file, new_handle, row, date_column);
  }
  // The caches hold blocks of files that are about to be closed.
  write_price_day(nullptr, 0, 0, 0, PriceRecord{});
  if (created && close_checked(new_handle) != 0 && result == 0) result = 1;
  if (close_price_file(&old_file, old_handle, 0, 0) != 0 && result == 0) result = 1;

  if (result != 0) {
    restore_ticker_file(path, temporary);
    return 1;
  }
  delete_file(temporary);
  return 0;
}

}  // namespace

// The rebuild is one change of the package: the file moved to QORTEMP, the
// new file written and QORTEMP deleted land together, so a program that
// dies on the way leaves the ticker's file as it was, under its name.
int16_t rebuild_price_file(int16_t row, int16_t name_column, int16_t date_column,
                           DayNumber new_first_date, int16_t group, char* const* field_buffers) {
  if (field_buffers == nullptr || field_buffers[kFieldSymbol] == nullptr) return 1;
  PackageChange change;
  change.begin();
  char path[kPricePathSize] = {};
  if (rebuild_through_temporary(row, name_column, date_column, new_first_date, group,
                                field_buffers, path) != 0)
    return 1;  // the change is abandoned: every file as it was
  if (const int error = change.commit(); error != 0) {
    write_price_day(nullptr, 0, 0, 0, PriceRecord{});
    report_change_failure(error, path);
    return 1;
  }
  return 0;
}

}  // namespace vrn
