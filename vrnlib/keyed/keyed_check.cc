// Integrity checker of a keyed file pair: both files are read whole, then
// every index is walked level by level from its root.  Every walk is
// bounded by the page count, so damaged links end in a message, not a loop.
#include "vrnlib/keyed/keyed_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"
#include "vrnlib/keyed/keyed_tree.h"

namespace vrn {

void read_whole_file(int16_t handle, std::vector<uint8_t>* bytes) {
  bytes->clear();
  const host::FileResult end = host::dos_seek(handle, 0, host::SeekFrom::end);
  if (!end.ok()) return;
  uint32_t size = static_cast<uint32_t>(end.value);
  if (size > 64u * 1024 * 1024) size = 64u * 1024 * 1024;
  bytes->resize(size);
  if (!host::dos_seek(handle, 0, host::SeekFrom::start).ok()) {
    bytes->clear();
    return;
  }
  int32_t got = size ? host::dos_read(handle, bytes->data(), size).count() : 0;
  bytes->resize(got > 0 ? static_cast<size_t>(got) : 0);
}

std::vector<uint8_t> read_whole_file(int16_t handle) {
  std::vector<uint8_t> bytes;
  read_whole_file(handle, &bytes);
  return bytes;
}

namespace {

enum : uint8_t { kUnseen = 0, kLive = 1, kFree = 2 };

struct Checker {
  std::vector<uint8_t> index;
  std::vector<uint8_t> data;
  uint16_t record_length = 0;
  KeyedCheck* report = nullptr;
  std::vector<uint8_t> page_state;    // by page number, below next_page
  std::vector<uint8_t> record_state;  // by record number, below next_record
  uint8_t zero_page[kPageSize] = {};

  bool fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(report->message, sizeof report->message, format, args);
    va_end(args);
    return false;
  }

  bool page_in_file(uint16_t n) const { return static_cast<size_t>(n) * kPageSize <= index.size(); }
  const uint8_t* page(uint16_t n) const {
    return page_in_file(n) ? index.data() + (static_cast<size_t>(n) - 1) * kPageSize : zero_page;
  }
  const uint8_t* record(uint16_t r) const {
    size_t end = static_cast<size_t>(r) * record_length;
    return end <= data.size() ? data.data() + end - record_length : nullptr;
  }

  bool check_header();
  bool check_page_layout(uint16_t n, const uint8_t* p);
  bool check_index(int key_number, uint16_t root);
  bool check_free_pages();
  bool check_free_records();
};

bool all_zero(const uint8_t* bytes, int from, int to) {
  static const uint8_t zeros[kMaxRecordLength] = {};
  return to <= from || std::memcmp(bytes + from, zeros, static_cast<size_t>(to - from)) == 0;
}

bool Checker::check_header() {
  if (index.size() < static_cast<size_t>(kPageSize)) return fail("index file shorter than its header page");
  const uint8_t* h = page(1);
  if (std::memcmp(h + kHeaderSignature, kIndexSignature, 6) != 0) return fail("header: signature missing");
  if (!all_zero(h, 8, 10) || !all_zero(h, 26, 28) || !all_zero(h, 50, 108) || !all_zero(h, 122, kPageSize))
    return fail("header: bytes that must be zero are not");
  report->next_page = get_uword(h, kHeaderNextPage);
  report->next_record = get_uword(h, kHeaderNextRecord);
  if (report->next_page < 2 || report->next_page > kMaxPageNumber + 1)
    return fail("header: next page number %u out of range", report->next_page);
  if (report->next_record < 1 || report->next_record > kMaxRecordNumber + 1)
    return fail("header: next record number %u out of range", report->next_record);
  page_state.assign(report->next_page, kUnseen);
  record_state.assign(report->next_record, kUnseen);
  return true;
}

// Offsets, count, key lengths, zero bytes and tails of one node.
bool Checker::check_page_layout(uint16_t n, const uint8_t* p) {
  if (page_kind(p) > kInternal) return fail("page %u: kind %u is neither leaf nor internal", n, page_kind(p));
  int count = page_count(p);
  if (count > kMaxKeysPerPage) return fail("page %u: key count %d above 81", n, count);
  if (p[83] != 0 || p[248] != 0) return fail("page %u: separator bytes 83/248 not zero", n);
  if (count == 0) return true;  // an empty root leaf; its old bytes may stay
  if (key_offset(p, 1) != 1) return fail("page %u: first key offset %d, not 1", n, key_offset(p, 1));
  for (int k = 1; k <= count; ++k) {
    int length = key_offset(p, k + 1) - key_offset(p, k);
    if (length < 1 || length > kMaxKeyLength)
      return fail("page %u: key %d has length %d (offsets out of order)", n, k, length);
    if (std::memchr(key_bytes(p, k), 0, length)) return fail("page %u: key %d holds a NUL byte", n, k);
    if (k > 1 && compare_keys(key_bytes(p, k - 1), key_length(p, k - 1), key_bytes(p, k), length) >= 0)
      return fail("page %u: keys %d and %d out of order", n, k - 1, k);
  }
  int end = page_end_offset(p);
  if (end > kMaxEndOffset) return fail("page %u: end offset %d beyond the key area limit 229", n, end);
  if (!all_zero(p, kPageOffsets + count + 2, kPageOffsets + 83))
    return fail("page %u: offset bytes beyond the end offset are not zero", n);
  if (!all_zero(p, kPagePointers + 2 * (count + 1), kPagePointers + 2 * (kMaxKeysPerPage + 1)))
    return fail("page %u: pointers beyond the key count are not zero", n);
  if (!all_zero(p, kPageKeys + end, kPageSize)) return fail("page %u: key area tail not zero", n);
  return true;
}

bool Checker::check_index(int key_number, uint16_t root) {
  const uint16_t np = report->next_page;
  std::vector<uint16_t> level{root};
  std::vector<uint16_t> parents{0};
  std::vector<int> separator_of{-1};  // index into the parent page's keys, -1 = none
  std::vector<uint8_t> seen_records(report->next_record, 0);
  for (int depth = 1;; ++depth) {
    if (depth > kMaxDepth) return fail("index %d: deeper than %d levels", key_number, kMaxDepth);
    std::vector<uint16_t> next_level, next_parents;
    std::vector<int> next_separators;
    int kind = -1;
    // The pages of the level first, so that a bad child is named as such
    // rather than as a broken chain.
    for (uint16_t n : level) {
      if (n < 2 || n >= np) return fail("index %d: page %u outside pages 2 to %u", key_number, n, np - 1);
      if (page_state[n] != kUnseen) return fail("index %d: page %u reached twice", key_number, n);
      page_state[n] = kLive;
      ++report->live_pages;
      if (!page_in_file(n)) return fail("page %u lies beyond the end of the index file", n);
    }
    for (size_t i = 0; i < level.size(); ++i) {
      uint16_t n = level[i];
      const uint8_t* p = page(n);
      if (!check_page_layout(n, p)) return false;
      int count = page_count(p);
      if (kind == -1) kind = page_kind(p);
      if (page_kind(p) != kind) return fail("page %u: kind differs from its level", n);
      if (count == 0 && !(n == root && kind == kLeaf)) return fail("page %u: no keys", n);
      if (page_parent(p) != parents[i])
        return fail("page %u: parent word %u, expected %u", n, page_parent(p), parents[i]);
      uint16_t expect_previous = i == 0 ? 0 : level[i - 1];
      uint16_t expect_next = i + 1 < level.size() ? level[i + 1] : 0;
      if (page_previous(p) != expect_previous)
        return fail("page %u: previous page %u, expected %u", n, page_previous(p), expect_previous);
      if (page_next(p) != expect_next)
        return fail("page %u: next page %u, expected %u", n, page_next(p), expect_next);
      if (separator_of[i] > 0) {
        const uint8_t* up = page(parents[i]);
        int s = separator_of[i];
        if (count == 0 || compare_keys(key_bytes(up, s), key_length(up, s), key_bytes(p, 1), key_length(p, 1)) != 0)
          return fail("page %u: key 1 differs from separator %d of page %u", n, s, parents[i]);
      }
      if (i > 0 && count > 0) {
        const uint8_t* left = page(level[i - 1]);
        int lc = page_count(left);
        if (compare_keys(key_bytes(left, lc), key_length(left, lc), key_bytes(p, 1), key_length(p, 1)) >= 0)
          return fail("page %u: first key not above the last key of page %u", n, level[i - 1]);
      }
      if (kind == kLeaf) {
        if (page_pointer(p, 0) != page_next(p)) return fail("leaf %u: p[0] differs from the next-page word", n);
        for (int k = 1; k <= count; ++k) {
          uint16_t r = page_pointer(p, k);
          if (r < 1 || r >= report->next_record)
            return fail("leaf %u: record %u of key %d not below the next record number %u", n, r, k,
                        report->next_record);
          if (seen_records[r]) return fail("index %d: record %u named by two keys", key_number, r);
          seen_records[r] = 1;
          record_state[r] = kLive;
          if (record_length > 0 && !record(r)) return fail("record %u lies beyond the end of the data file", r);
        }
        report->keys[key_number] += count;
      } else {
        if (i == 0) {
          next_level.push_back(page_pointer(p, 0));
          next_parents.push_back(n);
          next_separators.push_back(-1);
        }
        for (int k = 1; k <= count; ++k) {
          next_level.push_back(page_pointer(p, k));
          next_parents.push_back(n);
          next_separators.push_back(k);
        }
      }
    }
    if (kind == kLeaf) {
      report->depth[key_number] = depth;
      return true;
    }
    level.swap(next_level);
    parents.swap(next_parents);
    separator_of.swap(next_separators);
  }
}

bool Checker::check_free_pages() {
  uint16_t n = get_uword(page(1), kHeaderFreePage);
  while (n != 0) {
    if (n < 2 || n >= report->next_page) return fail("free page list: page %u outside the file's pages", n);
    if (page_state[n] == kLive) return fail("free page list: page %u is in use", n);
    if (page_state[n] == kFree) return fail("free page list: cycle at page %u", n);
    page_state[n] = kFree;
    ++report->free_pages;
    const uint8_t* p = page(n);
    if (!all_zero(p, 2, kPageSize)) return fail("free page %u is not zero after its first word", n);
    n = get_uword(p, 0);
  }
  for (size_t i = 2; i < page_state.size(); ++i)
    if (page_state[i] == kUnseen) ++report->unused_pages;
  return true;
}

bool Checker::check_free_records() {
  uint16_t r = get_uword(page(1), kHeaderFreeRecord);
  while (r != 0) {
    if (r >= report->next_record) return fail("free record list: record %u not below the next record number", r);
    if (record_state[r] == kLive) return fail("free record list: record %u is in use", r);
    if (record_state[r] == kFree) return fail("free record list: cycle at record %u", r);
    record_state[r] = kFree;
    ++report->free_records;
    if (record_length == 0) break;  // the chain continues inside the records
    const uint8_t* bytes = record(r);
    if (!bytes) break;  // beyond the data file: reads as zero, the list ends
    if (record_length > 2 && !all_zero(bytes, 2, record_length))
      return fail("free record %u is not zero after its first word", r);
    r = record_length >= 2 ? get_uword(bytes, 0) : 0;
  }
  if (record_length > 0) {
    for (size_t i = 1; i < record_state.size(); ++i)
      if (record_state[i] == kUnseen) ++report->unused_records;
  }
  return true;
}

}  // namespace

bool check_keyed_handles(int16_t index_handle, int16_t data_handle, uint16_t record_length,
                         KeyedCheck* report) {
  *report = KeyedCheck{};
  // The file images are kept from one check to the next: tests check after
  // every change, and fresh large buffers each time cost more than the check.
  static Checker c;
  c.report = report;
  c.record_length = record_length <= kMaxRecordLength ? record_length : 0;
  read_whole_file(index_handle, &c.index);
  if (c.record_length > 0)
    read_whole_file(data_handle, &c.data);
  else
    c.data.clear();
  bool ok = c.check_header();
  const uint8_t* h = ok ? c.page(1) : nullptr;
  for (int k = 0; ok && k < kKeyCount; ++k) {
    uint16_t root = get_uword(h, kHeaderKeyRoots + 2 * k);
    if (root != 0) ok = c.check_index(k, root);
  }
  if (ok) ok = c.check_free_pages();
  if (ok) ok = c.check_free_records();
  report->sound = ok;
  return ok;
}

bool check_keyed_pair(const char* base_name, uint16_t record_length, KeyedCheck* report) {
  std::string base(base_name);
  int16_t index = host::dos_open(base + ".IDX", host::OpenMode::read).handle();
  int16_t data = host::dos_open(base + ".DAT", host::OpenMode::read).handle();
  bool ok;
  if (index < 0 || data < 0) {
    *report = KeyedCheck{};
    std::snprintf(report->message, sizeof report->message, "cannot open %s%s", base_name,
                  index < 0 ? ".IDX" : ".DAT");
    ok = false;
  } else {
    ok = check_keyed_handles(index, data, record_length, report);
  }
  if (index >= 0) host::dos_close(index);
  if (data >= 0) host::dos_close(data);
  return ok;
}

}  // namespace vrn
