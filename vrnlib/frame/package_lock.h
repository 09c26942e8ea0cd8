// The package lock: one writer per package directory.
//
// Two programs on one package (two terminals, two users of a shared
// directory) would each keep their own picture of the keyed indexes and
// write over each other's pages.  So every program that writes takes an
// advisory lock on the file VRN.LCK in the package directory, a name no
// other file of the package has, and holds it for its whole life:
//
//   - exclusive for the shell, the modules, vrn init and vrn-keyed repair;
//   - shared for a reader that wants no writer under it;
//   - without waiting: a program that finds it held is refused and says
//     who holds it.
//
// The lock, never the file's text, decides.  The lock belongs to the open
// file and so ends with the process that holds it, kill -9 included; a
// program that finds the text of a holder that is gone simply takes the
// lock and writes its own.  A tool that lets go of the lock before it ends
// empties the file again.  After the lock is taken the file holds one line
// of text for the box of a program that is refused:
//
//   VRNMOD1, process 4242, user ann on deskbox, since 2026-12-22 11:58:46\n
//
// The shell and the modules replace each other by exec.  The lock file
// stays open across that replacement and its number travels in the
// environment variable VRN_LOCK_FD, so one lock covers the whole session
// with no moment in which another program could take it; the program that
// starts checks that the number really names this package's lock file
// before it trusts it.
#pragma once

#include <cstdint>
#include <string>

#include "host/clock.h"
#include "host/file_system.h"

namespace vrn {

inline constexpr char kLockFileName[] = "VRN.LCK";
inline constexpr char kLockHandOverVariable[] = "VRN_LOCK_FD";
inline constexpr char kLockWayOut[] = "Close the other program, or wait for it to end.";

// Who takes the lock, for its line of text.
struct LockHolder {
  std::string program;
  int64_t process = 0;
  std::string user;
  std::string host;
  host::DateTime since;
};

// The line the lock file holds, without its line end.
std::string holder_line(const LockHolder& holder);

enum class LockState : uint8_t {
  none,     // nothing tried yet
  held,     // this process holds it
  in_use,   // another holder has it
  failed,   // the lock file could not be opened, made or locked
};

struct PackageLock {
  host::FileSystem* fs = nullptr;
  std::string path;  // of the lock file, as the file system takes it
  int32_t file = -1;  // the open lock file while held
  host::LockKind kind = host::LockKind::exclusive;
  bool writable = false;  // the line could be written
  LockState state = LockState::none;
  bool handed_over = false;  // held since a program before this one
  std::string holder;        // in_use: the other holder's line ("" when it wrote none)
  int error = 0;             // failed: the errno-style number
};

// The lock file of the package in `directory` ("" for the current one).
std::string lock_file_path(const std::string& directory);

// Takes the lock of the package in `directory`, making the lock file when
// it is missing (and nothing else), and writes `me` into it.  An existing
// lock file is opened without emptying it, so a refused program changes
// nothing.  The lock's state says how it went.
LockState take_package_lock(host::FileSystem& fs, const std::string& directory, host::LockKind kind,
                            const LockHolder& me, PackageLock* lock);

// Takes over the exclusive lock held by the open file `file`, which a
// program before this one handed over.  True, with the line rewritten for
// `me` (its "since" kept), when `file` is the package's lock file and holds
// the lock; false, with nothing changed, when it is anything else.
bool adopt_package_lock(host::FileSystem& fs, const std::string& directory, int32_t file,
                        const LockHolder& me, PackageLock* lock);

// The package directory a file belongs to: the nearest directory at or
// above the file's own that holds a parameter file (QORPARMS.IDX), as an
// absolute path; empty when there is none within eight levels.
std::string package_directory_of(const std::string& host_file_path);

// Closes the lock file, which ends the lock.  An exclusive holder empties
// its line first (nobody holds the package now); a shared holder's line may
// be another reader's and stays.  A process that ends without this call
// leaves its line, which the next holder replaces.
void release_package_lock(PackageLock* lock);

// Why a lock that is not held was refused, as one sentence or two for the
// user (the holder named, the way out given).
std::string lock_refusal_text(const PackageLock& lock);

// --- the lock of a program's process ---

// This process as holder: its id, user, host and the local time now.
LockHolder this_process_holder(const char* program);

// The exclusive lock of the package in the current directory, held until
// the process ends: the one handed over through VRN_LOCK_FD when that
// names it, else taken now.  Once held it is kept across exec and its
// number put in VRN_LOCK_FD for the next program.  Taken once; later
// calls give the same lock.
const PackageLock& hold_package_lock(const char* program);

// The refusal on standard error, before any terminal is taken: "PROGRAM: "
// and the refusal text.
void report_lock_refusal(const char* program, const PackageLock& lock);

// The refusal in a notice box (the terminal taken, the settings loaded for
// the colours), then on standard error; waits for a key.
void show_lock_refusal(const char* program, const PackageLock& lock);

}  // namespace vrn
