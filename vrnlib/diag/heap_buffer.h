// HeapBuffer: one block of the counting heap owned for a scope.  It is
// taken cleared when the buffer is made (allocate_cleared, so it counts as
// one allocation, and memory that cannot be had ends the module as any
// other request does) and given back once (release_memory) when its last
// owner goes.  It moves and never copies; a buffer moved from holds no
// block and gives nothing back, so the heap counters see exactly one
// allocation and one free per block.
#pragma once

#include <cstdint>

#include "vrnlib/diag/heap.h"

namespace vrn {

struct HeapBuffer {
  uint8_t* bytes = nullptr;
  uint16_t size = 0;

  explicit HeapBuffer(uint16_t block_size)
      : bytes(static_cast<uint8_t*>(allocate_cleared(1, block_size, 0))), size(block_size) {}
  ~HeapBuffer() { give_back(); }

  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  HeapBuffer(HeapBuffer&& other) noexcept : bytes(other.bytes), size(other.size) {
    other.bytes = nullptr;
    other.size = 0;
  }
  HeapBuffer& operator=(HeapBuffer&& other) noexcept {
    if (this != &other) {
      give_back();
      bytes = other.bytes;
      size = other.size;
      other.bytes = nullptr;
      other.size = 0;
    }
    return *this;
  }

 private:
  void give_back() {
    if (bytes != nullptr) release_memory(bytes, 0);
    bytes = nullptr;
    size = 0;
  }
};

}  // namespace vrn
