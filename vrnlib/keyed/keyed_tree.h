// The B+-tree algorithms of one index of an open keyed file: the search
// with its path, insert with splits carried up to a new root, and delete
// with separator replacement, unlinking of emptied leaves, merges and root
// collapse.
//
// Every page is checked with page_is_sound before it is used; a descent
// stops after 10 levels and every walk up stops after as many levels as the
// search went down, so a damaged index ends a command as "not found" (or
// leaves it half done) but never loops, recurses or writes outside a page.
#pragma once

#include <cstdint>

#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"

namespace vrn {

inline constexpr int kMaxDepth = 10;
// An insert splits at most every level of a sound index and adds a root.
inline constexpr int kMostInsertPages = kMaxDepth + 1;

// Pages allocated ahead of an insert; the insert takes them in order.
struct PageSupply {
  uint16_t pages[kMostInsertPages] = {};
  int count = 0;
  int taken = 0;
};

enum class SearchOutcome : uint8_t { match, no_match, damaged };

struct TreeSearch {
  SearchOutcome outcome = SearchOutcome::damaged;
  uint16_t leaf = 0;      // page number of the leaf reached
  int position = 0;       // matched index, or where the key would go
  uint16_t record = 0;    // the leaf's pointer at a match
  int depth = 0;          // levels visited, root = 1
  bool compared = false;  // a key was compared in the leaf
  KeyText nearest{};      // the last key compared in the leaf
};

// Searches key number `key_number` for the key, creating an empty root
// first when the index has none.  The slot's page image becomes the leaf
// (when reached) and its position the search position.
TreeSearch search_tree(KeyedFile& file, int16_t key_number, const uint8_t* key, int length);

// Inserts a new key with its pointer into the leaf found by `search`
// (a no_match search of the same key, whose leaf is still the slot's page
// image).  False when a damaged page stopped the insert.  New pages come
// from `supply` when one is given (and an empty supply stops the insert),
// otherwise from allocate_page.
bool insert_key(KeyedFile& file, int16_t key_number, const TreeSearch& search, const uint8_t* key,
                int length, uint16_t pointer, PageSupply* supply = nullptr);

// The number of new pages insert_key would take for the same arguments
// (0 to kMostInsertPages), or -1 when a damaged page would stop it.
// Nothing is written and the slot's page image is left as it is.
int pages_for_insert(KeyedFile& file, int16_t key_number, const TreeSearch& search,
                     const uint8_t* key, int length);

// Removes the key found by `search` (a match).  False when a damaged page
// stopped the delete part way.
bool delete_key(KeyedFile& file, int16_t key_number, const TreeSearch& search);

// The leftmost (first = true) or rightmost leaf of the index, read into the
// slot's page image.  False when there is no root or a page is damaged.
bool load_edge_leaf(KeyedFile& file, int16_t key_number, bool first);

}  // namespace vrn
