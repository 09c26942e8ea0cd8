// Host memory: the C library's heap behind the fault countdown.
//
// Giving free memory back to the system (malloc_trim) walks the C library's
// heap, which costs far more than the small allocations that ask for it on
// every 50th call.  The host keeps its own count of bytes in use and trims
// only when at least kTrimWorthBytes have been given back since the last
// trim; every request is still counted.
#include "host/memory.h"

#include <malloc.h>

#include <cstdlib>

#include "host/faults.h"

namespace host {

namespace {
constexpr size_t kTrimWorthBytes = 256 * 1024;
uint32_t g_minimise_count = 0;
size_t g_bytes_in_use = 0;
size_t g_peak_since_trim = 0;
}  // namespace

void* memory_allocate(size_t size) {
  if (fault_fires(FaultKind::allocation)) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) {
    g_bytes_in_use += malloc_usable_size(block);
    if (g_bytes_in_use > g_peak_since_trim) g_peak_since_trim = g_bytes_in_use;
  }
  return block;
}

void memory_release(void* block) {
  if (block == nullptr) return;
  const size_t size = malloc_usable_size(block);
  g_bytes_in_use = size > g_bytes_in_use ? 0 : g_bytes_in_use - size;
  std::free(block);
}

void memory_minimise() {
  ++g_minimise_count;
  if (g_peak_since_trim - g_bytes_in_use < kTrimWorthBytes) return;
  malloc_trim(0);
  g_peak_since_trim = g_bytes_in_use;
}

uint32_t memory_minimise_count() { return g_minimise_count; }

}  // namespace host
