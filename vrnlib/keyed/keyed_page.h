// One B+-tree node of an index file, as a 512-byte image:
//   offset size  content
//        0    1  kind: 0 leaf, 1 internal
//        1   82  key offsets off[1] .. off[82], one byte each
//       83    1  zero
//       84  164  pointer words p[0] .. p[81], p[k] at 84 + 2k
//      248    1  zero
//      249    1  key count n, 0 to 81
//      250    2  previous page on the same level (0 = none)
//      252    2  parent page (0 for the root)
//      254    2  next page on the same level (0 = none)
//      256  256  key area: the n keys back to back
// Key k occupies bytes 255 + off[k] to 254 + off[k + 1]; off[1] = 1 and
// off[n + 1], the end offset, is 1 + the key bytes in the page.  In a leaf
// p[k] is the record of key k and p[0] repeats the next-page word; in an
// internal page p[k] is the child holding keys from key k up to key k + 1
// and p[0] the child below key 1 (followed only in the first page of a
// level).  The engine keeps every page at 81 keys and 228 key bytes or less.
//
// Pages come from files that may be damaged: page_is_sound says whether an
// image can be used at all, and every accessor here stays inside the image
// for any bytes once that check has passed.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr int kPageKind = 0;
inline constexpr int kPageOffsets = 0;    // off[k] at byte k
inline constexpr int kPagePointers = 84;  // p[k] at 84 + 2k
inline constexpr int kPageCount = 249;
inline constexpr int kPagePrevious = 250;
inline constexpr int kPageParent = 252;
inline constexpr int kPageNext = 254;
inline constexpr int kPageKeys = 255;     // key k starts at 255 + off[k]
inline constexpr int kMaxKeysPerPage = 81;
inline constexpr int kMaxEndOffset = 229;  // at most 228 key bytes
inline constexpr int kHalfPage = 128;      // split point and merge threshold
inline constexpr int kMergeLimit = 230;    // two pages merge below this sum
inline constexpr uint8_t kLeaf = 0;
inline constexpr uint8_t kInternal = 1;

struct KeyText {
  uint8_t bytes[60];
  uint8_t length;
};

uint8_t page_kind(const uint8_t* page);
int page_count(const uint8_t* page);
int key_offset(const uint8_t* page, int k);  // k from 1 to 82
void set_key_offset(uint8_t* page, int k, int value);
uint16_t page_pointer(const uint8_t* page, int k);  // k from 0 to 81
void set_page_pointer(uint8_t* page, int k, uint16_t value);
uint16_t page_previous(const uint8_t* page);
uint16_t page_parent(const uint8_t* page);
uint16_t page_next(const uint8_t* page);
void set_page_previous(uint8_t* page, uint16_t value);
void set_page_parent(uint8_t* page, uint16_t value);
void set_page_next(uint8_t* page, uint16_t value);
void set_page_count(uint8_t* page, int n);
// 1 + the key bytes of the page (1 for an empty page).
int page_end_offset(const uint8_t* page);

// Kind 0 or 1, count at most 81, off[1] = 1 and every key 1 to 59 bytes
// long inside the key area.  The other bytes are not looked at.
bool page_is_sound(const uint8_t* page);

// Key k (1..n) of a sound page.
const uint8_t* key_bytes(const uint8_t* page, int k);
int key_length(const uint8_t* page, int k);
KeyText page_key(const uint8_t* page, int k);

// Unsigned byte order; a prefix sorts first.  <0, 0, >0.
int compare_keys(const uint8_t* a, int a_length, const uint8_t* b, int b_length);

// The binary search of one page.  `position` is the matched index, or the
// place where the key would go (first greater key, or n + 1); `child` the
// pointer the descent follows.  `compared` tells whether any key was
// compared, and `nearest` holds the last one compared (left empty when
// `with_nearest` is false: a descent through an internal page has no use
// for it).
struct PageSearch {
  bool matched = false;
  int position = 0;
  uint16_t child = 0;
  bool compared = false;
  KeyText nearest{};
};
PageSearch search_page(const uint8_t* page, const uint8_t* key, int length, bool with_nearest = true);

// Inserts key and pointer as key q (1..n+1); the page must have room.
void insert_key_at(uint8_t* page, int q, const uint8_t* key, int length, uint16_t pointer);
// Removes key q (1..n) with its pointer p[q]; tails are zeroed.  A page
// that loses its only key keeps p[0] and its links.
void remove_key_at(uint8_t* page, int q);
// Removes key 1 together with the pointer to its left: p[0] takes p[1].
void remove_first_key_left(uint8_t* page);
// True when key and pointer fit in place (count below 81, end offset plus
// the key length at most 229).
bool key_fits(const uint8_t* page, int length);

}  // namespace vrn
