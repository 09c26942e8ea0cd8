// Keeping the NYSE breadth figures in step with their totals: after an
// advancing, declining or unchanged figure is entered the total follows
// the sum; after a total is entered the parts follow it, the unchanged
// figure first.  Issue counts stay within 0 to 32767 and volumes within
// 0 to 999999999 whatever was typed or read from the file: sums are taken
// in 64 bits, so three counts of 32767 (or three volumes near 2^32 from a
// damaged file) cannot wrap before the limit is tested.
#pragma once

#include <cstdint>

#include "vrnmod2/market_data_fields.h"

namespace vrnmod2 {

inline constexpr uint64_t kMaximumIssueCount = 32767;
inline constexpr uint64_t kMaximumVolume = 999999999;

inline constexpr int16_t kReduce = 1;
inline constexpr int16_t kFill = 0;

// Advancing, declining and unchanged figures.
struct BreadthParts {
  uint64_t advancing = 0;
  uint64_t declining = 0;
  uint64_t unchanged = 0;
};

// Reduce: the excess sum - target comes off the unchanged figure, then the
// declining, then the advancing one, none going below 0.  Fill: the
// unchanged figure becomes target - advancing - declining (0 when they
// already reach the target).
BreadthParts balance_parts(int16_t reduce, uint64_t sum, uint64_t target, BreadthParts parts);

// The figure a field's text holds: its leading digits (after blanks) as
// an unsigned number, 0 for none or a sign, at most 4294967295.
uint64_t figure_of_text(const char* text);

// The balancing of the counts (fields 12, 14, 16) and of the volumes
// (13, 15, 17) towards a target: each figure that changes gets its new
// text and is redrawn right-aligned in its field.
void balance_issue_counts(MarketForm* form, int16_t reduce, uint64_t sum, uint64_t target);
void balance_issue_volumes(MarketForm* form, int16_t reduce, uint64_t sum, uint64_t target);

// The balancing after field `field` was left with an ordinary key: a part
// sets its total (limited, the parts reduced to the limit); a total sets
// its parts.  Other fields are left alone.
void balance_after_field(MarketForm* form, int16_t field);

}  // namespace vrnmod2
