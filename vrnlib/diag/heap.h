// The counting heap wrappers: every allocation of the modules goes through
// them.  They count allocations and frees, give free memory back to the
// host on every 50th allocation and for requests above 1024 bytes, end the
// module through the memory-exhausted exit when memory cannot be had (they
// never return an empty pointer), and can check the heap on request.
#pragma once

#include <cstdint>

namespace vrn {

// What ends the module when memory cannot be had: the screen layer
// installs the fatal memory notice (fatal_memory_exit) at start.  It must
// not return; without one the module ends at once with exit code 0.
using MemoryExhaustedExit = void (*)();
void set_memory_exhausted_exit(MemoryExhaustedExit end);

void* allocate_cleared(uint16_t count, uint16_t size, int16_t check);
void* allocate(uint16_t size, int16_t check);
int16_t release_memory(void* block, int16_t check);
// Returns only when the heap is sound; otherwise a message on standard
// error and exit code 255.
void check_heap();
void write_memory_report(const char* file_name);

struct HeapCounters {
  int32_t allocations = 0;
  int32_t frees = 0;
  int32_t largest_heap = 0;
  int32_t largest_free_block = 0;
};
const HeapCounters& heap_counters();

// Calls visit for every block the wrappers handed out and that was not
// given back yet (the caller's pointer, its size and its serial number,
// which is the allocation count when it was taken).
void for_each_live_block(void (*visit)(const void* block, uint32_t size, uint32_t serial,
                                       void* context),
                         void* context);

// For tests: counters back to 0 and a reported bad pointer forgotten; the
// live blocks stay registered.
void reset_heap_diagnostics();

}  // namespace vrn
