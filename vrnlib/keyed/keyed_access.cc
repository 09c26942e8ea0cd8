// The commands of the keyed file engine over the three slots.
#include "vrnlib/keyed/keyed_access.h"

#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/diag/heap_buffer.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_tree.h"

namespace vrn {

namespace {

int key_text_length(const char* key) {
  int n = 0;
  while (n < kMaxKeyLength && key[n] != '\0') ++n;
  return n;
}

void copy_key_out(char* key, const KeyText& text) {
  std::memcpy(key, text.bytes, text.length);
  key[text.length] = '\0';
}

// Reads record `record` and hands its fields to the caller.
void read_fields(const KeyedFile& file, uint16_t record, const RecordMap& map) {
  if (map.field_count == 0) return;
  HeapBuffer r(kMaxRecordLength);
  read_record(file, record, map.record_length, r.bytes);
  copy_fields_out(r.bytes, map);
}

// The key and record at the slot's current position, after a move.  The
// page image has passed page_is_sound since it was last read.
int16_t take_current(KeyedFile& file, char* key, const RecordMap& map) {
  int p = file.position;
  if (p < 1 || p > page_count(file.page)) return 0;
  copy_key_out(key, page_key(file.page, p));
  uint16_t record = page_pointer(file.page, p);
  if (record == 0) return 0;
  read_fields(file, record, map);
  return static_cast<int16_t>(record);
}

// Writes the caller's fields into record r (r > 0: over its stored bytes)
// or into a new record (r = 0).  Returns the record written, 0 when no
// record number could be given.
uint16_t write_fields(KeyedFile& file, uint16_t record, const RecordMap& map) {
  HeapBuffer r(kMaxRecordLength);
  if (record > 0) {
    read_record(file, record, map.record_length, r.bytes);
  } else {
    record = allocate_record(file, map.record_length);
    if (record == 0) return 0;
  }
  copy_fields_in(r.bytes, map);
  write_record(file, record, map.record_length, r.bytes);
  return record;
}

int16_t command_open(KeyedFile& file, const char* base_name) {
  if (std::strlen(base_name) > kMaxBaseNameLength) return -2;
  int16_t r = open_keyed_pair(file, base_name);
  if (r != 0) {
    std::memset(&file, 0, sizeof file);
    return r;
  }
  std::strncpy(file.base_name, base_name, kBaseNameSize - 1);
  file.open = 1;
  return 0;
}

int16_t command_close(KeyedFile& file) {
  int16_t r = close_checked(file.index_handle);
  if (r == 0) {
    r = close_checked(file.data_handle);
  } else {
    // The data file is let go as well, without a second box, so that a
    // failed index close does not leave a handle behind.
    host::dos_close(file.data_handle);
  }
  std::memset(&file, 0, sizeof file);
  return r;
}

int16_t command_get(KeyedFile& file, int16_t key_number, char* key, bool nearest,
                    const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  TreeSearch s = search_tree(file, key_number, k, key_text_length(key));
  if (s.outcome == SearchOutcome::match && s.record != 0) {
    read_fields(file, s.record, map);
    return static_cast<int16_t>(s.record);
  }
  if (nearest && s.outcome == SearchOutcome::no_match && s.compared) copy_key_out(key, s.nearest);
  return 0;
}

int16_t command_edge(KeyedFile& file, int16_t key_number, char* key, bool first,
                     const RecordMap& map) {
  if (file.key_roots[key_number] == 0) return 0;
  if (!load_edge_leaf(file, key_number, first)) return 0;
  int n = page_count(file.page);
  if (n == 0) {
    key[0] = '\0';
    file.position = 0;
    return 0;
  }
  file.position = static_cast<uint16_t>(first ? 1 : n);
  return take_current(file, key, map);
}

// Reads the leaf a browse steps to into the slot's page image; false (the
// damage reported) when it is cut short or unsound.
bool read_next_leaf(KeyedFile& file, uint16_t page) {
  const int32_t count = read_index_page(file, page, file.page);
  if (count == kPageSize && page_is_sound(file.page)) return true;
  if (count >= 0) note_keyed_damage(file);
  return false;
}

int16_t command_next(KeyedFile& file, char* key, const RecordMap& map) {
  if (!page_is_sound(file.page)) return 0;
  if (file.position < page_count(file.page)) {
    ++file.position;
  } else {
    uint16_t next = page_next(file.page);
    if (next == 0) return 0;
    file.position = 1;
    if (!read_next_leaf(file, next)) return 0;
  }
  return take_current(file, key, map);
}

int16_t command_previous(KeyedFile& file, char* key, const RecordMap& map) {
  if (!page_is_sound(file.page)) return 0;
  if (file.position > 1) {
    --file.position;
  } else {
    uint16_t previous = page_previous(file.page);
    if (previous == 0) return 0;
    if (!read_next_leaf(file, previous)) return 0;
    file.position = static_cast<uint16_t>(page_count(file.page));
  }
  return take_current(file, key, map);
}

// Closes and reopens the files a change touched; the first failure code.
int16_t make_durable(KeyedFile& file, bool index, bool data) {
  int16_t r = 0;
  if (index) r = reopen_index_file(file);
  if (data) {
    int16_t d = reopen_data_file(file);
    if (r == 0) r = d;
  }
  return r;
}

// What a new key's store changes before its insert, kept so that a store
// whose page or record writes fail (a full disk) is taken back whole: the
// header as it was and the free pages it took, as they were.
struct StoreUndo {
  uint8_t header[kPageSize];
  int kept = 0;
  uint16_t page_numbers[kMostInsertPages];
  uint8_t pages[kMostInsertPages][kPageSize];
};

void begin_undo(const KeyedFile& file, StoreUndo* undo) {
  read_index_page(file, 1, undo->header);
  undo->kept = 0;
}

// Keeps page `page` as it is before allocate_page gives and clears it.
void keep_page(const KeyedFile& file, StoreUndo* undo, uint16_t page) {
  if (undo->kept >= kMostInsertPages) return;
  undo->page_numbers[undo->kept] = page;
  read_index_page(file, page, undo->pages[undo->kept]);
  ++undo->kept;
}

void take_back(const KeyedFile& file, const StoreUndo& undo) {
  for (int i = undo.kept - 1; i >= 0; --i) write_index_page(file, undo.page_numbers[i], undo.pages[i]);
  write_index_page(file, 1, undo.header);
}

// Allocates the pages of an insert ahead of it; false when a write failed.
bool take_pages(KeyedFile& file, int count, PageSupply* supply, StoreUndo* undo) {
  HeapBuffer header(kPageSize);
  for (int i = 0; i < count; ++i) {
    read_index_page(file, 1, header.bytes);
    const uint16_t head = get_uword(header.bytes, kHeaderFreePage);
    const uint16_t next = get_uword(header.bytes, kHeaderNextPage);
    if (head >= 2 && head < next) keep_page(file, undo, head);
    const uint32_t errors = file_errors_shown();
    const uint16_t page = allocate_page(file);
    if (page == 0 || file_errors_shown() != errors) return false;
    supply->pages[supply->count++] = page;
  }
  return true;
}

// A new key goes in only when its record and every page its insert needs
// can be had, so that a full file refuses the store before any write: no
// record without a key, no page without its place in the tree.
int16_t store_new_key(KeyedFile& file, int16_t key_number, const TreeSearch& s, const uint8_t* k,
                      int length, const RecordMap& map) {
  const int needed = pages_for_insert(file, key_number, s, k, length);
  if (needed < 0) return 0;
  // One read of the header answers both questions and is the undo's copy.
  StoreUndo undo;
  begin_undo(file, &undo);
  if (!record_available(undo.header) || pages_available(file, needed, undo.header) < needed)
    return kStoreFull;
  // A free record head that names a record in use is damage: the store
  // would write over that record.
  const uint16_t free_head = get_uword(undo.header, kHeaderFreeRecord);
  if (free_head < get_uword(undo.header, kHeaderNextRecord) &&
      !free_record_is_sound(file, free_head, map.record_length)) {
    note_keyed_damage(file);
    return 0;
  }
  PageSupply supply;
  const uint32_t errors = file_errors_shown();
  uint16_t record = 0;
  if (take_pages(file, needed, &supply, &undo)) record = write_fields(file, 0, map);
  if (record == 0 || file_errors_shown() != errors) {
    take_back(file, undo);
    return 0;
  }
  if (!insert_key(file, key_number, s, k, length, record, &supply)) return 0;
  make_durable(file, true, true);
  return static_cast<int16_t>(record);
}

int16_t command_store(KeyedFile& file, int16_t key_number, const char* key, const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  int length = key_text_length(key);
  // An index without pages gets its root from the search.
  if (file.key_roots[key_number] == 0 && (pages_available(file, 1) < 1 || !record_available(file)))
    return kStoreFull;
  TreeSearch s = search_tree(file, key_number, k, length);
  if (s.outcome == SearchOutcome::damaged) return 0;
  if (s.outcome == SearchOutcome::no_match) return store_new_key(file, key_number, s, k, length, map);
  uint16_t record = write_fields(file, s.record, map);
  if (record == 0) return 0;
  make_durable(file, false, true);
  return static_cast<int16_t>(record);
}

int16_t command_delete(KeyedFile& file, int16_t key_number, const char* key, bool free_it,
                       const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  TreeSearch s = search_tree(file, key_number, k, key_text_length(key));
  if (s.outcome != SearchOutcome::match) return 0;
  delete_key(file, key_number, s);
  if (free_it) free_record(file, s.record, map.record_length);
  return make_durable(file, true, free_it);
}

int16_t command_write_by_number(KeyedFile& file, int16_t record, const RecordMap& map) {
  uint16_t r = write_fields(file, record > 0 ? static_cast<uint16_t>(record) : 0, map);
  return static_cast<int16_t>(r);
}

int16_t command_add_key(KeyedFile& file, int16_t key_number, const char* key, const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  TreeSearch s = search_tree(file, 0, k, key_text_length(key));
  if (s.outcome != SearchOutcome::match) return 0;
  uint16_t record = s.record;
  if (map.field_count < 1 || !map.field_buffers || !map.field_buffers[1]) return 0;
  const char* alternate = map.field_buffers[1];
  int length = key_text_length(alternate);
  if (length == 0) return 0;
  const uint8_t* a = reinterpret_cast<const uint8_t*>(alternate);
  if (file.key_roots[key_number] == 0 && pages_available(file, 1) < 1) return kStoreFull;
  TreeSearch t = search_tree(file, key_number, a, length);
  if (t.outcome == SearchOutcome::match) return static_cast<int16_t>(record);
  const int needed = pages_for_insert(file, key_number, t, a, length);
  if (needed < 0) return 0;
  if (pages_available(file, needed) < needed) return kStoreFull;
  if (!insert_key(file, key_number, t, a, length, record)) return 0;
  make_durable(file, true, false);
  return static_cast<int16_t>(record);
}

bool takes_key(char command) {
  return std::strchr("OGRYSDQZ", command) != nullptr;
}

}  // namespace

int16_t keyed_access(uint16_t slot, int16_t key_number, char command, char* key,
                     const RecordMap& map) {
  if (slot >= kSlotCount) return 0;
  KeyedFile& file = keyed_slot(slot);
  if (command == 'O' ? file.open != 0 : file.open == 0) return 0;
  if (command == '\0' || !std::strchr("OCGRYFLNPSDUQZ", command)) return 0;
  if (key == nullptr && command != 'C' && command != 'U') return 0;
  if (takes_key(command) && key[0] == '\0') return 0;
  bool uses_key_number = !std::strchr("OCUNP", command);
  if (uses_key_number && (key_number < 0 || key_number >= kKeyCount)) return 0;
  if (command != 'O' && command != 'C' && map.record_length > kMaxRecordLength) return 0;
  if (file.damaged != 0 && std::strchr("SDUQZ", command)) return 0;

  switch (command) {
    case 'O': return command_open(file, key);
    case 'C': return command_close(file);
    case 'G':
    case 'R': return command_get(file, key_number, key, false, map);
    case 'Y': return command_get(file, key_number, key, true, map);
    case 'F': return command_edge(file, key_number, key, true, map);
    case 'L': return command_edge(file, key_number, key, false, map);
    case 'N': return command_next(file, key, map);
    case 'P': return command_previous(file, key, map);
    case 'S': return command_store(file, key_number, key, map);
    case 'D': return command_delete(file, key_number, key, true, map);
    case 'Z': return command_delete(file, key_number, key, false, map);
    case 'U': return command_write_by_number(file, key_number, map);
    case 'Q': return command_add_key(file, key_number, key, map);
  }
  return 0;
}

bool keyed_store_fits(uint16_t slot, int16_t key_number, const char* key) {
  if (slot >= kSlotCount || key == nullptr || key[0] == '\0') return true;
  if (key_number < 0 || key_number >= kKeyCount) return true;
  KeyedFile& file = keyed_slot(slot);
  if (file.open == 0) return true;
  if (file.key_roots[key_number] == 0) return pages_available(file, 1) >= 1 && record_available(file);
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  const int length = key_text_length(key);
  TreeSearch s = search_tree(file, key_number, k, length);
  if (s.outcome != SearchOutcome::no_match) return true;
  const int needed = pages_for_insert(file, key_number, s, k, length);
  if (needed < 0) return true;
  return record_available(file) && pages_available(file, needed) >= needed;
}

bool keyed_room_for(uint16_t slot, int count, uint16_t record_length) {
  if (slot >= kSlotCount || count <= 0 || record_length == 0 || record_length > kMaxRecordLength)
    return true;
  const KeyedFile& file = keyed_slot(slot);
  if (file.open == 0) return true;
  const int pages = count * kMostInsertPages;
  return records_available(file, count, record_length) >= count && pages_available(file, pages) >= pages;
}

int16_t keyed_access(uint16_t slot, int16_t key_number, char command, char* key,
                     uint16_t field_count, char* const* field_buffers,
                     const uint16_t* field_offsets, const uint16_t* field_numbers,
                     uint16_t record_length) {
  RecordMap map;
  map.field_buffers = field_buffers;
  map.field_offsets = field_offsets;
  map.field_numbers = field_numbers;
  map.field_count = field_count;
  map.record_length = record_length;
  return keyed_access(slot, key_number, command, key, map);
}

}  // namespace vrn
