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

// What the current directory holds as its parameter file, looked at
// read-only: a record; no file at all; or a file without one (no byte, or
// a first block of zero bytes only, as a damaged or truncated copy leaves
// it).  Only a directory with a record is a package.  An open that fails
// for another reason than a missing file counts as a record here, so that
// the loader reports it.
enum class ParameterFileState : uint8_t { record, missing, empty };
ParameterFileState parameter_file_state();

// Fills Settings from one 512-byte parameter record.
void load_settings_from_record(const uint8_t* record);

// The latest trading day on or before today's system date.
DayNumber latest_trading_day();

}  // namespace vrn
