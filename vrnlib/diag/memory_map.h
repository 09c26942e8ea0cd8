// One row of the memory map of the memory report, and how it is written.
//
// The columns are those of a DOS memory control block list: segment, size
// in bytes, owner, whether the block is its owner's environment, the
// owner's parent and the owner's program name.  The name follows the DOS
// owners: 0 is free memory, 8 is DOS itself, an owner that is its own
// parent is the command interpreter, any other owner is named by the
// program path of its environment, or "UNKNOWN " without one.
#pragma once

#include <cstdint>
#include <string>

namespace vrn {

struct MemoryMapRow {
  uint16_t segment = 0;
  uint32_t size_bytes = 0;
  uint16_t owner = 0;
  uint16_t owner_environment = 0;  // the owner's environment segment
  uint16_t owner_parent = 0;
  const char* program_path = nullptr;  // from the owner's environment, if any
};

// The row as one line of the report, ending in "\n".
std::string format_memory_map_row(const MemoryMapRow& row);

}  // namespace vrn
