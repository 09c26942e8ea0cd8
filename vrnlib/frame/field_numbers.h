// The shared field number list: the field number list that every keyed-file
// call of a module passes in its RecordMap, so that field buffer i receives
// record field i.  The main routine fills it before any function runs.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr int kSharedFieldNumberCount = 22;

extern uint16_t shared_field_numbers[kSharedFieldNumberCount];

// Sets entry i to i for every entry.
void fill_shared_field_numbers();

}  // namespace vrn
