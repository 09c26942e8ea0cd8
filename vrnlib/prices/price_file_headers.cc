// Creating and opening ticker and group/sector data files, keeping a
// ticker data file's header in step with the master ticker list, and
// putting the header back when a file is closed; see price_files.h.
//
// Every header byte goes through the byte-field helpers; a header block
// is always a whole 512-byte buffer, so no field can reach past it.
#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/prices/price_file_internal.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {

namespace {

const char* buffer_text(char* const* buffers, int field) {
  if (buffers == nullptr || buffers[field] == nullptr) return "";
  return buffers[field];
}

// A symbol that names no file is treated as a file that is not there:
// -1 when quiet, otherwise the not-found box titled with the symbol.
int16_t refuse_symbol(const char* symbol, int16_t quiet) {
  char shown[kSymbolWidth + 1] = {};
  if (symbol != nullptr) std::snprintf(shown, sizeof shown, "%s", symbol);
  return check_open(host::file_error(host::kDosErrorNotFound), shown, quiet);
}

// Opens for reading and writing, creating the file; `truncate` empties an
// existing one.
host::FileResult open_creating(const char* path, int16_t truncate) {
  if (truncate != 0) return host::dos_create(path);
  const host::FileResult opened = host::dos_open(path, host::OpenMode::read_write);
  if (opened.error == host::kDosErrorNotFound) return host::dos_create_new(path);
  return opened;
}

// Writes blocks 1 to 5 as zeros; 0 or the first failure.
int16_t write_new_file_blocks(int16_t handle) {
  uint8_t zeros[kPriceBlockSize] = {};
  for (uint16_t block = 1; block <= kNewFileBlocks; ++block) {
    const int16_t result = write_page(handle, block, zeros);
    if (result != 0) return result;
  }
  return 0;
}

// Creates the file at `path` with five zero blocks and the header; on
// failure the file is closed again.
int16_t create_price_file(const char* path, int16_t truncate, const uint8_t* header,
                          int16_t* handle) {
  const host::FileResult opened = open_creating(path, truncate);
  *handle = opened.handle();
  const int16_t open_result = check_open(opened, path, 0);
  if (open_result != 0) {
    *handle = -1;
    return open_result;
  }
  int16_t result = write_new_file_blocks(*handle);
  if (result == 0) result = write_page(*handle, kHeaderBlock, header);
  if (result != 0) {
    close_checked(*handle);
    *handle = -1;
  }
  return result;
}

void put_dates(uint8_t* block, int first_offset, DayNumber first, DayNumber last,
               DayNumber final_date) {
  put_word(block, first_offset, first);
  put_word(block, first_offset + 2, last);
  put_word(block, first_offset + 4, final_date);
}

void put_ticker_fields(uint8_t* block, const TickerHeader& header) {
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f)
    put_text_padded(block, kTickerHeaderFields[f].offset, header.fields[f],
                    kTickerHeaderFields[f].width);
}

// The group symbol as its header keeps it: without a leading "$".
const char* group_header_symbol(const char* symbol) {
  return symbol[0] == '$' ? symbol + 1 : symbol;
}

void put_group_fields(uint8_t* block, const GroupHeader& header) {
  put_text_padded(block, kGroupSymbolField.offset, header.symbol, kGroupSymbolField.width);
  put_text_padded(block, kGroupNameField.offset, header.name, kGroupNameField.width);
  put_text_padded(block, kGroupTypeField.offset, header.type_code, kGroupTypeField.width);
  put_text_padded(block, kGroupSecondCodeField.offset, header.second_code,
                  kGroupSecondCodeField.width);
  std::memcpy(block + kGroupMemberOffset, header.members, kGroupMemberBytes);
}

// Opens an existing price file (in `mode`) and reads block 1 (zeros where
// a short file ends).  With `for_writing` a ticker data file whose header
// is not sound is shown as damaged and closed again, unchanged.  0, -1, or
// the failure code; the file is open only on 0.
int16_t open_and_read_header(const char* path, const char* symbol, int16_t quiet, int16_t* handle,
                             uint8_t* block, host::OpenMode mode = host::OpenMode::read_write,
                             bool for_writing = false) {
  if (path[0] == '\0') return refuse_symbol(symbol, quiet);
  const host::FileResult opened = host::dos_open(path, mode);
  *handle = opened.handle();
  const int16_t result = check_open(opened, path, quiet);
  if (result != 0) {
    *handle = -1;
    return result;
  }
  std::memset(block, 0, kPriceBlockSize);
  // A file shorter than one block gives a header of what it holds; a short
  // read of a whole block is a failure, never an empty header.
  const int32_t count = read_page(*handle, kHeaderBlock, block);
  if (count < 0 ||
      (count < kPriceBlockSize && price_internal::file_ends_before(*handle, kHeaderBlock) != 1)) {
    close_checked(*handle);
    *handle = -1;
    return 1;
  }
  if (for_writing && ticker_header_damage(block, count) != nullptr) {
    // Days are placed by the header's dates and packed by its storage
    // type: a file without a sound header would be grown or overwritten
    // at places that mean nothing.
    close_checked(*handle);
    *handle = -1;
    report_damaged_file(path);
    return 1;
  }
  return 0;
}

}  // namespace

const char* ticker_header_damage(const uint8_t* block, int32_t count) {
  if (count < kPriceBlockSize) return "shorter than its header block";
  if (std::memcmp(block + kTickerSignatureOffset, kTickerSignature, 5) != 0)
    return "header signature ZQORZ missing";
  const uint8_t storage = block[kTickerHeaderFields[kFieldStorageType].offset];
  if (storage == 0 || std::strchr("FID4", storage) == nullptr) return "unknown storage type";
  // A reduce to a first date past the last day with data leaves the first
  // date after the last date, with the first data date field naming the
  // same day; without that agreement the dates are damage.
  const DayNumber first = get_word_biased(block, kTickerFirstDateOffset);
  if (first > get_word_biased(block, kTickerLastDateOffset)) {
    char digits[kTickerHeaderFields[kFieldFirstDataDate].width + 1] = {};
    get_text(block, kTickerHeaderFields[kFieldFirstDataDate].offset, digits,
             kTickerHeaderFields[kFieldFirstDataDate].width);
    if (day_number_from_digits(digits) != first) return "first date after the last date";
  }
  return nullptr;
}

int16_t create_ticker_file(int16_t truncate, char* const* field_buffers, DayNumber first_date,
                           int16_t* handle) {
  int16_t unused = -1;
  if (handle == nullptr) handle = &unused;
  *handle = -1;
  const char* symbol = buffer_text(field_buffers, kFieldSymbol);
  char path[kPricePathSize];
  if (price_file_name(path, symbol, 0) != 0) return refuse_symbol(symbol, 0);

  uint8_t header[kPriceBlockSize] = {};
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f)
    put_text_padded(header, kTickerHeaderFields[f].offset, buffer_text(field_buffers, f),
                    kTickerHeaderFields[f].width);
  put_text(header, kTickerSignatureOffset, kTickerSignature);
  put_dates(header, kTickerFirstDateOffset, first_date, first_date, first_date);
  return create_price_file(path, truncate, header, handle);
}

namespace {

// Takes the eleven text fields and the three date words of block 1.
void take_ticker_header(const uint8_t* block, TickerHeader* header) {
  *header = TickerHeader{};
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f)
    get_text(block, kTickerHeaderFields[f].offset, header->fields[f], kTickerHeaderFields[f].width);
  header->first_date = get_word_biased(block, kTickerFirstDateOffset);
  header->last_date = get_word_biased(block, kTickerLastDateOffset);
  header->last_final_date = get_word_biased(block, kTickerLastFinalDateOffset);
  header->previous_last_date = header->last_date;
}

}  // namespace

int16_t open_ticker_file(const char* symbol, int16_t quiet, int16_t* handle,
                         TickerHeader* header) {
  int16_t unused = -1;
  if (handle == nullptr) handle = &unused;
  *handle = -1;
  char path[kPricePathSize];
  price_file_name(path, symbol, 0);
  uint8_t block[kPriceBlockSize];
  const int16_t result =
      open_and_read_header(path, symbol, quiet, handle, block, host::OpenMode::read_write, true);
  if (result != 0 || header == nullptr) return result;
  take_ticker_header(block, header);
  return 0;
}

int16_t read_ticker_file_header(const char* symbol, int16_t quiet, TickerHeader* header) {
  char path[kPricePathSize];
  price_file_name(path, symbol, 0);
  uint8_t block[kPriceBlockSize];
  int16_t handle = -1;
  const int16_t result = open_and_read_header(path, symbol, quiet, &handle, block, host::OpenMode::read);
  if (result != 0) return result;
  const int16_t closed = close_checked(handle);
  if (header != nullptr) take_ticker_header(block, header);
  return closed;
}

int16_t sync_ticker_file_header(char* const* field_buffers, const uint16_t* field_offsets) {
  const char* symbol = buffer_text(field_buffers, kFieldSymbol);
  char path[kPricePathSize];
  price_file_name(path, symbol, 0);
  int16_t handle = -1;
  uint8_t block[kPriceBlockSize];
  int16_t result = open_and_read_header(path, symbol, 0, &handle, block, host::OpenMode::read_write, true);
  if (result != 0) return result;
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f) {
    int width = kTickerHeaderFields[f].width;
    if (field_offsets != nullptr && field_offsets[f + 1] > field_offsets[f]) {
      const int listed = field_offsets[f + 1] - field_offsets[f];
      if (listed < width) width = listed;
    }
    put_text_padded(block, kTickerHeaderFields[f].offset, buffer_text(field_buffers, f), width);
  }
  result = write_page(handle, kHeaderBlock, block);
  const int16_t closed = close_checked(handle);
  return result != 0 ? result : closed;
}

namespace {

enum class Contents { empty, data, unreadable };

// Whether anything but zeros follows the header block, read to the end of
// the file.  A failed read has been shown by the block read.
Contents contents_after_header(int16_t handle) {
  uint8_t block[kPriceBlockSize];
  for (uint32_t b = kHeaderBlock + 1; b <= UINT16_MAX; ++b) {
    const int32_t count = read_page(handle, static_cast<uint16_t>(b), block);
    if (count < 0) return Contents::unreadable;
    for (int32_t i = 0; i < count; ++i)
      if (block[i] != 0) return Contents::data;
    if (count < kPriceBlockSize) {
      // The end of the file, unless the positioning failed.
      return price_internal::file_ends_before(handle, static_cast<uint16_t>(b)) == 1
                 ? Contents::empty
                 : Contents::unreadable;
    }
  }
  return Contents::data;  // longer than block numbers reach: not an empty file
}

}  // namespace

int16_t restart_empty_ticker_file(const char* symbol, DayNumber first_date) {
  char path[kPricePathSize];
  price_file_name(path, symbol, 0);
  int16_t handle = -1;
  uint8_t block[kPriceBlockSize];
  int16_t result = open_and_read_header(path, symbol, 0, &handle, block, host::OpenMode::read_write, true);
  if (result != 0) return result;
  const DayNumber first = get_word_biased(block, kTickerFirstDateOffset);
  const DayNumber last = get_word_biased(block, kTickerLastDateOffset);
  const DayNumber final_date = get_word_biased(block, kTickerLastFinalDateOffset);
  const bool in_place = first == first_date && last == first_date && final_date == first_date;
  // Only a whole header of a file without data moves: the days of a file
  // are placed by its first date, so a file with data keeps it.
  const int16_t short_header =
      in_place || last > first ? 0 : price_internal::file_ends_before(handle, kHeaderBlock);
  if (short_header < 0) result = 1;  // a failed positioning, shown already
  if (!in_place && last <= first && short_header == 0) {
    const Contents contents = contents_after_header(handle);
    if (contents == Contents::unreadable) {
      result = 1;
    } else if (contents == Contents::empty) {
      put_dates(block, kTickerFirstDateOffset, first_date, first_date, first_date);
      result = write_page(handle, kHeaderBlock, block);
    }
  }
  const int16_t closed = close_checked(handle);
  return result != 0 ? result : closed;
}

bool ticker_file_holds_records(const char* symbol) {
  char path[kPricePathSize];
  price_file_name(path, symbol, 0);
  int16_t handle = -1;
  uint8_t block[kPriceBlockSize];
  const int16_t result = open_and_read_header(path, symbol, 1, &handle, block);
  if (result == -1) return false;
  if (result != 0) return true;
  const bool holds = contents_after_header(handle) != Contents::empty;
  close_checked(handle);
  return holds;
}

int16_t create_group_file(char* const* field_buffers, int16_t* handle) {
  int16_t unused = -1;
  if (handle == nullptr) handle = &unused;
  *handle = -1;
  const char* symbol = buffer_text(field_buffers, kGroupFieldSymbol);
  char path[kPricePathSize];
  if (price_file_name(path, symbol, 1) != 0) return refuse_symbol(symbol, 0);

  uint8_t header[kPriceBlockSize] = {};
  put_text_padded(header, kGroupSymbolField.offset, group_header_symbol(symbol),
                  kGroupSymbolField.width);
  put_text_padded(header, kGroupNameField.offset, buffer_text(field_buffers, kGroupFieldName),
                  kGroupNameField.width);
  put_text_padded(header, kGroupTypeField.offset, buffer_text(field_buffers, kGroupFieldType),
                  kGroupTypeField.width);
  put_text_padded(header, kGroupSecondCodeField.offset,
                  buffer_text(field_buffers, kGroupFieldSecondCode), kGroupSecondCodeField.width);
  put_text(header, kGroupSignatureOffset, kGroupSignature);
  const DayNumber first = day_number_from_digits(buffer_text(field_buffers, kGroupFieldFirstDate));
  put_dates(header, kGroupFirstDateOffset, first, first, first);
  if (field_buffers != nullptr && field_buffers[kGroupFieldMembers] != nullptr)
    std::memcpy(header + kGroupMemberOffset, field_buffers[kGroupFieldMembers], kGroupMemberBytes);
  return create_price_file(path, 0, header, handle);
}

int16_t open_group_file(const char* symbol, int16_t quiet, int16_t* handle, GroupHeader* header) {
  int16_t unused = -1;
  if (handle == nullptr) handle = &unused;
  *handle = -1;
  char path[kPricePathSize];
  price_file_name(path, symbol, 1);
  uint8_t block[kPriceBlockSize];
  const int16_t result = open_and_read_header(path, symbol, quiet, handle, block);
  if (result != 0 || header == nullptr) return result;
  *header = GroupHeader{};
  get_text(block, kGroupSymbolField.offset, header->symbol, kGroupSymbolField.width);
  get_text(block, kGroupNameField.offset, header->name, kGroupNameField.width);
  get_text(block, kGroupTypeField.offset, header->type_code, kGroupTypeField.width);
  get_text(block, kGroupSecondCodeField.offset, header->second_code, kGroupSecondCodeField.width);
  header->first_date = get_word_biased(block, kGroupFirstDateOffset);
  header->last_date = get_word_biased(block, kGroupLastDateOffset);
  header->last_final_date = get_word_biased(block, kGroupLastFinalDateOffset);
  header->previous_last_date = header->last_date;
  std::memcpy(header->members, block + kGroupMemberOffset, kGroupMemberBytes);
  return 0;
}

namespace {
// A one-character code and its terminator.
void copy_code(char* code, const char* text) {
  code[0] = text[0];
  code[1] = '\0';
}
}  // namespace

namespace price_internal {

void release_price_headers(PriceFile* file) {
  if (file == nullptr) return;
  if (file->ticker_header != nullptr) release_memory(file->ticker_header, 0);
  if (file->group_header != nullptr) release_memory(file->group_header, 0);
  file->ticker_header = nullptr;
  file->group_header = nullptr;
}

int16_t open_price_file_of_kind(const char* symbol, int16_t quiet, int16_t kind, PriceFile* file,
                                int16_t* handle) {
  PriceFile opened;
  std::snprintf(opened.symbol, sizeof opened.symbol, "%s", symbol != nullptr ? symbol : "");
  opened.kind = kind;
  int16_t result;
  if (kind == kTickerDataFile) {
    auto* header = static_cast<TickerHeader*>(allocate(sizeof(TickerHeader), 0));
    result = open_ticker_file(symbol, quiet, handle, header);
    if (result != 0) {
      release_memory(header, 0);
      return result;
    }
    opened.ticker_header = header;
    opened.first_date = header->first_date;
    opened.last_date = header->last_date;
    std::snprintf(opened.name, sizeof opened.name, "%s", header->fields[kFieldName]);
    copy_code(opened.security_type, header->fields[kFieldSecurityType]);
    copy_code(opened.storage_type, header->fields[kFieldStorageType]);
    copy_code(opened.display_type, header->fields[kFieldDisplayType]);
  } else {
    auto* header = static_cast<GroupHeader*>(allocate(sizeof(GroupHeader), 0));
    result = open_group_file(symbol, quiet, handle, header);
    if (result != 0) {
      release_memory(header, 0);
      return result;
    }
    opened.group_header = header;
    opened.first_date = header->first_date;
    opened.last_date = header->last_date;
    std::snprintf(opened.name, sizeof opened.name, "%s", header->name);
    copy_code(opened.security_type, header->type_code);
    copy_code(opened.storage_type, "D");
    copy_code(opened.display_type, "D");
  }
  *file = opened;
  return 0;
}

}  // namespace price_internal

int16_t open_price_file(const char* symbol, int16_t quiet, PriceFile* file, int16_t* handle) {
  PriceFile unused_file;
  int16_t unused_handle = -1;
  if (file == nullptr) file = &unused_file;
  if (handle == nullptr) handle = &unused_handle;
  *handle = -1;
  int16_t result = price_internal::open_price_file_of_kind(symbol, 1, kTickerDataFile, file, handle);
  if (result != -1) return result;
  result = price_internal::open_price_file_of_kind(symbol, 1, kGroupDataFile, file, handle);
  if (result != -1) return result;
  if (quiet == 0) {
    char title[40];
    std::snprintf(title, sizeof title, "FILE OPEN ERROR - %.*s", kSymbolWidth,
                  symbol != nullptr ? symbol : "");
    report_file_error(kReportNotFound, title);
  }
  return -1;
}

int16_t rewrite_price_header(PriceFile* file, int16_t handle, DayNumber working_date,
                             int16_t final) {
  uint8_t block[kPriceBlockSize] = {};
  int16_t result = 0;
  if (file == nullptr || read_page(handle, kHeaderBlock, block) != kPriceBlockSize) {
    result = 1;
  } else {
    DayNumber first = file->first_date, last = file->last_date, previous = file->last_date;
    int first_offset = kTickerFirstDateOffset;
    if (file->kind == kGroupDataFile && file->group_header != nullptr) {
      put_group_fields(block, *file->group_header);
      previous = file->group_header->previous_last_date;
      first_offset = kGroupFirstDateOffset;
    } else if (file->kind == kTickerDataFile && file->ticker_header != nullptr) {
      put_ticker_fields(block, *file->ticker_header);
      previous = file->ticker_header->previous_last_date;
    } else if (file->kind == kGroupDataFile) {
      first_offset = kGroupFirstDateOffset;
    }
    const DayNumber final_date = (final != 0 || last < working_date) ? last : previous;
    put_dates(block, first_offset, first, last, final_date);
    result = write_page(handle, kHeaderBlock, block);
  }
  const int16_t closed = close_checked(handle);
  return result != 0 ? result : closed;
}

int16_t close_price_file(PriceFile* file, int16_t handle, DayNumber working_date, int16_t update) {
  const int16_t result = update == 1 ? rewrite_price_header(file, handle, working_date, 1)
                                     : close_checked(handle);
  price_internal::release_price_headers(file);
  return result;
}

}  // namespace vrn
