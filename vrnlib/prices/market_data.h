// The market data file "MKTDATA.DAT" and the market data set: the file
// together with the ticker data files of the three index symbols "INDU",
// "NYA" and "SPX", opened, read, written and closed as one.
//
// "MKTDATA.DAT" lies in the market data directory.  The modules open it
// for reading and writing but never create it.  It is a run of 512-byte
// blocks from 1 holding 32-byte slots: slot k starts at byte 32 x k of the
// file, in block k / 16 + 1 at byte (k mod 16) x 32.  Day d has slot
// k = weekday_number(d) - weekday_number(F), F the file's first date, so
// every weekday from the day after F has a slot and holidays keep zeros.
//
// Header (slot 0):
//   offset width  content
//        0     2  first date F (day number)
//        2     2  last date: the latest day with figures
//        4     2  last end-of-day date: the latest day whose figures are final
//        6    26  not used here (left as found)
// The date words are written with put_word and read with get_word_biased.
//
// Breadth record (slot k >= 1):
//   offset width  content
//        0     2  advancing issues
//        2     2  declining issues
//        4     2  unchanged issues
//        6     2  total issues
//        8     2  issues making new highs
//       10     2  issues making new lows
//       12     4  advancing volume, in thousands of shares
//       16     4  declining volume, in thousands
//       20     4  unchanged volume, in thousands
//       24     4  total volume, in thousands
//       28     4  not used
// Counts are words (put_word / get_word), volumes unsigned 32-bit.
//
// The index values live in the ticker data files (price_files.h).  The
// NYSE Composite Index file carries the total volume of the breadth
// figures times 10 (ticker data files count hundreds of shares); a total
// whose tenfold does not fit in 32 bits is stored as 4294967295 rather
// than wrapped to a small number.
//
// Result codes: 0 success; 1 a failure already shown (or a header block
// that could not be read whole); -1 a missing file on a quiet open; the
// error number of a failed write.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {

inline constexpr const char* kMarketDataFileName = "MKTDATA.DAT";
inline constexpr int kMarketBlockSize = 512;
inline constexpr int kMarketSlotSize = 32;
inline constexpr int kMarketSlotsPerBlock = kMarketBlockSize / kMarketSlotSize;

inline constexpr int kMarketFirstDateOffset = 0;
inline constexpr int kMarketLastDateOffset = 2;
inline constexpr int kMarketLastFinalDateOffset = 4;

inline constexpr int kBreadthAdvancingOffset = 0;
inline constexpr int kBreadthDecliningOffset = 2;
inline constexpr int kBreadthUnchangedOffset = 4;
inline constexpr int kBreadthTotalOffset = 6;
inline constexpr int kBreadthNewHighsOffset = 8;
inline constexpr int kBreadthNewLowsOffset = 10;
inline constexpr int kBreadthAdvancingVolumeOffset = 12;
inline constexpr int kBreadthDecliningVolumeOffset = 16;
inline constexpr int kBreadthUnchangedVolumeOffset = 20;
inline constexpr int kBreadthTotalVolumeOffset = 24;

// The three index symbols, in the order the set opens them.
inline constexpr int kIndexCount = 3;
inline constexpr int kDowJones = 0;
inline constexpr int kNyseIndex = 1;
inline constexpr int kSp500 = 2;
inline constexpr const char* kIndexSymbols[kIndexCount] = {"INDU", "NYA", "SPX"};

// The ten figures of a breadth record.
struct Breadth {
  int16_t advancing = 0;
  int16_t declining = 0;
  int16_t unchanged = 0;
  int16_t total = 0;
  int16_t new_highs = 0;
  int16_t new_lows = 0;
  uint32_t advancing_volume = 0;
  uint32_t declining_volume = 0;
  uint32_t unchanged_volume = 0;
  uint32_t total_volume = 0;
};

// One day of market data.  Each index keeps the whole record as read
// (the volume and any second count go back unchanged, except the NYSE
// Composite volume, which follows the breadth total).
struct MarketDay {
  Breadth breadth;
  PriceRecord indices[kIndexCount];  // kDowJones, kNyseIndex, kSp500
};

// What the market data function holds open.  Handles are -1 while closed.
struct MarketDataSet {
  int16_t market_handle = -1;
  DayNumber first_date = 0;
  DayNumber last_date = 0;
  DayNumber last_final_date = 0;
  DayNumber previous_last_date = 0;  // the last date before the latest extension
  int16_t index_handles[kIndexCount] = {-1, -1, -1};
  PriceFile index_files[kIndexCount];
};

// The path of "MKTDATA.DAT" in the market data directory of Settings.
void market_data_path(char* path, int size);

// The NYSE Composite volume (hundreds of shares) of a total volume in
// thousands: ten times it, 4294967295 when that does not fit.
uint32_t nyse_volume_of_total(uint32_t total_volume);

// The slot index of a day (negative before the first date).
int32_t market_slot_of(DayNumber first_date, DayNumber day);

// Opens "MKTDATA.DAT" and the three index files.  0, or the failure code
// of the first file that did not open (-1 for a missing file when quiet;
// 1 when the header block cannot be read whole).  On failure nothing is
// left open.
int16_t open_market_data(MarketDataSet* set, int16_t quiet);

// Reads the three index days and the breadth record of the day.  Day F
// shares slot 0 with the header, so its figures are the header bytes; a
// day before F reads as zeros.  A block beyond the end of the file is
// created as zeros first.  0 or a failure code.
int16_t read_market_day(MarketDataSet* set, DayNumber day, int16_t reload, MarketDay* market_day);

// Writes the three index days and, for a trading day after F, the breadth
// record.  Each step runs only when the one before succeeded.  0 or the
// failure code (-2 when an index file starts after the day).
int16_t write_market_day(MarketDataSet* set, DayNumber day, int16_t reload,
                         const MarketDay& market_day);

// Puts the last date and the last end-of-day date into the header (the
// last date when `final` is set or the last date is before the working
// date, else the previous last date), closes "MKTDATA.DAT", rewrites and
// closes the three index files.  Every step runs; the result is the first
// failure.
int16_t close_market_data(MarketDataSet* set, DayNumber working_date, int16_t final);

}  // namespace vrn
