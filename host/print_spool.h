// The spool of the printer port: the terminal back end appends every byte
// sent to printer 0 to "VRNPRINT.SPL" in the package directory (the
// programs' current directory).  These services let the shell offer that
// output: read it, save files beside it, empty it, and hand a file to the
// host's print system.  Files are named relative to the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

inline constexpr char kSpoolFileName[] = "VRNPRINT.SPL";

// The spool's bytes into *bytes (empty when there is no spool).  0, or the
// error number of a failed read.  At most `limit` bytes are read.
int read_spool(std::string* bytes, size_t limit);
// Writes the bytes as the whole file `name` (created or replaced).  0 or
// the error number.
int write_whole_file(const char* name, std::string_view bytes);
// Empties the spool (removes it).  0, also when there was none, or the
// error number.
int clear_spool();
// Runs the host print command "lp" on the file, with "-o raw" when raw is
// set, with a fixed argument list (no shell), its output discarded, and
// waits for it.  0 when it succeeded; -1 when lp could not be started;
// else its exit status.
int print_file_on_host(const char* name, bool raw);

// The printer port's side: bytes printed are appended to the spool, held in
// a small buffer as a printer's own buffer would be and written at its end
// (always at the file's current end, so another writer's bytes are never
// overwritten).  spool_writable: the spool is open, or can be opened or
// made in the current directory (a file without any write permission bit
// is read-only for every user).  spool_append: false when the spool could
// not be opened or a write failed; the spool is then closed.
bool spool_writable();
bool spool_append(uint8_t byte);
// Writes what is held; the spool stays open.
void spool_flush();
// Writes what is held and closes the spool (before an exec or exit).
void spool_close();

}  // namespace host
