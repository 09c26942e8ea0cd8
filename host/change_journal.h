// The redo journal of a run of changes: for every change, the new bytes it
// writes and the directory steps it takes, kept beside the files it
// changes so that a change whose record is complete reaches its files even
// when the program is killed, crashes or loses power before it wrote them
// all (recover_change on the next start).
//
// A change has landed the moment its record is complete (at "power" also
// synced); the files are written after that and synced only at a
// checkpoint.  The journal is not created and removed for every change: it
// stays while its files are in use, records are appended one after the
// other, and after a checkpoint it is used again from its start with a new
// generation in its header, which makes every older record stale (so an
// overwrite never changes the journal's size).  Zeros may follow the last
// record (room made ahead); like a stale record, they end the reading.
//
// A journal names files of its own directory and of subdirectories of it
// that its opener allowed, by paths relative to its directory whose every
// part is a plain DOS name (up to eight characters, a dot and up to three;
// no "." or ".."); a recovery is told which subdirectories it may touch.
// It can only ever write the ranges it records, each inside the size it
// records for its file, and cut a file only to a recorded length.
//
// Layout, all numbers little-endian:
//
//   Header, offset 0, 32 bytes (written when the journal is made and at
//   each reuse):
//     0   8  magic "VRNJNL" 0x01 0x1A
//     8   1  format version (2)
//     9   7  zero
//    16   4  generation: records of any other generation are stale
//    20   4  zero
//    24   4  CRC-32 of header bytes 0..23
//    28   4  zero
//   Records from offset 32, one after another, each written in one piece:
//     0   1  kind: 1 change, 2 progress
//     1   1  flags: bit 0 the change was made at "power"
//     2   2  zero
//     4   4  record length L, these 16 bytes and the 8 at the end included
//     8   4  generation (the header's, or the record is stale)
//    12   4  sequence: changes count 1, 2, 3 ... in a generation; a
//             progress record carries its change's number
//    16 L-24 payload
//   L-8   4  CRC-32 of record bytes 0..L-9
//   L-4   4  commit marker "LAND"
//   Change payload:
//     2 step count, 2 file count, then the steps, then the files.
//     Step: 1 kind (1 rename, 2 create, 3 remove), from path, to path
//       (each 1 length + bytes; create has no from, remove no to).
//     File (by its name after the steps): path, 4 cut (the file is first
//       cut to this length where it is longer), 4 size (its size after
//       the change), 4 range count, then per range 4 offset, 4 length,
//       the new bytes; ranges ascending, not overlapping, non-empty,
//       inside the size.
//   Progress payload: 2 steps of that change carried out so far (the step
//     after them may be half way; a step's effect tells whether it is).
//
// Reading: records are taken in order while they are of the header's
// generation; the first that is not, or whose checksum or marker is
// missing, ends the journal (a record cut off by a crash: that change
// never landed), unless a complete record of the generation follows it,
// which makes it a damaged journal.  A damaged journal (header, a
// checksum before the last record, an order, a count, a length, a name, a
// directory, a range) is refused with a message and nothing is changed.
//
// Replaying: every change in order, its steps first (a removed or renamed
// file leaves its name through a fresh name beside it, so no step ever
// depends on what a later one does; each step carried out is noted in a
// progress record), then its files' bytes and sizes.  Replaying again is
// harmless: each change writes the same bytes over what is there, and the
// steps already noted are not carried out twice.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace host {

// How much a change withstands.  process: a killed or crashed program
// (the journal and the files go to the host, nothing is synced); power:
// also a power cut (the change's record is synced before any file
// changes, the files before the journal is emptied).
enum class Durability : uint8_t { process = 1, power = 2 };

inline constexpr uint32_t kJournalHeaderSize = 32;
inline constexpr uint32_t kJournalRecordFront = 16;
inline constexpr uint32_t kJournalRecordOverhead = 24;
inline constexpr uint8_t kJournalChangeRecord = 1;  // a record's first byte
inline constexpr uint8_t kJournalProgressRecord = 2;
// Limits that no real change comes near; more is a damaged journal.
inline constexpr uint32_t kJournalMaxRecords = 4096;  // steps or files of one change
inline constexpr uint32_t kJournalMaxPath = 128;  // a relative path's bytes
inline constexpr uint64_t kJournalMaxSize = 256u << 20;
// Past this size a journal is checkpointed and used again from its start.
inline constexpr uint64_t kJournalCheckpointSize = 1u << 20;
// At "power" the process's own journals are grown ahead by zeros to a
// multiple of this (up to kJournalCheckpointSize), so that a record's sync
// seldom has a new size to write as well.
inline constexpr uint64_t kJournalGrowth = 64u << 10;

enum class JournalStepKind : uint8_t { rename = 1, create = 2, remove = 3 };

struct JournalRange {
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct JournalFile {
  std::string name;  // relative to the journal's directory
  uint32_t cut = 0;
  uint32_t size = 0;
  std::vector<JournalRange> ranges;
};

struct JournalStep {
  JournalStepKind kind = JournalStepKind::rename;
  std::string from;  // empty for create
  std::string to;    // empty for remove
};

struct JournalChange {
  Durability durability = Durability::process;
  std::vector<JournalStep> steps;
  std::vector<JournalFile> files;
};

// Whether the name is a plain DOS file name that a journal may hold.
bool is_plain_file_name(std::string_view name);
// Whether the relative path is one or more plain names joined by "/".
bool is_plain_relative_path(std::string_view path);

// The CRC-32 (the common polynomial 0xEDB88320) of the bytes.
uint32_t journal_crc32(std::span<const uint8_t> bytes);

std::vector<uint8_t> encode_journal_header(uint32_t generation);
std::vector<uint8_t> encode_journal_change(const JournalChange& change, uint32_t generation, uint32_t sequence);
std::vector<uint8_t> encode_journal_progress(uint32_t generation, uint32_t sequence, uint16_t steps_done);

enum class JournalReading : uint8_t {
  incomplete,  // no header yet (or emptied): nothing in it ever landed
  valid,
  damaged,
};

struct JournalEntry {
  JournalChange change;
  uint32_t sequence = 0;
  uint16_t steps_done = 0;  // from its last progress record
};

struct ParsedJournal {
  JournalReading reading = JournalReading::damaged;
  std::string message;  // what is wrong, for a damaged journal
  uint32_t generation = 0;
  std::vector<JournalEntry> changes;  // the complete ones, in order
  uint64_t end = 0;                   // just past the last complete record
};

// Reads a journal's bytes; every count, length, name and range checked.
// `directories` are the subdirectories (relative to the journal's own,
// "/"-separated) that its records may name besides its own.
ParsedJournal parse_journal(std::span<const uint8_t> bytes, const std::vector<std::string>& directories = {});

// Carries out one change on the files of the journal's directory (a host
// path): its steps from `steps_done` on, calling `note_step` with the new
// count after each (a progress record), then its files' bytes and sizes.
// `open_files`, when given, lists files already open for writing (relative
// name, file number) that are written without being opened again.
struct JournalOpenFile {
  std::string name;
  int32_t file = -1;
};
class JournalStepNote {
 public:
  virtual FileResult note(uint16_t steps_done) = 0;

 protected:
  ~JournalStepNote() = default;
};
FileResult apply_journal_change(FileSystem& fs, const std::string& directory, const JournalChange& change,
                                uint16_t steps_done, JournalStepNote* note,
                                std::span<const JournalOpenFile> open_files, std::string* message);

struct RecoveryReport {
  enum class Outcome : uint8_t {
    none,      // no journal there
    removed,   // a journal without any complete change: removed, no file touched
    replayed,  // its changes were carried out again and the journal removed
    refused,   // a damaged journal: nothing changed, the journal kept
    failed,    // the replay could not be carried out; the journal kept
  };
  Outcome outcome = Outcome::none;
  std::string message;  // for refused and failed: what and where
  int changes_replayed = 0;
  int files_written = 0;
  int steps_taken = 0;
};

// Replays (or removes) the journal at the host path on the file system;
// its records may name files of its own directory and of the
// `directories` given (host paths inside the journal's directory).  The
// result is an error only when a journal is there and could not be dealt
// with (refused or failed); the report says which and why.
FileResult recover_change(FileSystem& fs, const std::string& journal_path, const std::vector<std::string>& directories,
                          RecoveryReport* report);
FileResult recover_change(FileSystem& fs, const std::string& journal_path, RecoveryReport* report);

// The directory part of a host path ("" for a bare name) and the last part.
std::string path_directory(const std::string& path);
std::string path_name(const std::string& path);
// The name in the directory as a host path.
std::string path_join(const std::string& directory, const std::string& name);
// The directory (a host path) relative to `base`, "" for base itself;
// false when it is not base or inside it.
bool relative_directory(const std::string& base, const std::string& directory, std::string* relative);
// Makes the directory's names durable (power): best effort, since not
// every file system can open a directory.
void sync_directory(FileSystem& fs, const std::string& directory);

}  // namespace host
