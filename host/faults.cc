// Per-kind countdowns of injected faults.
#include "host/faults.h"

#include <cstddef>

#include "host/fault_file_system.h"

namespace host {

Countdown g_fault_countdowns[static_cast<size_t>(FaultKind::count_)];

void fail_nth(FaultKind kind, uint32_t n) { g_fault_countdowns[static_cast<size_t>(kind)].arm(n, false); }

void fail_from_nth(FaultKind kind, uint32_t n) { g_fault_countdowns[static_cast<size_t>(kind)].arm(n, true); }

void clear_faults() {
  for (Countdown& c : g_fault_countdowns) c = Countdown{};
  default_fault_file_system().clear();
}

uint32_t operations_seen(FaultKind kind) { return g_fault_countdowns[static_cast<size_t>(kind)].seen; }

}  // namespace host
