// The counting heap wrappers and the heap check.
//
// Every block the wrappers hand out is framed by guard words:
//
//   offset        size  meaning
//   0             8     front guard: kFrontGuard
//   8             4     the caller's size
//   12            4     the block's serial number (the allocation count)
//   16            size  the caller's bytes
//   16 + size     8     back guard: kBackGuard
//
// and every live block is entered in a registry kept beside the heap (its
// address, size and serial number).  check_heap walks the registry: a
// registry whose own head is inconsistent is an invalid heap header; a
// block whose guards or size no longer match is a damaged heap; a pointer
// given back that the registry never handed out is a bad pointer.  Such a
// pointer is never touched, so releasing it cannot crash the module; it is
// remembered and reported by the next check.
//
// The wrappers never return an empty pointer: a failed allocation ends the
// module through the memory-exhausted exit (the fatal memory notice).
#include "vrnlib/diag/heap.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/memory.h"
#include "host/program.h"

namespace vrn {

namespace {

constexpr uint64_t kFrontGuard = 0x5652'4E48'4541'5021ull;
constexpr uint8_t kBackGuard[8] = {0xB7, 0x3C, 0x5A, 0xE1, 0x96, 0x0F, 0xC4, 0x2D};
constexpr size_t kHeaderBytes = 16;
constexpr size_t kTrailerBytes = sizeof(kBackGuard);
constexpr uint32_t kRegistryGuard = 0x48454150u;

struct BlockInfo {
  uint32_t size = 0;
  uint32_t serial = 0;
};

// The live blocks by the caller's pointer: an open-addressing table with
// linear probing, so entering and removing a block allocates nothing (every
// page and record buffer of the file engines passes through here).
struct BlockTable {
  struct Slot {
    const void* user = nullptr;  // nullptr: empty; kRemoved: a removed entry
    BlockInfo info;
  };
  static inline const void* const kRemoved = reinterpret_cast<const void*>(uintptr_t{1});
  std::vector<Slot> slots = std::vector<Slot>(1024);
  size_t count = 0;  // live entries
  size_t used = 0;   // live and removed entries

  size_t home_of(const void* user) const {
    uint64_t h = reinterpret_cast<uintptr_t>(user);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h) & (slots.size() - 1);
  }
  Slot* find(const void* user) {
    for (size_t i = home_of(user), n = 0; n < slots.size(); i = (i + 1) & (slots.size() - 1), ++n) {
      if (slots[i].user == nullptr) return nullptr;
      if (slots[i].user == user) return &slots[i];
    }
    return nullptr;
  }
  void insert(const void* user, BlockInfo info) {
    if ((used + 1) * 10 > slots.size() * 7) rebuild(count * 2 + 1 > slots.size() / 2 ? slots.size() * 2 : slots.size());
    size_t i = home_of(user);
    while (slots[i].user != nullptr && slots[i].user != kRemoved && slots[i].user != user)
      i = (i + 1) & (slots.size() - 1);
    if (slots[i].user != user) {
      if (slots[i].user == nullptr) ++used;
      ++count;
    }
    slots[i] = Slot{user, info};
  }
  void remove(Slot* slot) {
    slot->user = kRemoved;
    --count;
  }
  void rebuild(size_t capacity) {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(capacity, Slot{});
    count = used = 0;
    for (const Slot& s : old)
      if (s.user != nullptr && s.user != kRemoved) insert(s.user, s.info);
  }
  template <typename F>
  void for_each(F visit) const {
    for (const Slot& s : slots)
      if (s.user != nullptr && s.user != kRemoved) visit(s.user, s.info);
  }
};

struct Registry {
  uint32_t guard = kRegistryGuard;
  uint32_t live = 0;  // must equal blocks.count
  bool bad_pointer_seen = false;
  BlockTable blocks;
};

HeapCounters g_counters;

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: blocks may be freed at exit
  return *r;
}

uint8_t* header_of(const void* user) {
  return static_cast<uint8_t*>(const_cast<void*>(user)) - kHeaderBytes;
}

void write_header(uint8_t* raw, uint32_t size, uint32_t serial) {
  std::memcpy(raw, &kFrontGuard, 8);
  std::memcpy(raw + 8, &size, 4);
  std::memcpy(raw + 12, &serial, 4);
  std::memcpy(raw + kHeaderBytes + size, kBackGuard, kTrailerBytes);
}

bool block_is_sound(const void* user, const BlockInfo& info) {
  const uint8_t* raw = header_of(user);
  uint64_t front = 0;
  uint32_t size = 0, serial = 0;
  std::memcpy(&front, raw, 8);
  std::memcpy(&size, raw + 8, 4);
  std::memcpy(&serial, raw + 12, 4);
  if (front != kFrontGuard || size != info.size || serial != info.serial) return false;
  return std::memcmp(raw + kHeaderBytes + info.size, kBackGuard, kTrailerBytes) == 0;
}

MemoryExhaustedExit g_memory_exhausted_exit = nullptr;

[[noreturn]] void end_without_memory() {
  if (g_memory_exhausted_exit != nullptr) g_memory_exhausted_exit();
  host::exit_program(0);
}

[[noreturn]] void stop_with(std::string_view message) {
  host::write_stderr(message);
  host::exit_program(255);
}

// Steps 1-2 of both wrappers: count, and give memory back before a large
// request or on every 50th allocation.
void count_allocation(uint16_t product) {
  g_counters.allocations = static_cast<int32_t>(static_cast<uint32_t>(g_counters.allocations) + 1u);
  if (product > 1024 || static_cast<uint32_t>(g_counters.allocations) % 50u == 0)
    host::memory_minimise();
}

void* take_block(uint32_t size) {
  uint8_t* raw = static_cast<uint8_t*>(host::memory_allocate(kHeaderBytes + size + kTrailerBytes));
  if (raw == nullptr) end_without_memory();
  const uint32_t serial = static_cast<uint32_t>(g_counters.allocations);
  write_header(raw, size, serial);
  void* user = raw + kHeaderBytes;
  Registry& r = registry();
  r.blocks.insert(user, BlockInfo{size, serial});
  r.live = static_cast<uint32_t>(r.blocks.count);
  return user;
}

void update_largest(int32_t* counter, uint64_t value) {
  const int32_t v = value > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(value);
  if (v > *counter) *counter = v;
}

// The largest free block the wrappers know of: the largest block given back
// so far, which the C library keeps for reuse (there is no DOS free list).
uint32_t g_largest_released = 0;

}  // namespace

void set_memory_exhausted_exit(MemoryExhaustedExit end) { g_memory_exhausted_exit = end; }

void* allocate_cleared(uint16_t count, uint16_t size, int16_t check) {
  const uint32_t full = static_cast<uint32_t>(count) * size;
  const uint16_t product = static_cast<uint16_t>(full);
  count_allocation(product);
  // The product is a 16-bit one: a request that does not fit fails.
  if (full > 0xFFFFu) end_without_memory();
  void* block = take_block(product);
  std::memset(block, 0, product);
  if (check == 1) check_heap();
  return block;
}

void* allocate(uint16_t size, int16_t check) {
  count_allocation(size);
  void* block = take_block(size);
  if (check == 1) check_heap();
  return block;
}

int16_t release_memory(void* block, int16_t check) {
  g_counters.frees = static_cast<int32_t>(static_cast<uint32_t>(g_counters.frees) + 1u);
  if (block != nullptr) {
    Registry& r = registry();
    BlockTable::Slot* slot = r.blocks.find(block);
    if (slot == nullptr) {
      r.bad_pointer_seen = true;  // never handed out, or given back twice
    } else {
      const uint32_t size = slot->info.size;
      r.blocks.remove(slot);
      r.live = static_cast<uint32_t>(r.blocks.count);
      uint8_t* raw = header_of(block);
      std::memset(raw, 0, 8);  // a stale pointer to it no longer looks live
      if (size > g_largest_released) g_largest_released = size;
      host::memory_release(raw);
    }
  }
  if (check == 1) check_heap();
  return 0;
}

void check_heap() {
  Registry& r = registry();
  update_largest(&g_counters.largest_free_block, g_largest_released);
  if (r.bad_pointer_seen) stop_with("BAD POINTER FOUND IN HEAP\n");
  if (r.guard != kRegistryGuard || r.live != r.blocks.count)
    stop_with("HEAP HEADER WAS FOUND TO BE INVALID\n");
  uint64_t total = 0;
  r.blocks.for_each([&](const void* user, const BlockInfo& info) {
    if (!block_is_sound(user, info)) stop_with("HEAP WAS FOUND TO BE DAMAGED\n");
    total += kHeaderBytes + info.size + kTrailerBytes;
  });
  update_largest(&g_counters.largest_heap, total);
}

const HeapCounters& heap_counters() { return g_counters; }

void reset_heap_diagnostics() {
  g_counters = HeapCounters{};
  g_largest_released = 0;
  registry().bad_pointer_seen = false;
}

void for_each_live_block(void (*visit)(const void* block, uint32_t size, uint32_t serial,
                                       void* context),
                         void* context) {
  if (visit == nullptr) return;
  registry().blocks.for_each(
      [&](const void* user, const BlockInfo& info) { visit(user, info.size, info.serial, context); });
}

}  // namespace vrn
