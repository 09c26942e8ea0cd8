// Single damages of the two-level pair that build_two_level writes from the
// key lists {A1 A2 A3} {B1 B2} {C1 C2} (page 2 the root, pages 3 to 5 the
// leaves) with page 6 appended as a free page (next page 7, free page head
// 6): each case is bytes written into the index file at an offset, and a
// part of the message the checker gives for it.  The checker's tests show
// each is found; the repair's tests show each is mended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/keyed_test_support.h"

namespace keyed_test {

struct Damage {
  const char* name;
  size_t offset;  // in the index file
  std::vector<uint8_t> bytes;
  const char* message;  // part of the checker's message
};

inline const Damage kDamages[] = {
    {"signature", 108, {0}, "signature"},
    {"leaf kind", 2 * 512 + 0, {7}, "kind 7"},
    {"count above 81", 2 * 512 + 249, {200}, "key count 200"},
    {"offsets out of order", 2 * 512 + 2, {0x40}, "out of order"},
    {"keys out of order", 2 * 512 + 256, {'Z'}, "out of order"},
    {"next-page cycle", 3 * 512 + 254, {3, 0}, "next page"},
    {"child is the root", 512 + 84 + 2, {2, 0}, "reached twice"},
    {"child beyond the file", 512 + 84 + 2, {0x00, 0x70}, "outside pages"},
    {"parent word", 3 * 512 + 252, {9, 0}, "parent word"},
    {"separator differs", 512 + 259, {'0'}, "separator"},
    {"leaf p[0] not next", 2 * 512 + 84, {5, 0}, "p[0]"},
    {"record beyond next record", 2 * 512 + 86, {0x00, 0x7F}, "next record number"},
    {"free page list cycle", 5 * 512, {6, 0}, "free page"},
    {"free record head in use", 24, {1, 0}, "in use"},
    {"tail not zero", 2 * 512 + 500, {1}, "tail"},
};

// The sound index file of the damage table: the built pair's index with
// the free page 6 appended.
inline Bytes index_with_free_page(const std::string& base) {
  Bytes sound = file_bytes(base + ".IDX");
  sound.resize(6 * 512, 0);
  vrn::put_word_le(sound.data(), vrn::kHeaderNextPage, 7);
  vrn::put_word_le(sound.data(), vrn::kHeaderFreePage, 6);
  return sound;
}

// The index bytes with one damage written in.
inline Bytes damaged_index(const Bytes& sound, const Damage& d) {
  Bytes idx = sound;
  std::copy(d.bytes.begin(), d.bytes.end(), idx.begin() + static_cast<long>(d.offset));
  return idx;
}

}  // namespace keyed_test
