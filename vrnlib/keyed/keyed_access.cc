// The commands of the keyed file engine over the three slots.
#include "vrnlib/keyed/keyed_access.h"

#include <cstring>
#include <string>

#include "host/change_file_system.h"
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

// Reads record `record` and hands its fields to the caller.  The record
// lives only for the copy, on every "G" and browse step, so it is read
// into the stack; read_record fills the record's length of it (the bytes
// it did not read as zeros), all that the fields are copied from.
void read_fields(const KeyedFile& file, uint16_t record, const RecordMap& map) {
  if (map.field_count == 0) return;
  uint8_t r[kMaxRecordLength];
  read_record(file, record, map.record_length, r, map.record_length);
  copy_fields_out(r, map);
}

// The key and record at the slot's current position, after a move.  The
// page image has passed page_is_sound since it was last read.
int16_t take_current(KeyedFile& file, char* key, const RecordMap& map) {
  int p = file.position;
  if (p < 1 || p > page_count(file.page)) return 0;
  // Straight from the page: a sound page's keys are 1 to 59 bytes.
  const int length = key_length(file.page, p);
  std::memcpy(key, key_bytes(file.page, p), static_cast<size_t>(length));
  key[length] = '\0';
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

// ---- Changes ----
//
// Each command that changes a pair holds its writes in one change of the
// process's change layer (host/change_file_system.h), with the journal
// BASE.JNL beside the pair's files: a program that dies part way through
// leaves the pair as it was before the command or as it is after, never
// between.  A command of a change the caller has opened joins it.  Where
// the process's file system is not a change layer, or the pair's names are
// not plain DOS names that a journal can hold, the commands write straight
// to the files.

// The journal of each open slot as a host path; "" when there is none.
std::string g_journals[kSlotCount];

// BASE.JNL beside the pair's files, or "" when its name is not a plain
// DOS name (the files' names then are not either).
std::string journal_path_of(const char* base_name) {
  std::string path = host::host_path(std::string(base_name) + ".JNL");
  return host::is_plain_file_name(host::path_name(path)) ? path : std::string();
}

// The last part of a base name, as the user knows the list ("TICLIST").
const char* list_name_of(const char* base_name) {
  const char* name = base_name;
  for (const char* c = base_name; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
  return name;
}

// The box for a change that could not be made (its error number).
void report_change_failure(int error) {
  if (error == host::kDosErrorNoSpace)
    report_file_error(kReportDiskFull, kFileDiskFullTitle);
  else if (error == host::kDosErrorTooMany)
    report_file_error(kReportTooManyFiles, kFileAccessTitle);
  else
    report_file_error(kReportWrite, kFileAccessTitle);
}

// Plays back a journal that a program which died left beside the pair:
// every file comes out as before its change or as after it, and the user
// is told so on the message line.  0, or the result of a failed "O": a
// journal that does not read whole changes nothing and gets
// kOpenJournalDamaged after the damaged file box naming it; one whose
// play back failed stays for the next open and gets 1 after a box.
int16_t recover_pair(host::ChangeFileSystem& fs, const std::string& journal, const char* base_name) {
  host::FileInfo info;
  if (!fs.stat(journal, &info).ok() || !info.exists) return 0;
  host::RecoveryReport report;
  const host::FileResult r = fs.recover_change(journal, &report);
  using Outcome = host::RecoveryReport::Outcome;
  if (report.outcome == Outcome::none) return 0;
  if (report.outcome == Outcome::refused) {
    report_damaged_file((std::string(base_name) + ".JNL").c_str());
    return kOpenJournalDamaged;
  }
  if (report.outcome != Outcome::failed) {
    // Dropped (no complete change in it), or played back.
    report_file_note(report.outcome == Outcome::removed ? kNoteChangeDropped : kNoteChangePutRight,
                     list_name_of(base_name));
    return 0;
  }
  report_change_failure(r.ok() ? host::kDosErrorInvalid : r.error);
  return 1;
}

// Takes the key roots from the files again after a journal was played
// back in this process: the files then hold the change or not, whichever
// the journal said.  The current page is dropped ("N" and "P" find none).
void reload_key_roots(KeyedFile& file) {
  HeapBuffer header(kPageSize);
  read_index_page(file, 1, header.bytes);
  for (int k = 0; k < kKeyCount; ++k) file.key_roots[k] = get_uword(header.bytes, kHeaderKeyRoots + 2 * k);
  file.position = 0;
  std::memset(file.page, 0, sizeof file.page);
  file.page_checked = 0;
}

// One command's writes as one change.  The slot is put back as it was
// when the change does not land, so that its key roots and current page
// match the files again.
class CommandChange {
 public:
  // Opens the change of the journal ("" for none); false after a box when
  // it cannot be opened, and nothing may be written.
  bool begin(const std::string& journal, KeyedFile& file) {
    file_ = &file;
    if (journal.empty()) return true;
    host::ChangeFileSystem* fs = host::selected_change_file_system();
    if (fs == nullptr) return true;
    host::FileResult r = fs->begin_change(journal, host::change_durability());
    if (r.error == host::kDosErrorExists && recover_pair(*fs, journal, file.base_name) == 0) {
      // The journal of a change whose commit failed part way in this
      // process: played back now.
      reload_key_roots(file);
      r = fs->begin_change(journal, host::change_durability());
    }
    if (!r.ok()) {
      if (r.error != host::kDosErrorExists) report_change_failure(r.error);
      return false;
    }
    fs_ = fs;
    journal_ = journal;
    saved_ = file;
    errors_ = file_errors_shown();
    reads_ = keyed_read_failures();
    writes_ = keyed_write_failures();
    return true;
  }
  bool journaled() const { return fs_ != nullptr; }
  // Something went wrong after the first write: nothing of it may land.
  void fail() { failed_ = true; }
  // Lands the change (or leaves it to the caller's change it joined) and
  // returns result; when the command failed, a box was shown during it, a
  // read or write failed, or the commit fails, nothing lands and failure
  // is returned.
  int16_t end(int16_t result, int16_t failure) {
    if (fs_ == nullptr) return result;
    const bool unread = keyed_read_failures() != reads_;
    const bool unwritten = keyed_write_failures() != writes_;
    if (failed_ || unread || unwritten || file_errors_shown() != errors_) {
      // A read or write that failed without a box is said now.
      if ((unread || unwritten) && file_errors_shown() == errors_)
        report_file_error(unwritten ? kReportWrite : kReportRead, kFileAccessTitle);
      fs_->abandon_change();
      put_slot_back();
      return failure;
    }
    const host::FileResult c = fs_->commit_change();
    if (c.ok()) return result;
    report_change_failure(c.error);
    if (c.value == 2) return result;  // landed; only tidying up after it failed
    put_slot_back();
    if (c.value == 1) {
      // The journal was left for a recovery: tried at once, so that the
      // files and the slot agree again; else the next command tries.
      host::RecoveryReport report;
      if (fs_->recover_change(journal_, &report).ok()) reload_key_roots(*file_);
    }
    return failure;
  }

 private:
  // The slot as it was, but for the damage the command met (said once).
  void put_slot_back() {
    const uint16_t damaged = file_->damaged;
    *file_ = saved_;
    file_->damaged = damaged;
  }

  host::ChangeFileSystem* fs_ = nullptr;
  std::string journal_;
  KeyedFile* file_ = nullptr;
  KeyedFile saved_{};
  uint32_t errors_ = 0;
  uint32_t reads_ = 0;
  uint32_t writes_ = 0;
  bool failed_ = false;
};

int16_t command_open(uint16_t slot, KeyedFile& file, const char* base_name) {
  if (std::strlen(base_name) > kMaxBaseNameLength) return -2;
  host::ChangeFileSystem* fs = host::selected_change_file_system();
  const std::string journal = fs != nullptr ? journal_path_of(base_name) : std::string();
  if (!journal.empty()) {
    const int16_t recovered = recover_pair(*fs, journal, base_name);
    if (recovered != 0) return recovered;
  }
  // The files made for a new pair and the header's stamp are one change.
  CommandChange change;
  int16_t r = change.begin(journal, file) ? open_keyed_pair(file, base_name) : 1;
  if (r == 0) {
    const int16_t index = file.index_handle, data = file.data_handle;
    r = change.end(0, 1);
    if (r != 0) {
      host::dos_close(index);
      host::dos_close(data);
    }
  } else {
    change.fail();
    change.end(r, r);
  }
  if (r != 0) {
    std::memset(&file, 0, sizeof file);
    return r;
  }
  g_journals[slot] = journal;
  std::strncpy(file.base_name, base_name, kBaseNameSize - 1);
  file.open = 1;
  return 0;
}

int16_t command_close(uint16_t slot, KeyedFile& file) {
  int16_t r = close_checked(file.index_handle);
  if (r == 0) {
    r = close_checked(file.data_handle);
  } else {
    // The data file is let go as well, without a second box, so that a
    // failed index close does not leave a handle behind.
    host::dos_close(file.data_handle);
  }
  std::memset(&file, 0, sizeof file);
  // The pair's files are closed for good: no journal of theirs may stay.
  std::string journal;
  journal.swap(g_journals[slot]);
  host::ChangeFileSystem* fs = host::selected_change_file_system();
  if (!journal.empty() && fs != nullptr && !fs->in_change()) {
    const host::FileResult c = fs->checkpoint(journal);
    if (!c.ok() && r == 0) {
      report_change_failure(c.error);
      r = 1;
    }
  }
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
  file.page_checked = 0;
  const int32_t count = read_index_page(file, page, file.page);
  if (count == kPageSize && page_is_sound(file.page)) {
    file.page_checked = 1;
    return true;
  }
  if (count >= 0) note_keyed_damage(file);
  return false;
}

// Whether the slot's page image can be browsed: checked once after it was
// read, and again only when something else has put bytes into it.
bool browse_page_is_sound(KeyedFile& file) {
  if (file.page_checked != 0) return true;
  if (!page_is_sound(file.page)) return false;
  file.page_checked = 1;
  return true;
}

int16_t command_next(KeyedFile& file, char* key, const RecordMap& map) {
  if (!browse_page_is_sound(file)) return 0;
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
  if (!browse_page_is_sound(file)) return 0;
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

// Makes a command's changes durable.  Under a journal its commit does
// that; only the index header's stamp, which the reopen writes, is
// written again, so the files get the bytes they always got.  Without one
// the files a change touched are closed and opened again.  The first
// failure code.
int16_t make_durable(KeyedFile& file, const CommandChange& change, bool index, bool data) {
  if (change.journaled()) return index ? open_index_header(file) : 0;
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
int16_t store_new_key(KeyedFile& file, CommandChange& change, int16_t key_number, const TreeSearch& s,
                      const uint8_t* k, int length, const RecordMap& map) {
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
  if (!insert_key(file, key_number, s, k, length, record, &supply)) {
    change.fail();
    return 0;
  }
  make_durable(file, change, true, true);
  return static_cast<int16_t>(record);
}

int16_t command_store(KeyedFile& file, CommandChange& change, int16_t key_number, const char* key,
                      const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  int length = key_text_length(key);
  // An index without pages gets its root from the search.
  if (file.key_roots[key_number] == 0 && (pages_available(file, 1) < 1 || !record_available(file)))
    return kStoreFull;
  TreeSearch s = search_tree(file, key_number, k, length);
  if (s.outcome == SearchOutcome::damaged) return 0;
  if (s.outcome == SearchOutcome::no_match) return store_new_key(file, change, key_number, s, k, length, map);
  uint16_t record = write_fields(file, s.record, map);
  if (record == 0) return 0;
  make_durable(file, change, false, true);
  return static_cast<int16_t>(record);
}

int16_t command_delete(KeyedFile& file, CommandChange& change, int16_t key_number, const char* key,
                       bool free_it, const RecordMap& map) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key);
  TreeSearch s = search_tree(file, key_number, k, key_text_length(key));
  if (s.outcome != SearchOutcome::match) return 0;
  delete_key(file, key_number, s);
  if (free_it) free_record(file, s.record, map.record_length);
  return make_durable(file, change, true, free_it);
}

int16_t command_write_by_number(KeyedFile& file, int16_t record, const RecordMap& map) {
  uint16_t r = write_fields(file, record > 0 ? static_cast<uint16_t>(record) : 0, map);
  return static_cast<int16_t>(r);
}

int16_t command_add_key(KeyedFile& file, CommandChange& change, int16_t key_number, const char* key,
                        const RecordMap& map) {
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
  if (!insert_key(file, key_number, t, a, length, record)) {
    change.fail();
    return 0;
  }
  make_durable(file, change, true, false);
  return static_cast<int16_t>(record);
}

bool takes_key(char command) {
  return std::strchr("OGRYSDQZ", command) != nullptr;
}

}  // namespace

int16_t play_back_pair_journal(const char* base_name) {
  host::ChangeFileSystem* fs = host::selected_change_file_system();
  if (fs == nullptr || std::strlen(base_name) > kMaxBaseNameLength) return 0;
  return recover_pair(*fs, journal_path_of(base_name), base_name);
}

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
  // Every command but a browse step may put other bytes into the page
  // image (the search of "G" reads the pages it passes into it).
  if (command != 'N' && command != 'P') file.page_checked = 0;

  switch (command) {
    case 'O': return command_open(slot, file, key);
    case 'C': return command_close(slot, file);
    case 'G':
    case 'R': return command_get(file, key_number, key, false, map);
    case 'Y': return command_get(file, key_number, key, true, map);
    case 'F': return command_edge(file, key_number, key, true, map);
    case 'L': return command_edge(file, key_number, key, false, map);
    case 'N': return command_next(file, key, map);
    case 'P': return command_previous(file, key, map);
  }

  // The commands that change the pair, each as one change.  "D" and "Z"
  // fail with 1, the code of a reopen that failed after its box; the
  // others with 0.
  const int16_t failure = command == 'D' || command == 'Z' ? 1 : 0;
  CommandChange change;
  if (!change.begin(g_journals[slot], file)) return failure;
  int16_t r = 0;
  switch (command) {
    case 'S': r = command_store(file, change, key_number, key, map); break;
    case 'D': r = command_delete(file, change, key_number, key, true, map); break;
    case 'Z': r = command_delete(file, change, key_number, key, false, map); break;
    case 'U': r = command_write_by_number(file, key_number, map); break;
    case 'Q': r = command_add_key(file, change, key_number, key, map); break;
  }
  return change.end(r, failure);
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
