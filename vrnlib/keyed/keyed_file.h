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
  uint16_t damaged;  // 1 once a command met an unsound page
  // 1 while `page` holds the bytes of a leaf that passed page_is_sound,
  // unchanged since: a browse step then need not check it again.  Anything
  // that puts other bytes into `page` clears it.
  uint16_t page_checked;
};

// The slot table (slot < kSlotCount).
KeyedFile& keyed_slot(uint16_t slot);

// Opens BASE + extension for reading and writing, creating it with one
// block of 512 zero bytes when missing (then *created, when given, is set);
// reports failures through check_open.  Returns 0 and the handle, or the
// failure code.
int16_t open_pair_file(const char* base_name, const char* extension, int16_t* handle,
                       bool* created = nullptr);
// Reads the header page; builds a new one only when `fresh` (the pair was
// missing or held nothing but zero bytes); stamps the date and time of this
// open; writes it back and loads the key roots into the slot.  A header
// that cannot be read is left untouched and 1 is returned (a failed read
// must not wipe the index); one without its signature that is not fresh is
// reported as damaged and left untouched (kOpenDamaged).
int16_t open_index_header(KeyedFile& file, bool fresh = false);
// What the open of a pair finds before it writes anything.
enum class PairState : uint8_t { sound, fresh, index_damaged, data_missing };
// The cheap check of "O" on the open files: the header page whole with its
// signature, its counters and free list heads in range, every key root a
// page inside the file that reads whole and is a sound root node.  A pair
// without a signature is fresh when both files hold only zero bytes (a
// file just created counts as such).  Reads only.
PairState check_pair_at_open(const KeyedFile& file, bool index_created, bool data_created);
// Opens both files of the base name into the slot (the steps of "O").
// A pair that is not sound and not fresh is reported with the damaged file
// box, closed again (files this open created are deleted) and refused with
// kOpenDamaged.
int16_t open_keyed_pair(KeyedFile& file, const char* base_name);
// Notes that a command met an unsound page of the slot's pair: the first
// time in an open shows the damaged file box naming the index file.
void note_keyed_damage(KeyedFile& file);
// Closes one handle and opens the file again with the steps of "O" (for
// the index file also the header).  Returns 0 or the failure code; a
// failed close skips the reopen.
int16_t reopen_index_file(KeyedFile& file);
int16_t reopen_data_file(KeyedFile& file);

// Reads page `page` into `buffer`; bytes that could not be read are zero.
// Returns the byte count read (as read_page); a failed read is counted
// in keyed_read_failures.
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

// Whether record `record` (the free record head) is zero after its first
// word, as every free record is; a live record that a damaged list names
// must never be given out.  True for record 0.
bool free_record_is_sound(const KeyedFile& file, uint16_t record, uint16_t record_length);
// Record allocation: the record is not written here.  0 when no number
// can be given (or the free record head is not a free record: damage,
// reported).
uint16_t allocate_record(KeyedFile& file, uint16_t record_length);
void free_record(KeyedFile& file, uint16_t record, uint16_t record_length);
// How many page and record reads, and writes, failed since the program
// started.  A failed read leaves zeros where the bytes should be, a failed
// write leaves the page as it was, and only some failures show a box, so
// a command that changes the pair compares these counts before and after
// and does not land what it did after one.
uint32_t keyed_read_failures();
uint32_t keyed_write_failures();
// Record I/O of length L (bytes not read, up to buffer_size, are zero;
// failures are counted as above).
void read_record(const KeyedFile& file, uint16_t record, uint16_t record_length, uint8_t* buffer,
                 uint16_t buffer_size = kMaxRecordLength);
int16_t write_record(const KeyedFile& file, uint16_t record, uint16_t record_length,
                     const uint8_t* buffer);

// Field copies between a record image (record_length bytes) and the
// caller's buffers, for transfers 1 to field_count.  Fields that lie
// beyond the record are cut at its end.
void copy_fields_out(const uint8_t* record, const RecordMap& map);
void copy_fields_in(uint8_t* record, const RecordMap& map);

}  // namespace vrn
