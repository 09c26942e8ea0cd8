// The two chart indicator screens as constant data: window, title, labels
// (with their trailing blanks, exactly as stored) and field tables.
//
// Every field is a required one-character choice (type C, length 2).  The
// ticker form has 30 fields: 0 the period, 1-14 the left column, 15-29 the
// right column.  The market form has 31: 0 the index, 1-14 the left
// column, 15 the period, 16-30 the right column.  Left-column fields stand
// in column 38 with their labels from column 4, right-column fields in
// column 77 with their labels from column 43.  Field i keeps its choice in
// record position i + 1.
//
// The tables hold no buffers; a screen copies its table and gives the copy
// its field buffers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vrnlib/forms/field_def.h"

namespace vrnmod9d {

inline constexpr int16_t kTickerFieldCount = 30;
inline constexpr int16_t kMarketFieldCount = 31;
inline constexpr int16_t kMarketIndexField = 0;
inline constexpr int16_t kMarketPeriodField = 15;
inline constexpr int16_t kTickerPeriodField = 0;

inline constexpr int16_t kWindowTop = 1;
inline constexpr int16_t kWindowLeft = 1;
inline constexpr int16_t kWindowRight = 79;
inline constexpr int16_t kFrameStyle = 3;
inline constexpr int16_t kLeftLabelColumn = 4;
inline constexpr int16_t kRightLabelColumn = 43;
inline constexpr int16_t kLeftFieldColumn = 38;
inline constexpr int16_t kRightFieldColumn = 77;

struct ChartLabel {
  int16_t row;
  int16_t column;
  const char* text;
};

// One chart screen: its window, labels, fields and the places of its
// period (and index) fields.
struct ChartScreen {
  int16_t ticker_flag;  // 1: ticker chart records and files; 0: market
  const char* title;
  int16_t window_bottom;
  std::span<const ChartLabel> labels;
  std::span<const vrn::FieldDef> fields;
  int16_t period_field;
  int16_t index_field;  // -1: none
};

extern const ChartScreen kTickerScreen;
extern const ChartScreen kMarketScreen;

// The market index names, right-aligned to end in column 38 on row 4; the
// index field stands on the name's first letter.
inline constexpr int16_t kIndexRow = 4;
inline constexpr int16_t kIndexNameEndColumn = 38;
inline constexpr int16_t kIndexNameFirstColumn = 30;
inline constexpr int16_t kIndexNameCells = 9;
inline constexpr char kIndexCycle[] = "DSN";

// "Dow Jones" for D, "S&P 500" for S, "NYSE" for N.  Any other character
// stands for itself (nothing for a NUL), so a damaged file still shows
// what it holds.  Writes at most `size` - 1 characters and a NUL.
void index_name_of(char code, char* out, int16_t size);
// The column where the name of the code begins (its last letter in 38).
int16_t index_name_column(char code);

// The index a blank typed into the index field gives: the counter goes up
// and picks the letter (counter mod 3) of "DSN", once more when that is
// the index the field held before.
char cycle_index(int16_t* counter, char index_before);

}  // namespace vrnmod9d
