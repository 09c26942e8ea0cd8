// The keyed file pair: opening, the index header, allocation and free lists,
// record I/O and field copies.  The header is re-read and re-written for
// every allocation and free, so the header on disk is always current.
#include "vrnlib/keyed/keyed_file.h"

#include <cstring>
#include <string>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/diag/heap_buffer.h"
#include "vrnlib/keyed/keyed_page.h"

namespace vrn {

namespace {

KeyedFile g_slots[kSlotCount];
uint16_t g_record_limit = kMaxRecordNumber;
uint32_t g_read_failures = 0;
uint32_t g_write_failures = 0;

void stamp_date(uint8_t* header, int offset) {
  char text[16] = {};
  if (clock_date_text(text, 3) == 0) put_text(header, offset, text);
}

void stamp_time(uint8_t* header, int offset) {
  char text[16] = {};
  if (clock_time_text(text, 9) == 0) put_text(header, offset, text);
}

bool header_has_signature(const uint8_t* header) {
  char text[8] = {};
  get_text(header, kHeaderSignature, text, 6);
  return std::strlen(text) == 6 && std::memcmp(text, kIndexSignature, 6) == 0;
}

void build_new_header(uint8_t* header) {
  std::memset(header, 0, kPageSize);
  put_word_le(header, kHeaderNextPage, 2);
  put_word_le(header, kHeaderNextRecord, 1);
  std::memcpy(header + kHeaderSignature, kIndexSignature, 6);
  stamp_date(header, kHeaderCreated);
}

// Zeroes the bytes of a buffer of `size` that a read of `count` bytes (0 or
// -1 when nothing arrived) did not fill.
void clear_unread_tail(uint8_t* buffer, int32_t count, int32_t size) {
  int32_t filled = count < 0 ? 0 : (count > size ? size : count);
  std::memset(buffer + filled, 0, static_cast<size_t>(size - filled));
}

// Reads the header; false when it could not be read at all.
bool read_header(const KeyedFile& file, uint8_t* header) {
  return read_index_page(file, 1, header) >= 0;
}

}  // namespace

KeyedFile& keyed_slot(uint16_t slot) { return g_slots[slot < kSlotCount ? slot : 0]; }

int16_t open_pair_file(const char* base_name, const char* extension, int16_t* handle,
                       bool* created) {
  std::string path = std::string(base_name) + extension;
  host::FileResult opened = host::dos_open(path, host::OpenMode::read_write);
  if (opened.error == host::kDosErrorNotFound) {
    opened = host::dos_create(path);
    if (opened.handle() >= 5) {
      HeapBuffer zero(kPageSize);
      write_block(opened.handle(), 1, kPageSize, zero.bytes);
      if (created) *created = true;
    }
  }
  *handle = opened.handle();
  return check_open(opened, path.c_str(), 0);
}

int16_t open_index_header(KeyedFile& file, bool fresh) {
  HeapBuffer header(kPageSize);
  if (!read_header(file, header.bytes)) return 1;  // reported by the read
  if (!header_has_signature(header.bytes)) {
    if (!fresh) {
      note_keyed_damage(file);
      return kOpenDamaged;
    }
    build_new_header(header.bytes);
  }
  stamp_date(header.bytes, 0);
  stamp_time(header.bytes, 10);
  write_index_page(file, 1, header.bytes);
  for (int k = 0; k < kKeyCount; ++k) file.key_roots[k] = get_uword(header.bytes, kHeaderKeyRoots + 2 * k);
  return 0;
}

namespace {

// True when block 1 of the file (512 bytes) is all zero and nothing lies
// beyond it: a file as "O" creates it, or an empty one.
bool holds_only_zeros(int16_t handle) {
  HeapBuffer block(kPageSize);
  const int32_t first = read_page(handle, 1, block.bytes);
  if (first < 0) return false;
  for (int32_t i = 0; i < first; ++i)
    if (block.bytes[i] != 0) return false;
  return first < kPageSize || read_page(handle, 2, block.bytes) == 0;
}

// A root page read whole that is a sound node alone on its level.
bool root_is_sound(const KeyedFile& file, uint16_t root, uint16_t next_page) {
  if (root < 2 || root >= next_page) return false;
  HeapBuffer page(kPageSize);
  if (read_index_page(file, root, page.bytes) != kPageSize) return false;
  return page_is_sound(page.bytes) && page_parent(page.bytes) == 0 && page_previous(page.bytes) == 0 &&
         page_next(page.bytes) == 0;
}

// The head of the free page list: a page inside the file, zero after its
// first word.
bool free_page_is_sound(const KeyedFile& file, uint16_t page_number, uint16_t next_page) {
  if (page_number < 2 || page_number >= next_page) return false;
  HeapBuffer page(kPageSize);
  if (read_index_page(file, page_number, page.bytes) != kPageSize) return false;
  for (int i = 2; i < kPageSize; ++i)
    if (page.bytes[i] != 0) return false;
  return true;
}

}  // namespace

PairState check_pair_at_open(const KeyedFile& file, bool index_created, bool data_created) {
  HeapBuffer header(kPageSize);
  const int32_t count = read_index_page(file, 1, header.bytes);
  if (count != kPageSize || !header_has_signature(header.bytes)) {
    const bool index_blank = index_created || holds_only_zeros(file.index_handle);
    const bool data_blank = data_created || holds_only_zeros(file.data_handle);
    return index_blank && data_blank ? PairState::fresh : PairState::index_damaged;
  }
  const uint16_t next_page = get_uword(header.bytes, kHeaderNextPage);
  const uint16_t free_page = get_uword(header.bytes, kHeaderFreePage);
  const uint16_t next_record = get_uword(header.bytes, kHeaderNextRecord);
  const uint16_t free_record = get_uword(header.bytes, kHeaderFreeRecord);
  if (next_page < 2 || next_page > kMaxPageNumber + 1) return PairState::index_damaged;
  if (next_record < 1 || next_record > kMaxRecordNumber + 1) return PairState::index_damaged;
  if (free_page != 0 && !free_page_is_sound(file, free_page, next_page)) return PairState::index_damaged;
  if (free_record >= next_record) return PairState::index_damaged;
  for (int k = 0; k < kKeyCount; ++k) {
    const uint16_t root = get_uword(header.bytes, kHeaderKeyRoots + 2 * k);
    if (root != 0 && !root_is_sound(file, root, next_page)) return PairState::index_damaged;
  }
  if (data_created && next_record > 1) return PairState::data_missing;
  return PairState::sound;
}

void note_keyed_damage(KeyedFile& file) {
  if (file.damaged != 0) return;
  file.damaged = 1;
  report_damaged_file((std::string(file.base_name) + ".IDX").c_str());
}

int16_t open_keyed_pair(KeyedFile& file, const char* base_name) {
  int16_t index = -1, data = -1;
  bool index_created = false, data_created = false;
  int16_t r = open_pair_file(base_name, ".IDX", &index, &index_created);
  if (r != 0) return r;
  r = open_pair_file(base_name, ".DAT", &data, &data_created);
  if (r != 0) {
    // The slot stays closed; the index file that did open is let go.
    host::dos_close(index);
    if (index_created) host::dos_delete(std::string(base_name) + ".IDX");
    return r;
  }
  file.index_handle = index;
  file.data_handle = data;
  const PairState state = check_pair_at_open(file, index_created, data_created);
  if (state == PairState::index_damaged || state == PairState::data_missing) {
    host::dos_close(index);
    host::dos_close(data);
    file.index_handle = file.data_handle = 0;
    // The pair is left as it was found: a file made by this open goes.
    if (index_created) host::dos_delete(std::string(base_name) + ".IDX");
    if (data_created) host::dos_delete(std::string(base_name) + ".DAT");
    report_damaged_file((std::string(base_name) + (state == PairState::data_missing ? ".DAT" : ".IDX")).c_str());
    return kOpenDamaged;
  }
  r = open_index_header(file, state == PairState::fresh);
  if (r != 0) {
    host::dos_close(index);
    host::dos_close(data);
    file.index_handle = file.data_handle = 0;
    return r;
  }
  return 0;
}

int16_t reopen_index_file(KeyedFile& file) {
  if (close_checked(file.index_handle) != 0) return 1;
  int16_t r = open_pair_file(file.base_name, ".IDX", &file.index_handle);
  if (r != 0) return r;
  return open_index_header(file);
}

int16_t reopen_data_file(KeyedFile& file) {
  if (close_checked(file.data_handle) != 0) return 1;
  return open_pair_file(file.base_name, ".DAT", &file.data_handle);
}

int32_t read_index_page(const KeyedFile& file, uint16_t page, uint8_t* buffer) {
  int32_t count = page == 0 ? 0 : read_page(file.index_handle, page, buffer);
  if (count < 0) ++g_read_failures;
  clear_unread_tail(buffer, count, kPageSize);
  return count;
}

int16_t write_index_page(const KeyedFile& file, uint16_t page, const uint8_t* buffer) {
  if (page == 0) return 0;  // page 0 does not exist; never positioned before the file
  const int16_t r = write_page(file.index_handle, page, buffer);
  if (r != 0) ++g_write_failures;
  return r;
}

uint16_t allocate_page(KeyedFile& file) {
  HeapBuffer header(kPageSize), page(kPageSize);
  read_header(file, header.bytes);
  uint16_t next = get_uword(header.bytes, kHeaderNextPage);
  uint16_t head = get_uword(header.bytes, kHeaderFreePage);
  uint16_t result = 0;
  if (head >= 2 && head < next) {
    read_index_page(file, head, page.bytes);
    // A free page is zero after its first word; anything else is a page
    // in use that the list names by damage, never to be cleared.
    for (int i = 2; i < kPageSize; ++i) {
      if (page.bytes[i] != 0) {
        note_keyed_damage(file);
        return 0;
      }
    }
    result = head;
    put_word_le(header.bytes, kHeaderFreePage, get_uword(page.bytes, 0));
  } else {
    // A free page head outside the file's pages is dropped, never followed.
    if (head != 0) put_word_le(header.bytes, kHeaderFreePage, 0);
    if (next < 2 || next > kMaxPageNumber) return 0;
    result = next;
    put_word_le(header.bytes, kHeaderNextPage, next + 1);
  }
  write_index_page(file, 1, header.bytes);
  std::memset(page.bytes, 0, kPageSize);
  write_index_page(file, result, page.bytes);
  return result;
}

int pages_available(const KeyedFile& file, int wanted) {
  HeapBuffer header(kPageSize);
  read_header(file, header.bytes);
  return pages_available(file, wanted, header.bytes);
}

int pages_available(const KeyedFile& file, int wanted, const uint8_t* header) {
  const uint16_t next = get_uword(header, kHeaderNextPage);
  uint16_t head = get_uword(header, kHeaderFreePage);
  if (wanted <= 0) return 0;
  HeapBuffer page(kPageSize);
  int count = 0;
  // The free pages allocate_page would follow, then the new numbers.
  while (count < wanted && head >= 2 && head < next) {
    read_index_page(file, head, page.bytes);
    head = get_uword(page.bytes, 0);
    ++count;
  }
  if (next < 2 || next > kMaxPageNumber) return count;
  const int fresh = kMaxPageNumber - next + 1;
  return count + (fresh < wanted - count ? fresh : wanted - count);
}

bool record_available(const KeyedFile& file) {
  HeapBuffer header(kPageSize);
  read_header(file, header.bytes);
  return record_available(header.bytes);
}

bool record_available(const uint8_t* header) {
  const uint16_t next = get_uword(header, kHeaderNextRecord);
  const uint16_t head = get_uword(header, kHeaderFreeRecord);
  if (head >= 1 && head < next) return true;
  return next >= 1 && next <= g_record_limit;
}

int records_available(const KeyedFile& file, int wanted, uint16_t record_length) {
  HeapBuffer header(kPageSize), record(kMaxRecordLength);
  read_header(file, header.bytes);
  const uint16_t next = get_uword(header.bytes, kHeaderNextRecord);
  uint16_t head = get_uword(header.bytes, kHeaderFreeRecord);
  int count = 0;
  while (count < wanted && head >= 1 && head < next) {
    read_record(file, head, record_length, record.bytes);
    head = get_uword(record.bytes, 0);
    ++count;
  }
  if (next < 1 || next > g_record_limit) return count;
  const int fresh = g_record_limit - next + 1;
  return count + (fresh < wanted - count ? fresh : wanted - count);
}

uint32_t keyed_read_failures() { return g_read_failures; }
uint32_t keyed_write_failures() { return g_write_failures; }

uint16_t record_limit() { return g_record_limit; }
void set_record_limit(uint16_t limit) {
  g_record_limit = limit < kMaxRecordNumber ? limit : kMaxRecordNumber;
}

void free_page(KeyedFile& file, uint16_t page_number) {
  if (page_number < 2) return;
  HeapBuffer header(kPageSize), page(kPageSize);
  read_header(file, header.bytes);
  put_word_le(page.bytes, 0, get_uword(header.bytes, kHeaderFreePage));
  write_index_page(file, page_number, page.bytes);
  put_word_le(header.bytes, kHeaderFreePage, page_number);
  write_index_page(file, 1, header.bytes);
}

void set_key_root(KeyedFile& file, int16_t key_number, uint16_t page) {
  HeapBuffer header(kPageSize);
  read_header(file, header.bytes);
  file.key_roots[key_number] = page;
  put_word_le(header.bytes, kHeaderKeyRoots + 2 * key_number, page);
  write_index_page(file, 1, header.bytes);
}

bool free_record_is_sound(const KeyedFile& file, uint16_t record, uint16_t record_length) {
  if (record == 0 || record_length > kMaxRecordLength) return true;
  HeapBuffer bytes(kMaxRecordLength);
  read_record(file, record, record_length, bytes.bytes);
  for (int i = 2; i < record_length; ++i)
    if (bytes.bytes[i] != 0) return false;
  return true;
}

uint16_t allocate_record(KeyedFile& file, uint16_t record_length) {
  HeapBuffer header(kPageSize), record(kPageSize);
  read_header(file, header.bytes);
  uint16_t next = get_uword(header.bytes, kHeaderNextRecord);
  uint16_t head = get_uword(header.bytes, kHeaderFreeRecord);
  uint16_t result = 0;
  if (head >= 1 && head < next) {
    if (!free_record_is_sound(file, head, record_length)) {
      note_keyed_damage(file);
      return 0;
    }
    read_record(file, head, record_length, record.bytes);
    result = head;
    put_word_le(header.bytes, kHeaderFreeRecord, get_uword(record.bytes, 0));
  } else {
    if (head != 0) put_word_le(header.bytes, kHeaderFreeRecord, 0);
    if (next < 1 || next > g_record_limit) return 0;
    result = next;
    put_word_le(header.bytes, kHeaderNextRecord, next + 1);
  }
  write_index_page(file, 1, header.bytes);
  return result;
}

void free_record(KeyedFile& file, uint16_t record_number, uint16_t record_length) {
  if (record_number == 0) return;
  HeapBuffer header(kPageSize), record(kPageSize);
  read_header(file, header.bytes);
  put_word_le(record.bytes, 0, get_uword(header.bytes, kHeaderFreeRecord));
  write_record(file, record_number, record_length, record.bytes);
  put_word_le(header.bytes, kHeaderFreeRecord, record_number);
  write_index_page(file, 1, header.bytes);
}

void read_record(const KeyedFile& file, uint16_t record, uint16_t record_length, uint8_t* buffer,
                 uint16_t buffer_size) {
  int32_t count = 0;
  if (record != 0 && record_length != 0 && record_length <= kMaxRecordLength && record_length <= buffer_size)
    count = read_block(file.data_handle, record, record_length, buffer);
  if (count < 0) ++g_read_failures;
  clear_unread_tail(buffer, count, buffer_size);
}

int16_t write_record(const KeyedFile& file, uint16_t record, uint16_t record_length,
                     const uint8_t* buffer) {
  if (record == 0 || record_length == 0 || record_length > kMaxRecordLength) return 0;
  const int16_t r = write_block(file.data_handle, record, record_length, buffer);
  if (r != 0) ++g_write_failures;
  return r;
}

namespace {
// The bytes of transfer i inside a record of the map's length: start and width.
bool field_span(const RecordMap& map, int i, int* start, int* width) {
  if (!map.field_buffers || !map.field_offsets || !map.field_numbers) return false;
  char* buffer = map.field_buffers[i];
  if (!buffer) return false;
  uint16_t f = map.field_numbers[i];
  int from = map.field_offsets[f];
  int to = map.field_offsets[f + 1];
  int limit = map.record_length < kMaxRecordLength ? map.record_length : kMaxRecordLength;
  if (to > limit) to = limit;
  if (from >= to) {
    *start = from;
    *width = 0;
    return true;
  }
  *start = from;
  *width = to - from;
  return true;
}
}  // namespace

void copy_fields_out(const uint8_t* record, const RecordMap& map) {
  for (int i = 1; i <= map.field_count; ++i) {
    int start, width;
    if (!field_span(map, i, &start, &width)) continue;
    char* buffer = map.field_buffers[i];
    if (width > 0) std::memcpy(buffer, record + start, width);
    buffer[width] = '\0';
  }
}

void copy_fields_in(uint8_t* record, const RecordMap& map) {
  for (int i = 1; i <= map.field_count; ++i) {
    int start, width;
    if (!field_span(map, i, &start, &width)) continue;
    if (width > 0) std::memcpy(record + start, map.field_buffers[i], width);
  }
}

}  // namespace vrn
