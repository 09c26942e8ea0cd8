// The one entry point of the keyed file engine.  Three slots (0 to 2) each
// hold one open keyed file pair (BASE.DAT records, BASE.IDX B+-tree pages);
// every call names a slot, a key number (0 to 10, or the record number for
// "U"), a command letter, a 60-byte key buffer and the caller's record
// description.
//
// Commands and results:
//   "O" open (key = base name)      0, or the reported open failure code;
//                                    -2 for a base name over 55 characters;
//                                    kOpenDamaged for a pair found unsound
//                                    (shown to the user, nothing written);
//                                    kOpenJournalDamaged for a damaged journal
//   "C" close                        0, or 1 when a close failed
//   "G"/"R" get equal                record number, 0 when not found
//   "Y" get equal or nearest         record number; 0 and the nearest key
//   "F"/"L" first / last             record number, 0 when the index is empty
//   "N"/"P" next / previous          record number, 0 at the end / start
//   "S" store                        record number written; kStoreFull
//                                    when a new key finds no record or
//                                    page left (nothing is written)
//   "D" delete key and record        0, or the failure code of the reopen
//   "U" write by record number       record number written
//   "Q" add alternate key            record number, 0 when key not in index 0,
//                                    kStoreFull when no page is left
//   "Z" remove key, keep record      0, or the failure code of the reopen
// A command that meets an unsound page reports the pair as damaged (once
// per open) and from then on the slot refuses "S", "D", "U", "Q" and "Z"
// with 0, so that nothing is stored into a damaged pair.
// A slot of 3 or more, "O" on an open slot, any other command on a closed
// slot, an unknown letter, an empty key (for commands that take one), a
// key number outside 0 to 10 and a record length above 512 return 0 and
// change nothing.
//
// Every command that changes the pair ("S", "D", "U", "Q", "Z", and the
// stamp and the new files of "O") is one change of the process's change
// layer (host/change_file_system.h) with the journal BASE.JNL beside the
// pair's files, opened at the process's durability level: it lands whole
// or not at all, and what its commit makes lasting is what the level
// asks.  A command inside a change the caller opened joins it.  A command
// that fails part way (a box shown, a read that failed, a damaged page, a
// commit that failed: its box then) writes nothing and returns its
// failure result: 0, or 1 for "D" and "Z".  "O" first plays back a
// journal that a program which died left there, and says so on the
// message line (report_file_note); "C" leaves no journal behind.  Where
// the file system is not a change layer, changes are made durable instead
// by closing and reopening the files before "S", "D", "Q" and "Z" return.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr int kKeyBufferSize = 60;  // key texts of 1 to 59 bytes + NUL
inline constexpr int kMaxKeyLength = 59;
inline constexpr int kKeyCount = 11;       // key numbers 0 to 10
inline constexpr int kSlotCount = 3;
inline constexpr int kMaxRecordLength = 512;
// A store refused because the file holds as many records (32767) or pages
// as their 16-bit numbers can name.
inline constexpr int16_t kStoreFull = -1;
// "O" refused a pair whose files hold data but are not sound: a header
// without its signature or with counters or roots out of range, a root
// page cut off or unsound, records named but no data file.  The damaged
// file box has been shown and neither file was changed (a file this open
// would have created is not left behind).
inline constexpr int16_t kOpenDamaged = -3;
// "O" refused: the journal of a change that a program left unfinished
// does not read whole, so it cannot be played back.  The damaged file box
// naming the journal has been shown; nothing was changed, the journal is
// kept and the pair not opened.
inline constexpr int16_t kOpenJournalDamaged = -4;

// The caller's description of a record.  Entry 0 of both lists is never
// used; transfers run from 1 to field_count.  Field f spans record bytes
// field_offsets[f] to field_offsets[f + 1] - 1; each buffer holds its
// field's width plus one byte.
struct RecordMap {
  char* const* field_buffers = nullptr;
  const uint16_t* field_offsets = nullptr;
  const uint16_t* field_numbers = nullptr;
  uint16_t field_count = 0;
  uint16_t record_length = 0;
};

int16_t keyed_access(uint16_t slot, int16_t key_number, char command, char* key,
                     uint16_t field_count, char* const* field_buffers,
                     const uint16_t* field_offsets, const uint16_t* field_numbers,
                     uint16_t record_length);

// Whether "S" of this key would find room: true when the key is in the
// index already or its record and pages can be had (or a damaged page
// leaves it to the store to refuse); false when it would get kStoreFull.
// Reads only; the slot's position moves as a "G" would move it.
bool keyed_store_fits(uint16_t slot, int16_t key_number, const char* key);
// Whether `count` new keys of records of record_length bytes could all be
// stored: their records, and pages for as many inserts that each split
// every level.  A caller that stores several records as one asks before
// the first, so that a full file takes none of them.
bool keyed_room_for(uint16_t slot, int count, uint16_t record_length);

// Plays back the journal that a program which died left beside the pair
// BASE (BASE.JNL), as "O" would before opening it, without opening the
// pair.  For code that renames or replaces a pair's files: a journal left
// beside them belongs to the files as they are now and must reach them
// before they move, or it would be played onto whatever takes their names.
// 0 (none there, or played back or dropped, said on the message line),
// kOpenJournalDamaged after the damaged file box naming the journal, or 1
// after a box when the play back failed (the journal stays).
int16_t play_back_pair_journal(const char* base_name);

// The same call with the record description in one struct.
int16_t keyed_access(uint16_t slot, int16_t key_number, char command, char* key,
                     const RecordMap& map);

}  // namespace vrn
