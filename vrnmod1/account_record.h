// The record of the account list "ACCLIST" and the key of the commission
// list "COMMIS", both keyed files of 128-byte records in the profit manager
// data directory.  Numbers are kept as decimal text, texts NUL-padded.
//
// Account record (key 0 the account code):
//   field  bytes   width  content
//       1   0-4       5   account code
//       2   5-29     25   description (the form edits 20 characters)
//       3  30-54     25   broker (the form edits 20 characters)
//       4  55-57      3   principal protect percent
//       5  58-60      3   profit protect percent
//       6  61-63      3   protect trigger percent
//       7  64-68      5   commission code (a schedule in COMMIS)
//       8  69-70      2   discount rate
//       9  71-77      7   collateral amount
//      10  78-79      2   breakeven probability
//      11  80-126    47   not used by the modules
//
// Commission schedule record (record of "COMMIS", 128 bytes).  A schedule
// is one or more lines; line NN of schedule CODE is the record whose key is
// CODE followed by the two digits NN, and line 00 is its first line.  The
// modules read only the key: a key ending in "00" names a schedule.  The
// rest is the schedule's content, kept by the shell's Commission Schedules
// screen and read by the profit manager.  Numbers are decimal text,
// NUL-padded; an empty number is 0.
//   field  bytes   width  content
//       1   0-7       8   key: schedule code (1 to 5 letters or digits, so
//                          that an account's commission code can hold it)
//                          and the line number 00 to 99
//       2   8         1   reserved: kept as read, 0 in a new line
//       3   9-48     40   line 00: description of the schedule; other lines:
//                          not used, kept as read
//       4   49        1   reserved
//       5   50        1   reserved
//       6   51-52     2   charge per share in cents, 0 to 99
//       7   53-56     4   fixed charge per trade in dollars ("4.95", "35")
//       8   57-58     2   minimum commission per trade in whole dollars
//       9   59-62     4   percent of the trade value ("1.25")
//      10   63        1   reserved
//      11   64-69     6   up to: the largest trade value, in whole dollars,
//                          that the line applies to; empty: no limit
//      12   70-126   57   reserved (not transferred by the modules)
//       -   127       1   not used
// A trade of value V takes the first line, in the order of the line
// numbers, whose "up to" is empty or at least V, and pays its fixed charge
// + V x percent / 100 + shares x charge per share / 100, and at least its
// minimum.
#pragma once

#include <cstdint>

namespace vrnmod1 {

inline constexpr uint16_t kAccountRecordLength = 128;
inline constexpr uint16_t kAccountTransferCount = 10;
inline constexpr uint16_t kAccountFieldOffsets[13] = {0, 0, 5, 30, 55, 58, 61, 64, 69, 71, 78,
                                                      80, 127};
inline constexpr const char* kAccountListName = "ACCLIST";

inline constexpr int kAccountCodeField = 1;
inline constexpr int kAccountDescriptionField = 2;
inline constexpr int kAccountBrokerField = 3;
inline constexpr int kAccountCommissionField = 7;
inline constexpr int kAccountListedTextWidth = 20;  // description and broker as listed

inline constexpr uint16_t kCommissionRecordLength = 128;
inline constexpr uint16_t kCommissionTransferCount = 11;
inline constexpr uint16_t kCommissionFieldOffsets[14] = {0,  0,  8,  9,  49, 50, 51,
                                                         53, 57, 59, 63, 64, 70, 127};
inline constexpr const char* kCommissionListName = "COMMIS";

constexpr uint16_t account_field_width(int f) {
  return static_cast<uint16_t>(kAccountFieldOffsets[f + 1] - kAccountFieldOffsets[f]);
}

}  // namespace vrnmod1
