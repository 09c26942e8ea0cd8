// Per-kind countdowns of injected faults.
#include "host/faults.h"

#include <array>
#include <cstddef>

#include "host/fault_file_system.h"

namespace host {

namespace {
std::array<Countdown, static_cast<size_t>(FaultKind::count_)> g_faults;
}  // namespace

void fail_nth(FaultKind kind, uint32_t n) { g_faults[static_cast<size_t>(kind)].arm(n, false); }

void fail_from_nth(FaultKind kind, uint32_t n) { g_faults[static_cast<size_t>(kind)].arm(n, true); }

void clear_faults() {
  g_faults = {};
  default_fault_file_system().clear();
}

bool fault_fires(FaultKind kind) { return g_faults[static_cast<size_t>(kind)].fires(); }

uint32_t operations_seen(FaultKind kind) { return g_faults[static_cast<size_t>(kind)].seen; }

}  // namespace host
