// The chart choice records and their four small files.
//
// A choice record is a fixed-length text: a currency flag, then one
// character per field of the chart form in field order (record position =
// field index + 1), then one spare character that is written back as read.
//
//   ticker record, 32 characters        market record, 33 characters
//   0      currency flag "1"/"0"        0      currency flag "1"/"0"
//   1      D or W (field 0)             1      index D, S or N (field 0)
//   2-15   left column Y/N (1-14)       2-15   left column Y/N (1-14)
//   16-30  right column Y/N (15-29)     16     D or W (field 15)
//   31     spare                        17-31  right column Y/N (16-30)
//                                       32     spare
//
// The flag "1" marks the period whose record was in use when the user last
// left the screen; that period is shown first next time.
//
// Files: "D" or "W", then "TICKER.CTR" (in the ticker data path) or
// "MARKET.CTR" (in the market data path): the record's characters and one
// NUL, no line end (33 or 34 bytes).  Files are never truncated; every
// record of a kind has the same length.
//
// A choice file may be damaged or written by hand.  Reading takes at most
// the record's length of characters, up to a line end, a NUL, a Ctrl-Z or
// the end of the file; the positions a short file does not supply keep the
// default record of that kind and period, and the period position always
// names the period of the file read, so the record goes back to the file
// it came from.  A file that supplies no character at all counts as
// missing.  Other characters are kept as they stand.  Failures to open,
// create or write are silent.
#pragma once

#include <cstdint>

namespace vrnmod9d {

inline constexpr int16_t kTickerRecordLength = 32;
inline constexpr int16_t kMarketRecordLength = 33;

// A record of either kind, NUL-terminated after its length.
struct ChoiceRecord {
  char text[kMarketRecordLength + 1] = {};
};

inline constexpr int16_t kFlagPosition = 0;
inline constexpr int16_t kTickerPeriodPosition = 1;
inline constexpr int16_t kMarketIndexPosition = 1;
inline constexpr int16_t kMarketPeriodPosition = 16;

// 32 for the ticker kind (ticker_flag 1), 33 for the market kind.
int16_t record_length_of(int16_t ticker_flag);
// Record position of the period: 1 (ticker) or 16 (market).
int16_t period_position_of(int16_t ticker_flag);

// The path of a choice file: the kind's data path, the period letter ("W"
// for a period 'W' or 'w', else "D") and the kind's name.  Writes at most
// `size` - 1 characters and a NUL.
void build_choice_file_path(int16_t ticker_flag, char period, char* out, int16_t size);

// Copies the default record of the kind and period.
void default_choices(ChoiceRecord* record, int16_t ticker_flag, int16_t daily_flag);

// Reads the choice file of the period and kind into the record (rules
// above).  Returns 1, or 0 (record unchanged) when the file cannot be
// opened or supplies no character.
int16_t read_choice_file(int16_t daily_flag, int16_t ticker_flag, ChoiceRecord* record);

// Sets the record's flag to "1" (current_flag 1) or "0", and writes the
// record and its NUL at the start of the file of the record's period,
// creating the file when it is absent.  Nothing is reported.
void write_choice_file(ChoiceRecord* record, int16_t current_flag, int16_t ticker_flag);

// The record to show first.  A weekly file not marked "0" is used.  A
// weekly file marked "0" gives way to the daily file (or the daily
// default).  Without a weekly file: the daily file, but the weekly default
// when the daily file is marked "0", and the daily default when there is
// no daily file either.
void load_choices(ChoiceRecord* record, int16_t ticker_flag);

}  // namespace vrnmod9d
