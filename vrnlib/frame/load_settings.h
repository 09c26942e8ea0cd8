// Loading the parameter file into Settings, and the latest trading day.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrn {

// Reads "QORPARMS.IDX" from the current directory into `settings`.
// Returns 0, or the failure code of the open check (the file error box was
// shown and Settings is unchanged) or of the close.  A file shorter than a
// block is read as if padded with zero bytes; an empty file loads nothing.
int16_t load_settings();

// Fills Settings from one 512-byte parameter record.
void load_settings_from_record(const uint8_t* record);

// The latest trading day on or before today's system date.
DayNumber latest_trading_day();

}  // namespace vrn
