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
// Commission schedule record: the key (bytes 0-7) is the schedule's code
// followed by a two-digit line number, "00" on its first line; the rest of
// the record is the schedule, which these modules never interpret.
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
