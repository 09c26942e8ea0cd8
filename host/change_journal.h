// The rollback journal of a change: what a change of several files is
// about to overwrite, kept beside those files until every write of the
// change has landed, so that a kill, a crash or a power cut part way
// through can be undone on the next start (recover_change).
//
// A journal names files of its own directory only, by plain DOS names
// (up to eight characters, a dot and up to three, no separators, no "."
// or ".."), and can only ever write back the ranges it records, each
// inside its file's original size.  It is written whole before any file
// changes; its header, written last, is the commit marker.  A journal
// without a header is one the program was still writing: no file was
// touched yet and it is simply removed.  A header that does not match
// what follows (a checksum, a count, a length, a name, a range) means a
// damaged journal: it is refused with a message and nothing is changed.
//
// Layout, all numbers little-endian:
//
//   Header, offset 0, 32 bytes (written last, in one write with the state):
//     0   8  magic "VRNJNL" 0x01 0x1A
//     8   1  format version (1)
//     9   1  durability: 1 process, 2 power
//    10   2  number of file records
//    12   2  number of step records
//    14   2  zero
//    16   4  body length in bytes
//    20   4  CRC-32 of the body
//    24   4  CRC-32 of header bytes 0..23
//    28   4  zero
//   State, offset 32, 16 bytes (rewritten in place as the change goes on):
//    32   4  "STAT"
//    36   1  1 applying, 2 rolling back, 3 done
//    37   1  zero
//    38   2  steps carried out so far (applying) or still standing
//             (rolling back); the step after (before) it may be half way
//    40   4  CRC-32 of state bytes 32..39
//    44   4  zero
//   Body, offset 48: the records, one after another:
//     0   1  kind: 1 file, 2 step
//     1   1  zero
//     2   4  record length L, these six bytes and the CRC included
//     6 L-10 payload
//   L-4   4  CRC-32 of record bytes 0..L-5
//   File payload: the file's original bytes wherever the change writes
//     1 name length n (1..12), n name bytes, 4 original size,
//     4 range count, then per range 4 offset, 4 length, the bytes;
//     ranges ascending, not overlapping, non-empty, inside the size.
//   Step payload: one change of the directory, in the order carried out
//     1 kind (1 rename, 2 create, 3 set aside), 1 length, from name
//     (empty for create), 1 length, to name.  A file set aside is a
//     removed file renamed to a fresh name; it is removed for good only
//     when the change is done.
//
// Rolling back: the steps are undone last to first (a rename renamed
// back, a created file removed, a set-aside file put back), then every
// file record's ranges are written back and the file cut to its original
// size.  Since a commit only ever cuts a file and writes it from the
// front, ranges that would leave a gap past the file's end, or an original
// size beyond what they restore, stop the roll back (the journal is kept).
// A journal that names itself is damaged.  A journal in state "done" is
// finished instead: the set-aside files are removed and the journal with
// them.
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
// also a power cut (the journal is synced before any file changes, the
// files before the journal goes, the directory where names change).
enum class Durability : uint8_t { process = 1, power = 2 };

inline constexpr uint32_t kJournalHeaderSize = 32;
inline constexpr uint32_t kJournalStateOffset = 32;
inline constexpr uint32_t kJournalStateSize = 16;
inline constexpr uint32_t kJournalBodyOffset = 48;
// Limits that no real change comes near; more is a damaged journal.
inline constexpr uint32_t kJournalMaxRecords = 4096;
inline constexpr uint64_t kJournalMaxSize = 256u << 20;

enum class JournalState : uint8_t { applying = 1, rolling_back = 2, done = 3 };
enum class JournalStepKind : uint8_t { rename = 1, create = 2, set_aside = 3 };

struct JournalRange {
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct JournalFile {
  std::string name;
  uint32_t original_size = 0;
  std::vector<JournalRange> ranges;
};

struct JournalStep {
  JournalStepKind kind = JournalStepKind::rename;
  std::string from;  // empty for create
  std::string to;
};

struct Journal {
  Durability durability = Durability::process;
  std::vector<JournalFile> files;
  std::vector<JournalStep> steps;
};

// Whether the name is a plain DOS file name that a journal may hold.
bool is_plain_file_name(std::string_view name);

// The CRC-32 (the common polynomial 0xEDB88320) of the bytes.
uint32_t journal_crc32(std::span<const uint8_t> bytes);

// The records of the journal, to be written from offset kJournalBodyOffset.
std::vector<uint8_t> encode_journal_body(const Journal& journal);
// Header and state together (the commit marker), for offset 0.
std::vector<uint8_t> encode_journal_marker(const Journal& journal, std::span<const uint8_t> body);
// The state record alone, for offset kJournalStateOffset.
std::vector<uint8_t> encode_journal_state(JournalState state, uint16_t steps);

enum class JournalReading : uint8_t { incomplete, valid, damaged };

struct ParsedJournal {
  JournalReading reading = JournalReading::damaged;
  std::string message;  // what is wrong, for a damaged journal
  Journal journal;
  JournalState state = JournalState::applying;
  uint16_t steps_counted = 0;
};

// Reads a journal's bytes; every count, length, name and range checked.
ParsedJournal parse_journal(std::span<const uint8_t> bytes);

struct RecoveryReport {
  enum class Outcome : uint8_t {
    none,          // no journal there
    removed,       // a journal without its marker: removed, no file touched
    rolled_back,   // the change was undone and the journal removed
    finished,      // the change had landed; its leftovers and journal removed
    refused,       // a damaged journal: nothing changed, the journal kept
    failed,        // the roll back could not be carried out; the journal kept
  };
  Outcome outcome = Outcome::none;
  std::string message;  // for refused and failed: what and where
  int files_restored = 0;
  int steps_undone = 0;
};

// Plays back (or finishes, or removes) the journal at the host path on
// the file system; the files it names are in the journal's directory.
// The result is an error only when a journal is there and could not be
// dealt with (refused or failed); the report says which and why.
FileResult recover_change(FileSystem& fs, const std::string& journal_path, RecoveryReport* report);

// The directory part of a host path ("" for a bare name) and the last part.
std::string path_directory(const std::string& path);
std::string path_name(const std::string& path);
// The name in the directory as a host path.
std::string path_join(const std::string& directory, const std::string& name);
// Makes the directory's names durable (power): best effort, since not
// every file system can open a directory.
void sync_directory(FileSystem& fs, const std::string& directory);

}  // namespace host
