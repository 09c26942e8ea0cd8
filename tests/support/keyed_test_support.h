// Shared by the keyed engine's tests: a scratch directory, a two-field
// 128-byte record layout, calls of keyed_access with it, raw file bytes,
// and a builder that writes a two-level index straight from key lists.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"

namespace keyed_test {

using vrn::test_support::Bytes;

// Record layout: field 1 = bytes 0-59 (the key), field 2 = bytes 60-127.
inline constexpr uint16_t kLength = 128;
inline const uint16_t kOffsets[] = {0, 0, 60, 128};
inline const uint16_t kNumbers[] = {0, 1, 2};

struct Scratch {
  vrn::test_support::ScratchDirectory scratch;
  std::string dir;
  Scratch() {
    EXPECT_TRUE(scratch.make("/tmp/keyedXXXXXX"));
    dir = scratch.path();
  }
  std::string base(const char* name = "PAIR") const { return dir + "/" + name; }
};

using vrn::test_support::file_bytes;
using vrn::test_support::write_bytes;

// One slot used through keyed_access with the two-field layout.
struct Pair {
  uint16_t slot = 0;
  char field1[61] = {};
  char field2[69] = {};
  char* buffers[3] = {nullptr, field1, field2};
  char key[vrn::kKeyBufferSize] = {};
  uint16_t count = 2;

  int16_t call(char command, const std::string& k = "", int16_t key_number = 0) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, k.data(), k.size() < 59 ? k.size() : 59);
    return vrn::keyed_access(slot, key_number, command, key, count, buffers, kOffsets, kNumbers, kLength);
  }
  int16_t open(const std::string& base) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, base.data(), base.size() < 59 ? base.size() : 59);
    return vrn::keyed_access(slot, 0, 'O', key, 0, buffers, kOffsets, kNumbers, kLength);
  }
  int16_t close() { return call('C'); }
  // Stores key with field 1 = key and field 2 = data.
  int16_t store(const std::string& k, const std::string& data) {
    set_fields(k, data);
    return call('S', k);
  }
  void set_fields(const std::string& f1, const std::string& f2) {
    std::memset(field1, 0, sizeof field1);
    std::memset(field2, 0, sizeof field2);
    std::memcpy(field1, f1.data(), f1.size() < 60 ? f1.size() : 60);
    std::memcpy(field2, f2.data(), f2.size() < 68 ? f2.size() : 68);
  }
  std::string key_text() const { return std::string(key); }
  vrn::KeyedFile& file() const { return vrn::keyed_slot(slot); }
  bool check(vrn::KeyedCheck* report) const {
    return vrn::check_keyed_handles(file().index_handle, file().data_handle, kLength, report);
  }
};

// Writes BASE.IDX and BASE.DAT holding one index: a single leaf when there
// is one key list, otherwise an internal root (page 2) over the leaves
// (pages 3, 4, ...) with the first key of each later leaf as separator.
// Records are numbered 1, 2, ... in key order and hold the key in field 1.
inline void build_two_level(const std::string& base, const std::vector<std::vector<std::string>>& leaves) {
  using namespace vrn;
  size_t n_leaves = leaves.size();
  uint16_t first_leaf = n_leaves == 1 ? 2 : 3;
  uint16_t pages = static_cast<uint16_t>(first_leaf + n_leaves);
  Bytes idx(static_cast<size_t>(pages - 1) * 512, 0);
  uint16_t record = 1;
  Bytes dat(512, 0);
  auto page_at = [&](uint16_t n) { return idx.data() + (n - 1) * 512; };
  for (size_t i = 0; i < n_leaves; ++i) {
    uint16_t n = static_cast<uint16_t>(first_leaf + i);
    uint8_t* p = page_at(n);
    for (const std::string& k : leaves[i]) {
      insert_key_at(p, page_count(p) + 1, reinterpret_cast<const uint8_t*>(k.data()),
                    static_cast<int>(k.size()), record);
      if (dat.size() < static_cast<size_t>(record) * kLength) dat.resize(record * kLength, 0);
      std::memcpy(dat.data() + (record - 1) * kLength, k.data(), k.size());
      ++record;
    }
    uint16_t next = i + 1 < n_leaves ? n + 1 : 0;
    set_page_next(p, next);
    set_page_pointer(p, 0, next);
    set_page_previous(p, i > 0 ? n - 1 : 0);
    set_page_parent(p, n_leaves == 1 ? 0 : 2);
  }
  if (n_leaves > 1) {
    uint8_t* root = page_at(2);
    root[kPageKind] = kInternal;
    set_page_pointer(root, 0, first_leaf);
    for (size_t i = 1; i < n_leaves; ++i) {
      const std::string& k = leaves[i].front();
      insert_key_at(root, page_count(root) + 1, reinterpret_cast<const uint8_t*>(k.data()),
                    static_cast<int>(k.size()), static_cast<uint16_t>(first_leaf + i));
    }
  }
  uint8_t* h = idx.data();
  put_word_le(h, kHeaderNextPage, pages);
  put_word_le(h, kHeaderNextRecord, record);
  put_word_le(h, kHeaderKeyRoots, 2);
  std::memcpy(h + kHeaderSignature, kIndexSignature, 6);
  write_bytes(base + ".IDX", idx);
  write_bytes(base + ".DAT", dat);
}

// n keys of the given length: prefix, then the number in decimal, padded
// with '0' between them.
inline std::vector<std::string> numbered_keys(const std::string& prefix, int n, int length, int from = 0) {
  std::vector<std::string> keys;
  for (int i = from; i < from + n; ++i) {
    std::string digits = std::to_string(i);
    std::string k = prefix + std::string(length - prefix.size() - digits.size(), '0') + digits;
    keys.push_back(k);
  }
  return keys;
}

}  // namespace keyed_test
