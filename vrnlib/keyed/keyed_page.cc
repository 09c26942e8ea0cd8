// Reading and editing one index page image in place.
#include "vrnlib/keyed/keyed_page.h"

#include <cstring>

#include "vrnlib/base/byte_fields.h"

namespace vrn {

uint8_t page_kind(const uint8_t* page) { return page[kPageKind]; }
int page_count(const uint8_t* page) { return page[kPageCount]; }
int key_offset(const uint8_t* page, int k) { return page[kPageOffsets + k]; }
void set_key_offset(uint8_t* page, int k, int value) {
  page[kPageOffsets + k] = static_cast<uint8_t>(value);
}
uint16_t page_pointer(const uint8_t* page, int k) { return get_uword(page, kPagePointers + 2 * k); }
void set_page_pointer(uint8_t* page, int k, uint16_t value) {
  put_word_le(page, kPagePointers + 2 * k, value);
}
uint16_t page_previous(const uint8_t* page) { return get_uword(page, kPagePrevious); }
uint16_t page_parent(const uint8_t* page) { return get_uword(page, kPageParent); }
uint16_t page_next(const uint8_t* page) { return get_uword(page, kPageNext); }
void set_page_previous(uint8_t* page, uint16_t value) { put_word_le(page, kPagePrevious, value); }
void set_page_parent(uint8_t* page, uint16_t value) { put_word_le(page, kPageParent, value); }
void set_page_next(uint8_t* page, uint16_t value) { put_word_le(page, kPageNext, value); }
void set_page_count(uint8_t* page, int n) { page[kPageCount] = static_cast<uint8_t>(n); }

int page_end_offset(const uint8_t* page) {
  int n = page_count(page);
  return n == 0 ? 1 : key_offset(page, n + 1);
}

bool page_is_sound(const uint8_t* page) {
  if (page_kind(page) > kInternal) return false;
  int n = page_count(page);
  if (n > kMaxKeysPerPage) return false;
  if (n == 0) return true;
  if (key_offset(page, 1) != 1) return false;
  // Every page read is checked, so the lengths are checked all at once,
  // without a branch per key, in 16 bits (a length is -255 to 255): one
  // below 1 wraps to a large value.
  const uint8_t* offsets = page + kPageOffsets;
  uint16_t unsound = 0;
  for (int k = 1; k <= n; ++k)
    unsound |= static_cast<uint16_t>(static_cast<uint16_t>(offsets[k + 1] - offsets[k] - 1) > 58);
  if (unsound != 0) return false;
  // The end offset is a byte, so the last key ends at 254 + 255 < 512.
  return true;
}

const uint8_t* key_bytes(const uint8_t* page, int k) { return page + kPageKeys + key_offset(page, k); }
int key_length(const uint8_t* page, int k) { return key_offset(page, k + 1) - key_offset(page, k); }

KeyText page_key(const uint8_t* page, int k) {
  KeyText t{};
  t.length = static_cast<uint8_t>(key_length(page, k));
  std::memcpy(t.bytes, key_bytes(page, k), t.length);
  return t;
}

int compare_keys(const uint8_t* a, int a_length, const uint8_t* b, int b_length) {
  int common = a_length < b_length ? a_length : b_length;
  // Keys are short (59 bytes at most) and mostly differ early: a plain
  // loop over the unsigned bytes beats a library call.
  for (int i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return a_length == b_length ? 0 : (a_length < b_length ? -1 : 1);
}

PageSearch search_page(const uint8_t* page, const uint8_t* key, int length, bool with_nearest) {
  PageSearch s;
  int n = page_count(page);
  int lo = 1, hi = n, mid = 0, last = 0;
  // Keys are compared where they lie; only the last one compared is
  // copied out, as the nearest key.
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    s.position = mid;
    s.compared = true;
    last = compare_keys(key, length, key_bytes(page, mid), key_length(page, mid));
    if (last == 0) {
      s.matched = true;
      s.child = page_pointer(page, mid);
      if (with_nearest) s.nearest = page_key(page, mid);
      return s;
    }
    if (last < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
    s.position = lo;
  }
  if (s.compared && with_nearest) s.nearest = page_key(page, mid);
  if (s.position == 0) s.position = 1;
  s.child = (s.compared && last < 0) ? page_pointer(page, mid - 1) : page_pointer(page, mid);
  return s;
}

bool key_fits(const uint8_t* page, int length) {
  return page_count(page) < kMaxKeysPerPage && page_end_offset(page) + length <= kMaxEndOffset;
}

void insert_key_at(uint8_t* page, int q, const uint8_t* key, int length, uint16_t pointer) {
  int n = page_count(page);
  if (n == 0) set_key_offset(page, 1, 1);
  int start = key_offset(page, q);
  int end = key_offset(page, n + 1);
  // Key bytes from key q on move right; offsets above q grow.
  std::memmove(page + kPageKeys + start + length, page + kPageKeys + start, end - start);
  std::memcpy(page + kPageKeys + start, key, length);
  for (int k = n + 1; k > q; --k) set_key_offset(page, k + 1, key_offset(page, k) + length);
  set_key_offset(page, q + 1, start + length);
  for (int k = n; k >= q; --k) set_page_pointer(page, k + 1, page_pointer(page, k));
  set_page_pointer(page, q, pointer);
  set_page_count(page, n + 1);
}

void remove_key_at(uint8_t* page, int q) {
  int n = page_count(page);
  int start = key_offset(page, q);
  int length = key_length(page, q);
  int end = key_offset(page, n + 1);
  std::memmove(page + kPageKeys + start, page + kPageKeys + start + length, end - start - length);
  std::memset(page + kPageKeys + end - length, 0, length);
  for (int k = q + 1; k <= n + 1; ++k) set_key_offset(page, k - 1, key_offset(page, k) - length);
  set_key_offset(page, n + 1, 0);
  for (int k = q; k < n; ++k) set_page_pointer(page, k, page_pointer(page, k + 1));
  set_page_pointer(page, n, 0);
  if (n == 1) set_key_offset(page, 1, 0);
  set_page_count(page, n - 1);
}

void remove_first_key_left(uint8_t* page) {
  set_page_pointer(page, 0, page_pointer(page, 1));
  remove_key_at(page, 1);
}

}  // namespace vrn
