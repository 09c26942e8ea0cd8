// Host memory: the C library's heap behind the fault countdown.
#include "host/memory.h"

#include <malloc.h>

#include <cstdlib>

#include "host/faults.h"

namespace host {

namespace {
uint32_t g_minimise_count = 0;
}

void* memory_allocate(size_t size) {
  if (fault_fires(FaultKind::allocation)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void memory_release(void* block) { std::free(block); }

void memory_minimise() {
  ++g_minimise_count;
  malloc_trim(0);
}

uint32_t memory_minimise_count() { return g_minimise_count; }

}  // namespace host
