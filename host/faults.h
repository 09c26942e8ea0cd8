// Fault injection: a test makes the n-th next operation of one kind fail.
// Each kind has its own countdown; 0 means "never fail".  The countdown is
// checked by the host services themselves, so the library needs no test
// hooks of its own.
#pragma once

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

// The n-th next operation of this kind fails (n >= 1); once only.
void fail_nth(FaultKind kind, uint32_t n);
// Every operation of this kind from the n-th on fails, until cleared.
void fail_from_nth(FaultKind kind, uint32_t n);
void clear_faults();
// Called by the services: true when this operation must fail.
bool fault_fires(FaultKind kind);
// How many operations of this kind ran since the last clear (for tests
// that first count, then fail each one in turn).
uint32_t operations_seen(FaultKind kind);

}  // namespace host
