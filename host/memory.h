// Host memory for the library's heap wrappers.  Allocation goes through the
// fault countdown; "giving free segments back" is the C library's trim.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// nullptr when an injected fault fires or the C library has no memory.
void* memory_allocate(size_t size);
void memory_release(void* block);
// Gives free heap memory back to the system; counted for tests.
void memory_minimise();
uint32_t memory_minimise_count();

}  // namespace host
