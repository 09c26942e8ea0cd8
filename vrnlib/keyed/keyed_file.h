// The keyed file pair on disk and the three engine slots that hold an open
// pair: opening and stamping the pair, the index header, page and record
// allocation with their free lists, and the field copies between a record
// and the caller's buffers.
//
// Data file (BASE.DAT): record n (from 1) at bytes (n - 1) x L to n x L - 1,
// L given by the caller on every call (at most 512).  A freed record is L
// zero bytes except its first word, the next free record.
//
// Index file (BASE.IDX): 512-byte pages, page n at byte (n - 1) x 512.
// Page 1, the header:
//   offset size  content
//        0    8  date of the latest open, MM/DD/YY, no terminator
//        8    2  zero
//       10    8  time of the latest open, HH:MM:SS, no terminator
//       18    2  next page number (2 in a new file)
//       20    2  free page head (0 = none)
//       22    2  next record number (1 in a new file)
//       24    2  free record head (0 = none)
//       26    2  zero
//       28   22  key roots, one word per key number 0 to 10 (0 = no pages)
//       50   58  zero
//      108    6  signature F6 B7 DB 9A C6 FB
//      114    8  creation date, MM/DD/YY
//      122  390  zero
// Every other page is a tree node (see keyed_page.h) or a free page: 512
// zero bytes except its first word, the next free page.
//
// Page and record numbers are kept at or below 32767 (they travel as signed
// words); an allocation that would pass that, or that finds the header's
// counters damaged, returns 0 and writes nothing.  A store asks first how
// many pages and whether a record can be had, so that a full file refuses
// it before anything is written.
#pragma once

#include <cstdint>

#include "vrnlib/keyed/keyed_access.h"

namespace vrn {

inline constexpr int kHeaderNextPage = 18;
inline constexpr int kHeaderFreePage = 20;
inline constexpr int kHeaderNextRecord = 22;
inline constexpr int kHeaderFreeRecord = 24;
inline constexpr int kHeaderKeyRoots = 28;
inline constexpr int kHeaderSignature = 108;
inline constexpr int kHeaderCreated = 114;
inline constexpr uint8_t kIndexSignature[6] = {0xF6, 0xB7, 0xDB, 0x9A, 0xC6, 0xFB};
inline constexpr uint16_t kMaxPageNumber = 32767;
inline constexpr uint16_t kMaxRecordNumber = 32767;
inline constexpr int kBaseNameSize = 60;
inline constexpr int kMaxBaseNameLength = 55;

// One slot of the engine.  All zero while closed.
struct KeyedFile {
  int16_t index_handle;
  int16_t data_handle;
  uint16_t key_roots[kKeyCount];
  uint16_t open;
  char base_name[kBaseNameSize];
  uint16_t position;
  uint8_t page[512];
};

// The slot table (slot < kSlotCount).
KeyedFile& keyed_slot(uint16_t slot);

// Opens BASE + extension for reading and writing, creating it with one
// block of 512 zero bytes when missing; reports failures through
// check_open.  Returns 0 and the handle, or the failure code.
int16_t open_pair_file(const char* base_name, const char* extension, int16_t* handle);
// Reads the header page; rebuilds it when the signature is missing; stamps
// the date and time of this open; writes it back and loads the key roots
// into the slot.  A header page that cannot be read at all is left
// untouched and 1 is returned (a failed read must not wipe the index).
int16_t open_index_header(KeyedFile& file);
// Opens both files of the base name into the slot (the steps of "O").
int16_t open_keyed_pair(KeyedFile& file, const char* base_name);
// Closes one handle and opens the file again with the steps of "O" (for
// the index file also the header).  Returns 0 or the failure code; a
// failed close skips the reopen.
int16_t reopen_index_file(KeyedFile& file);
int16_t reopen_data_file(KeyedFile& file);

// Reads page `page` into `buffer`; bytes that could not be read are zero.
// Returns the byte count read (as read_page).
int32_t read_index_page(const KeyedFile& file, uint16_t page, uint8_t* buffer);
int16_t write_index_page(const KeyedFile& file, uint16_t page, const uint8_t* buffer);

// Page allocation and free, re-reading and re-writing the header each time.
uint16_t allocate_page(KeyedFile& file);
void free_page(KeyedFile& file, uint16_t page);
void set_key_root(KeyedFile& file, int16_t key_number, uint16_t page);

// How many of the next `wanted` page allocations would get a page (free
// pages first, then new numbers up to kMaxPageNumber), and whether a
// record number can be given.  Nothing is written.
int pages_available(const KeyedFile& file, int wanted);
bool record_available(const KeyedFile& file);
// The same two answers from a header page the caller has just read, so a
// store asks them without reading the header again.
int pages_available(const KeyedFile& file, int wanted, const uint8_t* header);
bool record_available(const uint8_t* header);
// How many of the next `wanted` record allocations would get a number.
int records_available(const KeyedFile& file, int wanted, uint16_t record_length);
// The highest record number given: kMaxRecordNumber, set lower only by
// tests that take a list to its end without 32,767 stores.
uint16_t record_limit();
void set_record_limit(uint16_t limit);

// Record allocation: the record is not written here.  0 when no number
// can be given.
uint16_t allocate_record(KeyedFile& file, uint16_t record_length);
void free_record(KeyedFile& file, uint16_t record, uint16_t record_length);
// Record I/O of length L (bytes not read are zero).
void read_record(const KeyedFile& file, uint16_t record, uint16_t record_length, uint8_t* buffer);
int16_t write_record(const KeyedFile& file, uint16_t record, uint16_t record_length,
                     const uint8_t* buffer);

// Field copies between a record image (record_length bytes) and the
// caller's buffers, for transfers 1 to field_count.  Fields that lie
// beyond the record are cut at its end.
void copy_fields_out(const uint8_t* record, const RecordMap& map);
void copy_fields_in(uint8_t* record, const RecordMap& map);

}  // namespace vrn
