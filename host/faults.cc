// Per-kind countdowns of injected faults.
#include "host/faults.h"

#include <array>
#include <cstddef>

namespace host {

namespace {
struct Countdown {
  uint32_t remaining = 0;  // 0: no fault armed
  bool sticky = false;
  bool firing = false;     // sticky fault reached
  uint32_t seen = 0;
};
std::array<Countdown, static_cast<size_t>(FaultKind::count_)> g_faults;
}  // namespace

void fail_nth(FaultKind kind, uint32_t n) {
  Countdown& c = g_faults[static_cast<size_t>(kind)];
  c.remaining = n;
  c.sticky = false;
  c.firing = false;
}

void fail_from_nth(FaultKind kind, uint32_t n) {
  Countdown& c = g_faults[static_cast<size_t>(kind)];
  c.remaining = n;
  c.sticky = true;
  c.firing = false;
}

void clear_faults() { g_faults = {}; }

bool fault_fires(FaultKind kind) {
  Countdown& c = g_faults[static_cast<size_t>(kind)];
  ++c.seen;
  if (c.firing) return true;
  if (c.remaining == 0) return false;
  if (--c.remaining == 0) {
    if (c.sticky) c.firing = true;
    return true;
  }
  return false;
}

uint32_t operations_seen(FaultKind kind) { return g_faults[static_cast<size_t>(kind)].seen; }

}  // namespace host
