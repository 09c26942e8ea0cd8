// A file system around another one that makes a run of changes to files
// of one directory (and of subdirectories of it that the change allows)
// land whole or not at all.
//
//   fs.begin_change(dir + "/PAIR.JNL", Durability::process);
//   fs.allow_directory(dir + "/MARKET");   // when files there change too
//   ... writes, truncates, creates, renames, removes through fs ...
//   fs.commit_change();        // or fs.abandon_change()
//
// With no change open every call goes straight to the file system inside;
// reads never look at a journal.  While a change is open, writes and
// truncates are held in memory (per file: its size and its changed
// 512-byte pages) and reads, sizes, stat and directory lists through this
// layer see them; creates, renames and removes are held too.  Nothing
// reaches the files before commit_change, which
//   1. appends one record to the journal at the given path (a redo log,
//      change_journal.h): the new bytes of every changed page, every
//      file's new size, the directory steps; at "power" the journal is
//      synced once (and its directory once, when the journal was made).
//      The change has landed when its record is complete;
//   2. carries out the steps (a renamed file goes through a fresh name
//      beside it) and writes the pages, without syncing any file.
// A failure before the record is complete leaves every file untouched:
// nothing is applied before, so nothing needs undoing, and the record's
// start is overwritten so that no recovery takes it up.  A failure while
// writing the files of a change without directory steps puts them back
// from their original bytes, kept in memory (most were read anyway when
// the change first touched its pages), and then spoils the record the
// same way.  A crash at any
// point after leaves a record that recover_change carries out again: the
// files are then exactly as before the change or exactly as after it.
// After a completed change they hold the bytes that the same calls
// without this layer would have left.
//
// With deferred writes on (the process's own layer under the package
// lock), step 2 waits for a change without directory steps: its pages stay
// in this layer, per file (the file's size, where its own bytes end, the
// landed pages over them), and every read, size and stat through the
// layer sees them, as during a change, until write_held or a checkpoint
// writes them.  A run of commands without a pause then costs one journal
// append each, and a page that many of them change is written once.  A
// crash before leaves complete records, which recovery carries out, as
// after a crash in step 2.  Whatever may let another program look at the
// files writes the held bytes first: the program waiting for or asking
// after a key, a lock, a print command, the package lock let go.
//
// The journal stays while its files are in use: a checkpoint writes the
// pages held back, syncs the files changed since the last one (at
// "power") and empties it.  The layer checkpoints on its own after a
// change with directory steps (and before one, when the journal holds
// others), when the journal passes kJournalCheckpointSize (used again
// from its start then), before a file of a journal is changed outside it
// (a plain write, a change through another journal), and at
// checkpoint_all (a program's end or exec, a change of directory: the
// journal is removed then).  A checkpoint that fails keeps the held bytes
// and the journal as they are (its records still carry every landed
// change), to be tried again at the next one.
//
// What a caller sees:
//   - during a change, write_at and truncate succeed unless the call
//     itself is wrong (EBADF, EINVAL, EFBIG as below) - a full disk cannot
//     show yet; changing a file outside the allowed directories, or whose
//     name is not a plain DOS name, fails with EXDEV; sync succeeds and
//     does nothing; a lock on a file created in the change succeeds;
//   - begin_change gives EEXIST for a journal that this layer did not make
//     (one left by an earlier run: recover_change first);
//   - commit_change gives the error of the first failed write of the
//     commit (ENOSPC for a full disk) with value 0 when every file is as
//     before.  A change with directory steps whose files fail to be
//     written after its record is complete is tried once more (it then
//     lands); when that fails too, or putting a change back fails, the
//     result's value is 1: the journal is left
//     for recover_change, which brings the files to the state after the
//     change (begin_change gives EEXIST until then).  A failed checkpoint
//     after a landed change gives value 2: the change stands (a journal
//     that holds nothing back is then left for recovery too);
//   - an inner abandon_change throws away everything held so far, and the
//     outermost commit_change then fails with ECANCELED;
//   - a file created, or opened under a name it got, in a change carries a
//     number of this layer; after commit it goes on to the file, after an
//     abandon or a failed commit it is gone (EBADF) and can only be closed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/change_journal.h"
#include "host/file_system.h"

namespace host {

class ChangeFileSystem final : public FileSystem {
 public:
  explicit ChangeFileSystem(FileSystem* inner) : inner_(inner) {}
  ~ChangeFileSystem() override;
  ChangeFileSystem(const ChangeFileSystem&) = delete;
  ChangeFileSystem& operator=(const ChangeFileSystem&) = delete;

  FileSystem* inner() const { return inner_; }

  // Opens a change whose journal is the host path; a change inside an open
  // one joins it (the stronger durability holds).  EEXIST when a journal
  // this layer did not make is there (recover_change first).
  FileResult begin_change(const std::string& journal_path, Durability durability);
  // Lets the open change change files of the directory too: the journal's
  // own or one inside it whose every part is a plain DOS name (EXDEV
  // otherwise; EINVAL with no change open).
  FileResult allow_directory(const std::string& directory);
  // Lands the change (the outermost commit) or closes an inner one.
  FileResult commit_change();
  // Throws away what the change holds; every file stays as it was.
  FileResult abandon_change();
  bool in_change() const { return depth_ > 0; }
  // recover_change of change_journal.h on the file system inside, for a
  // journal whose records may name files of `directories` (host paths)
  // besides the journal's own; nothing to do for a journal of this layer.
  FileResult recover_change(const std::string& journal_path, RecoveryReport* report);
  FileResult recover_change(const std::string& journal_path, const std::vector<std::string>& directories,
                            RecoveryReport* report);
  // Makes every landed change of that journal lasting in its files (at
  // "power") and leaves no journal file behind; for when the files are
  // closed for good (a pair's close for good, a program's end), not after
  // every change.
  FileResult checkpoint(const std::string& journal_path);
  FileResult checkpoint_all();
  // Whether a change that only rewrites bytes inside one 512-byte block of
  // one file, keeping its size, is written straight, without a journal
  // (a block lands whole or not at all).  On for the process's own layer;
  // off by default, so that a test's layer journals every change.
  void set_direct_block_writes(bool on) { direct_block_writes_ = on; }
  // Whether a landed change without directory steps is held in this layer
  // until a checkpoint instead of written to its files at commit.  On for
  // the process's own layer; off by default (a test's layer writes at once).
  // Turned off (the package lock let go), what is held is written first.
  void set_deferred_writes(bool on);
  // Writes every landed byte held back to its file, as a commit without
  // deferred writes does (nothing synced, the journals kept for their
  // checkpoints): for whenever another program may look at the files.
  FileResult write_held();

  FileResult open(const std::string& path, OpenMode mode) override;
  FileResult create(const std::string& path, bool exclusive) override;
  FileResult close(int32_t file) override;
  FileResult seek(int32_t file, int64_t offset) override;
  FileResult read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) override;
  FileResult write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) override;
  FileResult size(int32_t file) override;
  FileResult truncate(int32_t file, uint64_t size) override;
  FileResult sync(int32_t file) override;
  FileResult sync_data(int32_t file) override { return sync(file); }
  FileResult lock(int32_t file, LockKind kind) override;
  // The file inside, for a file of the file system inside (ENOSYS for one
  // that exists only in an open change).
  FileResult stat_open(int32_t file, FileInfo* info) override;
  FileResult keep_across_exec(int32_t file) override;
  FileResult stat(const std::string& path, FileInfo* info) override;
  FileResult rename(const std::string& from, const std::string& to) override;
  FileResult remove(const std::string& path) override;
  FileResult make_directory(const std::string& path) override { return inner_->make_directory(path); }
  FileResult list_directory(const std::string& path, std::vector<std::string>* names) override;

 private:
  static constexpr uint32_t kPage = 512;
  // Numbers of this layer's own start here; the file systems inside give
  // small numbers.
  static constexpr int32_t kOwnNumbers = 0x40000000;

  // A file touched by the open change.
  struct Entry {
    std::string origin;      // its path when the change began; empty: created
    std::string path;        // where it stands now; empty: removed
    uint64_t base_size = 0;  // origin's size
    uint64_t size = 0;
    uint64_t cut = 0;        // bytes from here on that no page holds are zeros
    std::map<uint64_t, std::vector<uint8_t>> pages;
    // The file's own bytes of pages loaded whole from it, for putting the
    // file back when a commit fails part way through writing it.
    std::map<uint64_t, std::vector<uint8_t>> originals;
    bool read_only = false;
    int32_t base_file = -1;  // the origin open for reading
    bool base_borrowed = false;  // base_file is a caller's file, not closed here
  };
  struct Pending;
  struct Open {
    std::string path;
    OpenMode mode = OpenMode::read;
    std::shared_ptr<Entry> entry;  // in a change, once touched
    int32_t inner = -1;            // own numbers: the file inside, after commit
    // The landed bytes held for `path` as last looked up, good while
    // held_stamp equals the layer's pending_stamp_.
    const Pending* held = nullptr;
    uint64_t held_stamp = 0;
  };

  // Landed bytes of a file that its file does not hold yet (deferred
  // writes): bytes below `cut` that no page holds are the file's own, from
  // `cut` on zeros, up to `size`.
  struct Pending {
    std::string journal;  // key of the journal whose records carry them
    uint64_t size = 0;
    uint64_t cut = 0;
    int64_t file_size = -1;  // the file's own size, -1 when not known
    bool read_only = false;
    std::map<uint64_t, std::vector<uint8_t>> pages;
  };

  static std::string key_of(const std::string& path);
  Pending* pending_of(const std::string& key);
  // pending_of(o.path), looked up again only after the held files or the
  // open files' paths changed.
  const Pending* held_of(Open& o);
  // Every Open's remembered held bytes are stale from here on.
  void pending_changed() { ++pending_stamp_; }
  // Reads through the held pages, the rest from `inner` (a file of the
  // file system inside open for reading).
  FileResult pending_read(const Pending& p, int32_t inner, int64_t offset, uint8_t* out, uint32_t count);
  // A landed change of the file, held on top of what was held already.
  void hold(const std::string& key, Entry& e);
  // Writes what is held of the file to it (and syncs it at "power").
  FileResult write_pending(const std::string& key, Pending& p, bool power);
  bool holds_pending(const std::string& journal_key) const;
  // Stops using a journal that can no longer be appended to, leaving it
  // for recovery.
  void drop_journal(const std::string& key);
  int32_t inner_number(int32_t file);
  bool in_change_directory(const std::string& key) const;
  std::shared_ptr<Entry> entry_at(const std::string& key, int* error);
  Open* find(int32_t file);
  std::shared_ptr<Entry> entry_of(int32_t file, Open* o, int* error);
  int32_t add_own(Open o);
  // open_[number] = o, reusing a node of a file closed before: a keyed
  // command opens and closes its pair every time, and the map's node
  // allocation was most of what this layer cost on that path.
  void put_open(int32_t number, Open o);
  void drop_open(std::unordered_map<int32_t, Open>::iterator it);
  FileResult read_base(Entry& e, uint64_t offset, uint8_t* out, uint64_t count);
  FileResult load_page(Entry& e, uint64_t page);
  FileResult entry_read(Entry& e, int64_t offset, uint8_t* out, uint32_t count);
  FileResult entry_write(Entry& e, int64_t offset, const uint8_t* in, uint32_t count);
  void entry_truncate(Entry& e, uint64_t size);
  // What a change without directory steps overwrote, to put back in this
  // process when writing it fails: each file's size and original bytes.
  struct UndoFile {
    std::string path;
    int32_t file = -1;  // a caller's file open for writing, or -1
    uint64_t size = 0;
    std::vector<JournalRange> ranges;
  };
  FileResult save_undo(const JournalChange& change, std::span<const JournalOpenFile> open_files,
                       std::vector<UndoFile>* undo);
  FileResult put_back(const std::vector<UndoFile>& undo, bool power);
  std::string fresh_name(std::set<std::string>* taken, const std::string& directory_key);
  std::string relative_name(const std::string& key) const;
  void end_change(bool landed);

  // A journal this layer made and keeps open between changes.
  struct JournalState {
    int32_t file = -1;
    uint64_t end = 0;  // where the next record goes
    uint64_t room = 0;  // its size as far as known: written up to here
    uint32_t generation = 0;
    uint32_t sequence = 0;
    bool synced_once = false;  // its directory synced since it was made
    bool power = false;        // a change at "power" since the last checkpoint
    std::set<std::string> changed;  // keys of files written since then
    std::set<std::string> directories;  // keys of directories whose names changed
  };
  FileResult open_journal(const std::string& key, JournalState** out, bool* made);
  // Syncs (at "power") what the journal's changes wrote; then either uses
  // the journal again from its start or empties and removes it.
  FileResult checkpoint_journal(const std::string& key, bool remove);
  // Before a file is changed other than through `journal`: the journal
  // that holds changes of it is checkpointed first, so that no replay ever
  // writes older bytes over newer ones.
  FileResult settle(const std::string& file_key, const std::string& journal = {});
  FileResult settle_open(int32_t file);

  FileSystem* inner_;
  std::unordered_map<int32_t, Open> open_;
  // The last two files that find found, so that reads going back and
  // forth between a pair's two files find theirs without hashing (a
  // division per look-up); forgotten whenever an open file comes or goes.
  struct Found {
    int32_t file = INT32_MIN;
    Open* open = nullptr;
  };
  Found found_[2];
  void forget_found() { found_[0] = found_[1] = Found{}; }
  std::vector<std::unordered_map<int32_t, Open>::node_type> spare_open_;
  int32_t next_own_ = kOwnNumbers;

  // The open change.
  int depth_ = 0;
  bool doomed_ = false;
  Durability durability_ = Durability::process;
  std::string journal_path_;
  std::string directory_key_;
  std::set<std::string> allowed_keys_;  // the directories of the open change
  bool direct_block_writes_ = false;
  bool deferred_writes_ = false;
  std::unordered_map<std::string, Pending> pending_;  // by file key
  uint64_t pending_stamp_ = 1;
  std::map<std::string, JournalState> journals_;      // by key
  std::unordered_map<std::string, std::string> journaled_;  // file key -> its journal's key
  std::map<std::string, std::shared_ptr<Entry>> names_;  // by key: what stands there
  std::set<std::string> vacated_;  // keys whose file inside no longer shows
  std::vector<std::shared_ptr<Entry>> entries_;  // every entry, in order of touch
};

// How lasting the process's changes are made: "power" (the default) also
// against a power cut, "process" only against a program that dies.  Read
// from the package's setting at program start.
Durability change_durability();
void set_change_durability(Durability durability);

// The change layer around the process's default file system (the fault
// wrapper around the host's own); with no change open it only passes calls on.
ChangeFileSystem& default_change_file_system();
// The file system selected for the process as a change layer, or nullptr
// when the selected one is not one (a test's own file system, say).
ChangeFileSystem* selected_change_file_system();

}  // namespace host
