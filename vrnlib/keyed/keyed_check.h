// The integrity checker of a keyed file pair.  It reads the files without
// changing them and verifies every rule of the layout: the header's
// signature and zero fields; for every index its page kinds, offsets,
// counts, zeroed tails, key order in each page and along each level,
// previous and next chains, parent words, separators equal to the first
// key of the page they lead to, leaves at one depth and leaf p[0] equal to
// the next-page word; the free page and free record lists (acyclic, zeroed,
// disjoint from live pages and records); and record numbers below the next
// record number.  It stops at the first damage and names it.
//
// Pages and records that are neither live nor free (left behind by a failed
// write) are counted, not treated as damage: they cost space, not data.
#pragma once

#include <cstdint>
#include <vector>

#include "vrnlib/keyed/keyed_access.h"

namespace vrn {

struct KeyedCheck {
  bool sound = false;
  char message[160] = {};          // the first damage, or empty
  uint16_t next_page = 0;
  uint16_t next_record = 0;
  int depth[kKeyCount] = {};       // levels of each index (0 = no root)
  uint32_t keys[kKeyCount] = {};   // keys in each index
  uint32_t live_pages = 0;
  uint32_t free_pages = 0;
  uint32_t unused_pages = 0;       // neither live nor free
  uint32_t free_records = 0;
  uint32_t unused_records = 0;     // neither live nor free (with a record length)
};

// Checks the pair whose files are open on these handles (as in an engine
// slot).  A record length of 0 skips the checks that need it (free record
// contents, records inside the data file).  Returns report->sound.
bool check_keyed_handles(int16_t index_handle, int16_t data_handle, uint16_t record_length,
                         KeyedCheck* report);

// Opens BASE.IDX and BASE.DAT for reading only, checks them and closes
// them.  Files that cannot be opened are reported as damage.
bool check_keyed_pair(const char* base_name, uint16_t record_length, KeyedCheck* report);

// The whole of a file read through its handle (empty when unreadable).
std::vector<uint8_t> read_whole_file(int16_t handle);
void read_whole_file(int16_t handle, std::vector<uint8_t>* bytes);

}  // namespace vrn
