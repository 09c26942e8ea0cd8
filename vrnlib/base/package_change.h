// One change of the package's files: every write, create, rename and
// delete made for one user action (a day saved with its header dates, a
// ticker deleted with its files, a list built anew) lands whole or not at
// all, whatever point the program dies at.  The change goes through the
// process's change layer (host/change_file_system.h) with one journal in
// the package directory, VRNPKG.JNL, made as lasting as the package's
// durability setting asks; the next program to start on the package plays
// a journal left behind back (package_recovery.h).
//
//   vrn::PackageChange change;
//   change.begin();
//   ... the writes of the operation, through the usual file services ...
//   if (const int error = change.commit(); error != 0) ... its failure box
//
// While the change is open the writes are held in memory: they succeed
// unless the call itself is wrong, and a full disk shows only at commit,
// which then puts every file back as it was before the change and gives
// the error.  An operation that gave up part way abandons the change, or
// lets the object go out of scope, and every file is as it was.
//
// When the process's file system is not a change layer (a test's own), or
// a data directory of the package lies where the change layer cannot take
// it, the operation runs as it did before there were changes: each write
// goes straight to its file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vrn {

inline constexpr char kPackageJournalName[] = "VRNPKG.JNL";

// The host path of the package's journal (the package directory is the
// current directory).
std::string package_journal_path();
// The host directories of the package's data paths (Settings), each once,
// the package directory itself left out: the directories a change of the
// package and the journal's recovery may take files of.
std::vector<std::string> package_data_directories();

class PackageChange {
 public:
  PackageChange() = default;
  ~PackageChange();
  PackageChange(const PackageChange&) = delete;
  PackageChange& operator=(const PackageChange&) = delete;

  // Opens the change (or joins one already open).  False when the writes
  // go straight to their files instead (see above).
  bool begin();
  // Lands the change: 0, or the error number (errno style; 28 for a full
  // disk) of a commit that failed and left every file as before.
  int commit();
  // Throws away every write of the change.
  void abandon();
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
};

// Called after every change of the package that landed (the outermost
// commit of a change that reached the files); the crash simulation of the
// tests marks those moments with it.  An empty function: none.
void set_package_change_observer(std::function<void()> observer);

// The file error box for a change whose commit failed with `error`: a
// full disk as a full disk, anything else as a write error; title as the
// operation's own boxes name it.
void report_change_failure(int error, const char* title);

}  // namespace vrn
