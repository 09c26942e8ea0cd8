// A ticker data file (price_files.h) read whole into memory, and the
// exact decimal text of its prices: what export and verify read from.
// Reading never writes: a damaged file is reported, never repaired.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vrnlib/dates/dates.h"

namespace vrn::data_io {

struct TickerImage {
  std::string path;  // DOS path of the file
  std::vector<uint8_t> bytes;
  std::string fields[12];  // header fields 1 to 11, up to their first NUL
  char security_type = 'S';
  char storage_type = 'D';
  DayNumber first_date = 0;
  DayNumber last_date = 0;
  DayNumber last_final_date = 0;
  int16_t record_size = 16;
};

// One record as stored: the packed prices unpacked, the counts unsigned.
struct StoredDay {
  double open = 0, high = 0, low = 0, close = 0;
  uint32_t volume = 0;
  uint32_t second_count = 0;
  bool stored = false;  // any byte of the record is not zero
};

// Reads the ticker's ".DTA" file.  0; -1 when it is missing; 1 when it
// cannot be read or is shorter than its header block.
int load_ticker_image(const char* symbol, TickerImage* image);
// The record of a weekday (Saturday and Sunday share the next Monday's
// slot, so walk weekdays only) at or after the first date; false for a
// day before the first date or beyond the end of the file.
bool stored_day(const TickerImage& image, int32_t day, StoredDay* out);

// The exact decimal text of a price of the storage type: 'F' as many
// decimals as its thirty-seconds need (12 5/32: "12.15625"), 'D' two, '4'
// four, 'I' and the two-byte types none.
std::string price_text(double value, char storage_type);
// Reads a decimal text as a price of the storage type.  False when it is
// no plain non-negative decimal, when it has more precision than the type
// keeps (a 32nds price must be a whole number of 32nds) or when it is
// beyond the type's range.
bool parse_price(const std::string& text, char storage_type, double* value);

// "2024-01-15" of a date field of the list (the decimal digits of a day
// number); the text itself when it is not plain digits; "" for "".
std::string list_date_text(const std::string& field);

}  // namespace vrn::data_io
