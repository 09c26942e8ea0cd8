// Fault injection: a test makes the n-th next operation of one kind fail.
// Each kind has its own countdown; 0 means "never fail".  The countdowns
// are read where the operations are carried out, never in the library:
// the file kinds by the fault file system (fault_file_system.h), which
// wraps the process's file system, allocation by the heap wrappers, exec
// by the program replacement.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The error number each injected failure leaves behind.
enum class FaultKind : uint8_t {
  allocation,       // nullptr
  open,             // 24 (too many open files)
  create,           // 13 (access denied)
  read,             // 9
  write,            // 9 (a write error)
  write_disk_full,  // 28 (no space left)
  seek,             // 22
  close,            // 9
  rename,           // 13
  remove,           // 13
  exec,             // 8
  count_
};

// One countdown: armed with n, the n-th next operation fails, once, or,
// when sticky, that one and every one after it.
struct Countdown {
  uint32_t remaining = 0;  // 0: no fault armed
  bool sticky = false;
  bool firing = false;     // sticky fault reached
  uint32_t seen = 0;       // operations counted since the last clear

  void arm(uint32_t n, bool from_nth) {
    remaining = n;
    sticky = from_nth;
    firing = false;
  }
  // Counts one operation; true when it must fail.
  bool fires() {
    ++seen;
    if (firing) return true;
    if (remaining == 0) return false;
    if (--remaining == 0) {
      if (sticky) firing = true;
      return true;
    }
    return false;
  }
};

// The n-th next operation of this kind fails (n >= 1); once only.
void fail_nth(FaultKind kind, uint32_t n);
// Every operation of this kind from the n-th on fails, until cleared.
void fail_from_nth(FaultKind kind, uint32_t n);
// Clears the countdowns, and the aimed faults, short writes and write log
// of the default fault file system.
void clear_faults();
// The countdowns, one per kind.  Asked on every file operation of the
// process, so the two questions below are inline.
extern Countdown g_fault_countdowns[static_cast<size_t>(FaultKind::count_)];

// Whether an operation of this kind may still fail: a countdown armed or
// a sticky fault reached.  Asks, counts nothing.
inline bool fault_armed(FaultKind kind) {
  const Countdown& c = g_fault_countdowns[static_cast<size_t>(kind)];
  return c.remaining != 0 || c.firing;
}
// Called where an operation is carried out: true when it must fail.
inline bool fault_fires(FaultKind kind) { return g_fault_countdowns[static_cast<size_t>(kind)].fires(); }
// How many operations of this kind ran since the last clear (for tests
// that first count, then fail each one in turn).
uint32_t operations_seen(FaultKind kind);

}  // namespace host
