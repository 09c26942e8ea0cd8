// Function 577, ticker data maintenance: the user names a security by its
// symbol; the screen lists the thirteen most recent trading days of its
// price file, newest at the top, and the entry row below edits one day at
// a time.  A field left with Enter or another ordinary key writes the
// whole day; a field left with an arrow or page key keeps its value with
// the day in memory.  Ctrl-P prints the ticker data report; Esc on the
// date goes back to the symbol, Esc on the symbol ends the function.
//
// Screen: main box rows 0-18 (title " Ticker Data Maintenance "), entry
// box rows 20-22, dividers on rows 2 and 4, the symbol at (1, 9), the
// security's name at (1, 29), the day list on rows 5-17 (columns 1-78),
// the entry row on row 21.  List rows use the columns of fields 1 to 6.
//
// The day list keeps fourteen 9-byte date-text slots (1 to 13 in use), a
// row map (the slot shown on list row i) and the number of rows in use;
// scrolling moves slots through the map instead of copying texts.
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_def.h"
#include "vrnlib/prices/price_files.h"

namespace vrnmod2 {

inline constexpr int16_t kTickerFieldCount = 7;
inline constexpr int16_t kSymbolField = 0, kDateField = 1, kOpenField = 2, kCloseField = 5,
                         kVolumeField = 6;
inline constexpr int16_t kListFirstRow = 5;
inline constexpr int16_t kListRows = 13;
inline constexpr int16_t kEntryRow = 21;
inline constexpr int16_t kDateSlotBytes = 9;
inline constexpr int16_t kDateSlots = 14;

inline constexpr char kTickerScreenTitle[] = " Ticker Data Maintenance ";
inline constexpr char kSymbolLabel[] = "symbol                name";
inline constexpr char kColumnHeading[] =
    "date       open          high          low           close         volume";
inline constexpr char kVolumelessSymbol[] = "NYA";

// The form's field table (buffers are given at run time).
extern const vrn::FieldDef kTickerFields[kTickerFieldCount];

// The state of one run of the function.
struct TickerDataState {
  vrn::PriceFile file;
  int16_t handle = 0;
  vrn::DayNumber day = 0;     // the current day d
  vrn::PriceRecord record;    // d's record as read or entered
  vrn::FieldDef fields[kTickerFieldCount];
  char* texts[kTickerFieldCount] = {};  // texts[1..6]: what the entry row shows
  char* slots = nullptr;                // kDateSlots x kDateSlotBytes
  int16_t row_map[kListRows + 1] = {};  // row_map[i]: the slot on list row i (1-13)
  int16_t rows_in_use = 0;
  int16_t list_row = 1;                 // list row of the current day
  int16_t current_field = kDateField;
  int16_t last_extended = 0;
  int16_t last_file_result = 0;         // of the latest read or write
};

// The date text in slot s (1-13).
char* date_slot(TickerDataState& state, int16_t slot);

// The whole function (code 577).
void ticker_data_maintenance();

// Writes the day's date, four prices in the display type and the volume
// at the screen row, each text from its field's column, in the field colours.
void write_day_row(int16_t row, vrn::DayNumber day, char display_type, const double prices[4],
                   int32_t volume);

// The day list from day e backwards.  The file read result.
int16_t show_days_ending(TickerDataState& state, vrn::DayNumber e);
// One day newer at the top, unless the top row is the current date.
int16_t show_newer_day(TickerDataState& state);
// One day older at the bottom, only with all 13 rows in use.
int16_t show_older_day(TickerDataState& state);
// The first 13 trading days of the file, the first date at the bottom.
int16_t show_first_days(TickerDataState& state);

}  // namespace vrnmod2
