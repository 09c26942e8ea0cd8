// Search, insert and delete on the B+-tree of one key number.
//
// Choices made where the page rules leave room, and mends of rules that
// would damage the index:
// - A page full by count whose keys never pass offset 128 (81 keys of
//   under 1.6 bytes) splits in the middle: it keeps 40 keys.
// - Replacing a separator by a longer key can overfill a page; such a page
//   is split as an insert would split it and the split is carried up, so no
//   page ever holds more than 228 key bytes.
// - Two pages merge only when the keys also fit by count (81), not only by
//   bytes: short keys would otherwise overrun the offset table.
// - An internal survivor of a merge keeps its own p[0] (in the first page
//   of a level it is a real child); only a leaf takes the absorbed p[0].
// - A page that becomes the key root gets parent word 0.
// - An emptied first leaf is not kept: its parent's p[0] moves on to the
//   next leaf and the separator of that leaf goes, so "F" always finds the
//   first key while the index has keys.
// - An internal page other than the root that would be left without keys
//   is merged with a neighbour regardless of fill (it brings no keys, so
//   the merge always fits).
#include "vrnlib/keyed/keyed_tree.h"

#include <cstring>

#include "vrnlib/base/block_io.h"
#include "vrnlib/diag/heap_buffer.h"

namespace vrn {

namespace {

// Reads a page and tells whether it can be used as a tree node.  A page
// number below 2, a page cut short by the file's end and an unsound node
// are damage, reported once for the open; a read that failed has been
// reported by the read.
bool load_page(KeyedFile& file, uint16_t number, uint8_t* bytes) {
  if (number < 2) {
    std::memset(bytes, 0, kPageSize);
    note_keyed_damage(file);
    return false;
  }
  const int32_t count = read_index_page(file, number, bytes);
  if (count < 0) return false;
  if (count == kPageSize && page_is_sound(bytes)) return true;
  note_keyed_damage(file);
  return false;
}

void store_page(const KeyedFile& file, uint16_t number, const uint8_t* bytes) {
  write_index_page(file, number, bytes);
}

// Rewrites one link word of a page (parent, previous or next).
void set_page_word(const KeyedFile& file, uint16_t number, int offset, uint16_t value) {
  if (number < 2) return;
  HeapBuffer p(kPageSize);
  read_index_page(file, number, p.bytes);
  if (offset == kPageParent) set_page_parent(p.bytes, value);
  if (offset == kPagePrevious) set_page_previous(p.bytes, value);
  if (offset == kPageNext) set_page_next(p.bytes, value);
  store_page(file, number, p.bytes);
}

// The key bytes of a page end at off[n + 1]; everything from `from` (a key
// offset) to the end of the key area is cleared.
void clear_key_tail(uint8_t* page, int from) {
  std::memset(page + kPageKeys + from, 0, kPageSize - (kPageKeys + from));
}

// Where a page with n keys splits: the number of keys it keeps.
int split_keep_count(const uint8_t* page) {
  int n = page_count(page);
  for (int i = 2; i <= n + 1; ++i) {
    if (key_offset(page, i) > kHalfPage) return i - 2;
  }
  return n / 2;  // tiny keys: split in the middle
}

// Moves keys keep+1..n of x into the empty image y, renumbered from 1, and
// clears them out of x.
void move_upper_keys(uint8_t* x, uint8_t* y, int keep) {
  int n = page_count(x);
  int base = key_offset(x, keep + 1);
  int end = key_offset(x, n + 1);
  int m = n - keep;
  std::memcpy(y + kPageKeys + 1, x + kPageKeys + base, end - base);
  for (int j = 1; j <= m + 1; ++j) set_key_offset(y, j, key_offset(x, keep + j) - base + 1);
  for (int j = 1; j <= m; ++j) set_page_pointer(y, j, page_pointer(x, keep + j));
  set_page_count(y, m);
  for (int k = keep + 2; k <= 82; ++k) set_key_offset(x, k, 0);
  for (int k = keep + 1; k <= kMaxKeysPerPage; ++k) set_page_pointer(x, k, 0);
  clear_key_tail(x, base);
  set_page_count(x, keep);
}

// Builds an empty leaf holding one key, as a fresh root leaf is built.
void build_single_key_leaf(uint8_t* page, const uint8_t* key, int length, uint16_t pointer) {
  std::memset(page, 0, kPageSize);
  insert_key_at(page, 1, key, length, pointer);
}

// A new page for a split: from the supply when there is one.
uint16_t take_page(KeyedFile& file, PageSupply* supply) {
  if (supply == nullptr) return allocate_page(file);
  if (supply->taken >= supply->count) return 0;
  return supply->pages[supply->taken++];
}

// Inserts key and pointer into page `number` at the place its binary
// search gives, splitting full pages and carrying separators up to a new
// root.  `image`, when given, is the page as already changed by the caller.
// With `counted` given nothing is written: the pages the insert would
// allocate are counted there instead, and the walk goes up as the insert
// would (every split is decided from pages not yet changed).
bool insert_into_page(KeyedFile& file, int16_t key_number, uint16_t number, const uint8_t* image,
                      const uint8_t* key_in, int length_in, uint16_t pointer_in,
                      PageSupply* supply = nullptr, int* counted = nullptr) {
  HeapBuffer x(kPageSize), y(kPageSize);
  KeyText pending{};
  std::memcpy(pending.bytes, key_in, length_in);
  pending.length = static_cast<uint8_t>(length_in);
  uint16_t pointer = pointer_in;
  for (int level = 0; level <= kMaxDepth; ++level) {
    if (image && level == 0) {
      std::memcpy(x.bytes, image, kPageSize);
    } else if (!load_page(file, number, x.bytes)) {
      return false;
    }
    if (page_kind(x.bytes) == kLeaf && page_count(x.bytes) == 0) {
      // An empty leaf (only ever the root) starts afresh with the one key.
      if (counted) return true;
      build_single_key_leaf(x.bytes, pending.bytes, pending.length, pointer);
      store_page(file, number, x.bytes);
      return true;
    }
    PageSearch s = search_page(x.bytes, pending.bytes, pending.length);
    if (s.matched) return false;  // a separator already in place: damaged
    if (key_fits(x.bytes, pending.length)) {
      if (counted) return true;
      insert_key_at(x.bytes, s.position, pending.bytes, pending.length, pointer);
      store_page(file, number, x.bytes);
      return true;
    }

    // Split: decide and check in memory before any page is allocated.
    std::memset(y.bytes, 0, kPageSize);
    int keep = split_keep_count(x.bytes);
    uint16_t old_next = page_next(x.bytes);
    uint16_t old_p0 = page_pointer(x.bytes, 0);
    move_upper_keys(x.bytes, y.bytes, keep);
    KeyText separator = page_key(y.bytes, 1);
    bool into_y = compare_keys(pending.bytes, pending.length, separator.bytes, separator.length) >= 0;
    uint8_t* target = into_y ? y.bytes : x.bytes;
    if (!key_fits(target, pending.length)) return false;  // only a damaged page gets here
    if (counted) {
      ++*counted;
      if (number == file.key_roots[key_number]) {
        ++*counted;
        return true;
      }
      const uint16_t parent = page_parent(x.bytes);
      if (parent == 0) return false;
      pending = separator;
      number = parent;
      continue;
    }
    uint16_t y_number = take_page(file, supply);
    if (y_number == 0) return false;

    uint8_t kind = page_kind(x.bytes);
    y.bytes[kPageKind] = kind;
    set_page_pointer(y.bytes, 0, old_p0);
    set_page_previous(y.bytes, number);
    set_page_parent(y.bytes, page_parent(x.bytes));
    set_page_next(y.bytes, old_next);
    if (kind == kLeaf) set_page_pointer(x.bytes, 0, y_number);
    set_page_next(x.bytes, y_number);
    PageSearch t = search_page(target, pending.bytes, pending.length);
    insert_key_at(target, t.position, pending.bytes, pending.length, pointer);
    store_page(file, y_number, y.bytes);
    store_page(file, number, x.bytes);
    if (kind == kInternal) {
      for (int k = 1; k <= page_count(y.bytes); ++k)
        set_page_word(file, page_pointer(y.bytes, k), kPageParent, y_number);
    }
    if (old_next != 0) set_page_word(file, old_next, kPagePrevious, y_number);

    if (number == file.key_roots[key_number]) {
      uint16_t root = take_page(file, supply);
      if (root == 0) return false;
      std::memset(x.bytes, 0, kPageSize);
      x.bytes[kPageKind] = kInternal;
      insert_key_at(x.bytes, 1, separator.bytes, separator.length, y_number);
      set_page_pointer(x.bytes, 0, number);
      store_page(file, root, x.bytes);
      set_key_root(file, key_number, root);
      set_page_word(file, number, kPageParent, root);
      set_page_word(file, y_number, kPageParent, root);
      return true;
    }
    uint16_t parent = page_parent(x.bytes);
    if (parent == 0) return false;  // not the root but no parent: damaged
    pending = separator;
    pointer = y_number;
    number = parent;
  }
  return false;
}

// Replaces separator `old_key` by `new_key`, starting at page `number` and
// going up while the replaced key was key 1 of a page that has a left
// neighbour.  A page the longer key would overfill is split.
bool replace_separators(KeyedFile& file, int16_t key_number, uint16_t number, KeyText old_key,
                        KeyText new_key, int levels) {
  HeapBuffer p(kPageSize);
  for (int level = 0; level < levels && number != 0; ++level) {
    if (!load_page(file, number, p.bytes)) return false;
    PageSearch s = search_page(p.bytes, old_key.bytes, old_key.length);
    if (!s.matched) return true;
    int j = s.position;
    bool go_on = j == 1 && page_previous(p.bytes) != 0;
    uint16_t child = page_pointer(p.bytes, j);
    remove_key_at(p.bytes, j);
    if (key_fits(p.bytes, new_key.length)) {
      insert_key_at(p.bytes, j, new_key.bytes, new_key.length, child);
      store_page(file, number, p.bytes);
    } else if (!insert_into_page(file, key_number, number, p.bytes, new_key.bytes, new_key.length,
                                 child)) {
      return false;
    }
    if (!go_on) return true;
    // The page may have moved under a new parent when its parent split.
    read_index_page(file, number, p.bytes);
    number = page_parent(p.bytes);
  }
  return true;
}

// True when page b's keys can be appended to page a.
bool merge_fits(const uint8_t* a, const uint8_t* b, bool forced) {
  if (page_kind(a) != page_kind(b)) return false;
  if (page_count(a) + page_count(b) > kMaxKeysPerPage) return false;
  int bytes = page_end_offset(a) - 1 + page_end_offset(b) - 1;
  if (bytes > kMaxEndOffset - 1) return false;
  return forced || page_end_offset(a) + page_end_offset(b) < kMergeLimit;
}

// Appends b (number b_number) to its left neighbour a (number a_number) and
// writes a; the page after b learns its new left neighbour and moved
// children their new parent.  b itself is not freed here.
void merge_pages(const KeyedFile& file, uint8_t* a, uint16_t a_number, const uint8_t* b) {
  int m = page_count(b);
  for (int j = 1; j <= m; ++j) {
    insert_key_at(a, page_count(a) + 1, key_bytes(b, j), key_length(b, j), page_pointer(b, j));
  }
  if (page_kind(a) == kLeaf) set_page_pointer(a, 0, page_pointer(b, 0));
  set_page_next(a, page_next(b));
  store_page(file, a_number, a);
  if (page_next(b) != 0) set_page_word(file, page_next(b), kPagePrevious, a_number);
  if (page_kind(a) == kInternal) {
    for (int j = 1; j <= m; ++j) set_page_word(file, page_pointer(b, j), kPageParent, a_number);
  }
}

// Makes `page` the key root with parent word 0.
void make_root(KeyedFile& file, int16_t key_number, uint16_t page) {
  set_key_root(file, key_number, page);
  set_page_word(file, page, kPageParent, 0);
}

}  // namespace

TreeSearch search_tree(KeyedFile& file, int16_t key_number, const uint8_t* key, int length) {
  TreeSearch result;
  file.page_checked = 0;
  uint16_t page = file.key_roots[key_number];
  if (page == 0) {
    page = allocate_page(file);
    if (page == 0) return result;
    set_key_root(file, key_number, page);
  }
  file.position = 0;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (!load_page(file, page, file.page)) return result;
    PageSearch s = search_page(file.page, key, length, page_kind(file.page) == kLeaf);
    result.depth = depth + 1;
    if (page_kind(file.page) == kLeaf) {
      result.outcome = s.matched ? SearchOutcome::match : SearchOutcome::no_match;
      result.leaf = page;
      result.position = s.position;
      result.record = s.matched ? s.child : 0;
      result.compared = s.compared;
      result.nearest = s.nearest;
      file.position = static_cast<uint16_t>(s.position);
      return result;
    }
    if (s.child == 0) break;
    page = s.child;
  }
  // A child of 0, or deeper than any sound index.
  note_keyed_damage(file);
  return result;
}

bool insert_key(KeyedFile& file, int16_t key_number, const TreeSearch& search, const uint8_t* key,
                int length, uint16_t pointer, PageSupply* supply) {
  if (search.outcome != SearchOutcome::no_match) return false;
  file.page_checked = 0;
  // The slot's page image is still the leaf the search read.
  return insert_into_page(file, key_number, search.leaf, file.page, key, length, pointer, supply);
}

int pages_for_insert(KeyedFile& file, int16_t key_number, const TreeSearch& search,
                     const uint8_t* key, int length) {
  if (search.outcome != SearchOutcome::no_match) return -1;
  file.page_checked = 0;
  int counted = 0;
  if (!insert_into_page(file, key_number, search.leaf, file.page, key, length, 0, nullptr, &counted))
    return -1;
  return counted;
}

bool delete_key(KeyedFile& file, int16_t key_number, const TreeSearch& search) {
  if (search.outcome != SearchOutcome::match) return false;
  HeapBuffer leaf(kPageSize), other(kPageSize);
  uint16_t leaf_number = search.leaf;
  if (!load_page(file, leaf_number, leaf.bytes)) return false;
  int q = search.position;
  if (q < 1 || q > page_count(leaf.bytes)) return false;
  KeyText removed = page_key(leaf.bytes, q);
  // Levels above the leaf, plus one: a longer separator can split the root
  // while this delete runs.
  int levels_above = search.depth;

  if (page_count(leaf.bytes) == 1) {
    // The last key goes: kind, off[1], off[2] and the count become zero.
    leaf.bytes[0] = leaf.bytes[1] = leaf.bytes[2] = 0;
    set_page_count(leaf.bytes, 0);
  } else {
    remove_key_at(leaf.bytes, q);
  }
  store_page(file, leaf_number, leaf.bytes);
  if (leaf_number == file.key_roots[key_number]) return true;

  if (q == 1 && page_previous(leaf.bytes) != 0 && page_count(leaf.bytes) > 0) {
    if (!replace_separators(file, key_number, page_parent(leaf.bytes), removed,
                            page_key(leaf.bytes, 1), levels_above))
      return false;
    if (!load_page(file, leaf_number, leaf.bytes)) return false;
  }

  // Underflow of the leaf: what is freed and which key goes above.
  uint16_t freed = 0;
  uint16_t freed_parent = 0;
  KeyText key_above = removed;
  if (page_count(leaf.bytes) == 0) {
    uint16_t previous = page_previous(leaf.bytes);
    uint16_t next = page_next(leaf.bytes);
    if (previous != 0) {
      if (!load_page(file, previous, other.bytes)) return false;
      set_page_next(other.bytes, next);
      set_page_pointer(other.bytes, 0, next);
      store_page(file, previous, other.bytes);
    }
    if (next != 0) set_page_word(file, next, kPagePrevious, previous);
    freed = leaf_number;
    freed_parent = page_parent(leaf.bytes);
  } else {
    if (page_end_offset(leaf.bytes) > kHalfPage) return true;
    uint16_t right = page_pointer(leaf.bytes, 0);
    uint16_t previous = page_previous(leaf.bytes);
    if (right != 0 && load_page(file, right, other.bytes) && page_count(other.bytes) > 0 &&
        merge_fits(leaf.bytes, other.bytes, false)) {
      key_above = page_key(other.bytes, 1);
      freed = right;
      freed_parent = page_parent(other.bytes);
      merge_pages(file, leaf.bytes, leaf_number, other.bytes);
    } else if (previous != 0 && load_page(file, previous, other.bytes) &&
               merge_fits(other.bytes, leaf.bytes, false)) {
      key_above = page_key(leaf.bytes, 1);
      freed = leaf_number;
      freed_parent = page_parent(leaf.bytes);
      merge_pages(file, other.bytes, previous, leaf.bytes);
    } else {
      return true;  // stays under-filled; there is no borrowing
    }
  }
  free_page(file, freed);

  // Up the tree: remove the key that led to the freed page.
  HeapBuffer p(kPageSize), n(kPageSize);
  uint16_t number = freed_parent;
  for (int level = 0; level < levels_above && number != 0; ++level) {
    if (!load_page(file, number, p.bytes)) return false;
    if (number == file.key_roots[key_number] && page_count(p.bytes) == 1) {
      uint16_t p0 = page_pointer(p.bytes, 0), p1 = page_pointer(p.bytes, 1);
      if (freed != p0 && freed != p1) return false;
      make_root(file, key_number, freed == p0 ? p1 : p0);
      free_page(file, number);
      return true;
    }
    KeyText lost;
    int j;
    if (page_pointer(p.bytes, 0) == freed && page_previous(p.bytes) == 0 && page_count(p.bytes) > 0) {
      // The first page of its level lost its leftmost child: p[0] moves on.
      j = 1;
      lost = page_key(p.bytes, 1);
      remove_first_key_left(p.bytes);
      store_page(file, number, p.bytes);
    } else {
      PageSearch s = search_page(p.bytes, key_above.bytes, key_above.length);
      if (!s.matched || page_pointer(p.bytes, s.position) != freed) return true;
      j = s.position;
      lost = page_key(p.bytes, j);
      remove_key_at(p.bytes, j);
      store_page(file, number, p.bytes);
      if (j == 1 && page_previous(p.bytes) != 0 && page_count(p.bytes) > 0) {
        if (!replace_separators(file, key_number, page_parent(p.bytes), lost, page_key(p.bytes, 1),
                                levels_above - level - 1))
          return false;
        if (!load_page(file, number, p.bytes)) return false;
      }
    }
    if (page_end_offset(p.bytes) > kHalfPage) return true;

    bool forced = page_count(p.bytes) == 0;
    uint16_t next = page_next(p.bytes);
    uint16_t previous = page_previous(p.bytes);
    uint16_t survivor, absorbed;
    KeyText next_key;
    uint16_t next_parent;
    // A page left without keys goes into its left neighbour when it has one:
    // absorbing its right neighbour instead would leave the separator above
    // it naming the key it lost.
    bool try_right = !(forced && previous != 0);
    if (try_right && next != 0 && load_page(file, next, n.bytes) && page_count(n.bytes) > 0 &&
        merge_fits(p.bytes, n.bytes, forced)) {
      next_key = page_key(n.bytes, 1);
      next_parent = page_parent(n.bytes);
      merge_pages(file, p.bytes, number, n.bytes);
      survivor = number;
      absorbed = next;
    } else if (previous != 0 && load_page(file, previous, n.bytes) &&
               merge_fits(n.bytes, p.bytes, forced)) {
      next_key = page_count(p.bytes) > 0 ? page_key(p.bytes, 1) : lost;
      next_parent = page_parent(p.bytes);
      merge_pages(file, n.bytes, previous, p.bytes);
      survivor = previous;
      absorbed = number;
    } else {
      return !forced;  // under-filled is allowed; an empty internal page is not
    }
    free_page(file, absorbed);
    const uint8_t* s_image = survivor == number ? p.bytes : n.bytes;
    if (page_previous(s_image) == 0 && page_next(s_image) == 0) {
      uint16_t above = page_parent(s_image);
      make_root(file, key_number, survivor);
      free_page(file, above);
      return true;
    }
    number = next_parent;
    key_above = next_key;
    freed = absorbed;
  }
  return true;
}

bool load_edge_leaf(KeyedFile& file, int16_t key_number, bool first) {
  file.page_checked = 0;
  uint16_t page = file.key_roots[key_number];
  if (page == 0) return false;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (!load_page(file, page, file.page)) return false;
    if (page_kind(file.page) == kLeaf) {
      file.page_checked = 1;
      return true;
    }
    page = page_pointer(file.page, first ? 0 : page_count(file.page));
  }
  return false;
}

}  // namespace vrn
