// The record of the master ticker list "TICLIST" (TickerRecord): 128 bytes,
// one per stock, index or other security, keyed by its symbol (key 0).
// Texts are NUL-padded to their width and have no terminator when they
// fill it; dates are the decimal text of their DayNumber.
//
//   field  bytes    width  content
//       1    0-7       8   symbol (the key)
//       2    8-42     35   security or index name
//       3   43         1   security type S, I (index) or W
//       4   44         1   storage type F, I, D or 4
//       5   45         1   display type F, I, D or 4
//       6   46-47      2   market or exchange code
//       7   48-53      6   user report code
//       8   54         1   options flag Y or N
//       9   55         1   status A (active) or I (inactive)
//      10   56-63      8   first data date
//      11   64-66      3   option base symbol
//      12   67-74      8   stock dividend date
//      13   75-79      5   annual dividend amount or yield
//      14   80-82      3   volatility percentage
//      15   83-90      8   first option data date
//      16   91         1   option file type H (history) or C (current)
//      17   92-126    35   not used by the modules
//       -  127         1   not used
//
// Fields 1 to 16 are transferred; field f spans kTickerFieldOffsets[f] to
// kTickerFieldOffsets[f + 1] - 1.  The first eleven fields are repeated in
// the header of the ticker's data file.
#pragma once

#include <cstdint>

namespace vrnmod1 {

inline constexpr uint16_t kTickerRecordLength = 128;
inline constexpr uint16_t kTickerTransferCount = 16;  // field buffers 1 to 16
inline constexpr uint16_t kTickerFieldOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                                     56, 64, 67, 75, 80, 83, 91, 92, 127};

inline constexpr const char* kTickerListName = "TICLIST";

// Field numbers of TickerRecord beside those of options.h.
inline constexpr int kTickerNameField = 2;
inline constexpr int kTickerStorageField = 4;
inline constexpr int kTickerDisplayField = 5;
inline constexpr int kTickerMarketField = 6;
inline constexpr int kTickerReportCodeField = 7;
inline constexpr int kTickerStatusField = 9;
inline constexpr int kTickerFirstDateField = 10;

}  // namespace vrnmod1
