// Repair of a keyed file pair whose index is damaged: a new index is built
// from the live records of the data file, every record keeping its number.
//
// The engine never derives keys from records, but the lists of this
// package store their key in the record as well: the key field starts the
// record (TICLIST: the 8-byte symbol; ACCLIST: the 5-byte account code;
// COMMIS: the 8-byte schedule key), NUL-padded, without a terminator when
// it fills the field.  A record's key is that field's text up to its first
// NUL byte.
//
// What a repair does, in this order:
//   1. Reads both files whole and sorts every record number below the
//      next record number into live, free and blank.  The header's next
//      record number counts, but a record with contents past it is live
//      all the same.  The free record list is followed from the header's
//      head while each member is zero after its first word and names 0 or
//      a record of the file; at the first member that is not, the list is
//      cut there and that member and the rest are judged by their bytes.
//      A record neither live nor free that is zero after a first word of
//      0 or a record number is blank (a free record cut off its list, or a
//      record never written): it is left as it is and not indexed.
//   2. Takes each live record's key.  A record whose key is empty, or
//      whose key another live record has too, stays in the data file as it
//      is, unindexed, and is named in the report; of records sharing a key
//      the one the damaged index still names for it gets the key, else the
//      lowest record number.  Where the sound leaves of the damaged index
//      name a live record by another key than its key field, the report
//      says so (a wrong key place shows here first).
//   3. Writes the new pair through the engine under a temporary base name
//      in the same directory: a copy of the data file, a new index with
//      the next record number kept, every key inserted with its own
//      record number, and the free list written again in its old order.
//      The new pair must pass the checker.
//   4. Keeps the damaged pair aside (BASE.IDX -> BASE.IXn, BASE.DAT ->
//      BASE.DTn, n the first digit 1 to 9 for which neither name exists:
//      an existing file is never overwritten) and gives the new pair the
//      old names, then checks it there.
// A journal that a program which died left beside the pair (BASE.JNL) is
// played back before step 1, so that the records read are the ones the
// pair holds; one that does not read whole cannot be, and would spoil the
// new pair if an open played it later: it is kept aside with the damaged
// pair as BASE.JNn.
// Nothing is changed when steps 1 to 3 fail or the first rename fails; a
// later rename that fails is undone as far as the files let it.
//
// Alternate indexes (keys 1 to 10) are not kept in records and cannot be
// rebuilt; the report says which ones the damaged index had.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vrnlib/keyed/keyed_check.h"

namespace vrn {

// Where each record holds its key.
struct KeyPlace {
  uint16_t offset = 0;
  uint16_t width = 0;  // 1 to 59
};

// The key place and record length of a list of this package by the last
// name of its base path (TICLIST, ACCLIST, COMMIS, capitals alike).  False
// for other names.
bool known_key_place(std::string_view base_name, KeyPlace* place, uint16_t* record_length = nullptr);

struct RepairDuplicate {
  std::string key;
  uint16_t indexed = 0;            // the record that keeps the key
  std::vector<uint16_t> others;    // kept in the data file, unindexed
};

// A record that the damaged index names by another key than its key field
// holds (the key field is what the new index takes).
struct RepairKeyChange {
  uint16_t record = 0;
  std::string old_key;  // in the damaged index
  std::string new_key;  // in the new index; empty when not indexed
};

struct KeyedRepair {
  bool repaired = false;           // the new pair is in place and sound
  char message[200] = {};          // why nothing was repaired, or what went wrong after
  bool damaged_before = false;     // the checker's verdict on the damaged pair
  char damage[160] = {};           // its first damage
  bool index_missing = false;      // there was no index file at all
  uint16_t next_record = 0;        // of the new pair
  uint32_t records_read = 0;       // record numbers 1 to next_record - 1
  uint32_t live = 0;
  uint32_t free_records = 0;       // on the free list of the new pair
  bool free_list_cut = false;
  char free_list_note[120] = {};   // where and why the old list was cut
  std::vector<uint16_t> blank;     // neither live nor free, left as they are
  uint32_t keys_rebuilt = 0;
  std::vector<uint16_t> empty_keys;  // live records without a key
  std::vector<RepairDuplicate> duplicates;
  std::vector<RepairKeyChange> key_changes;  // by record number
  uint16_t alternate_indexes = 0;  // bit k: the damaged header had a root for key k (1 to 10)
  std::string aside_index, aside_data;  // where the damaged pair was kept
  std::string aside_journal;       // where an unreadable journal beside it was kept
  KeyedCheck check;                // the checker on the new pair in place
};

// Repairs the pair BASE.IDX / BASE.DAT whose records are record_length
// bytes (1 to 512) with the key at `place` (inside the record).  Uses the
// first closed engine slot.  Returns report->repaired.
bool repair_keyed_pair(const char* base_name, uint16_t record_length, KeyPlace place,
                       KeyedRepair* report);

}  // namespace vrn
