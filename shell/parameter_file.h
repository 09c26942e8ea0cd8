// The shell's access to the parameter file "QORPARMS.IDX": the record read
// whole, changed item by item and written back whole, so that every byte
// the shell does not show stays as it was.  A file shorter than one block
// reads as if padded with zero bytes and is written back as a full block.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrn::shell {

// Reads the record (zero-padded).  0, or 1 after the file error box; -1
// when the file is missing and `quiet` was asked.
int16_t read_parameter_record(uint8_t* record, bool quiet);
// Writes the record as block 1, creating the file when it is missing.
// 0, or non-zero after the file error box.
int16_t write_parameter_record(const uint8_t* record);

// The current date as the loader reads it back (biased word).
void put_current_date(uint8_t* record, DayNumber d);

// The record of a new package: readable colours for every role, date order
// "MDY/", the six data directories, "VGA" board, "OTH" printer without
// check, "D" storage and display types, and the current date.
void fill_default_parameter_record(uint8_t* record, DayNumber current_date);

// The six data directories of a new package, as the record holds them.
inline constexpr const char* kDefaultDataPaths[6] = {"MARKET\\", "TICKERS\\", "OPTIONS\\",
                                                     "GROUPS\\", "PROFIT\\",  "REPORTS\\"};

}  // namespace vrn::shell
