// The form of the market data maintenance screen: its 24 field rows as
// constant data, the field numbers the screen and the balancing address,
// and the form in use (the rows with their edit buffers and the 22 text
// buffers that hold what fields 0 to 21 show).
//
// Rows 18 and 19 (total issues and total volume) carry the prompts of the
// unchanged figures above them; users of the package know them so.
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_def.h"

namespace vrnmod2 {

inline constexpr int16_t kMarketFieldCount = 24;
inline constexpr int16_t kMarketTextFieldCount = 22;  // fields 0 to 21 keep their texts

// Fields 0 to 11: open, high, low, close of the Dow Jones, the NYSE Index
// and the S&P 500, in that order.
inline constexpr int16_t kFirstPriceField = 0;
inline constexpr int16_t kLastPriceField = 11;
inline constexpr int16_t kAdvancingField = 12;
inline constexpr int16_t kAdvancingVolumeField = 13;
inline constexpr int16_t kDecliningField = 14;
inline constexpr int16_t kDecliningVolumeField = 15;
inline constexpr int16_t kUnchangedField = 16;
inline constexpr int16_t kUnchangedVolumeField = 17;
inline constexpr int16_t kTotalField = 18;
inline constexpr int16_t kTotalVolumeField = 19;
inline constexpr int16_t kNewHighsField = 20;
inline constexpr int16_t kNewLowsField = 21;
inline constexpr int16_t kMarketDateField = 22;
inline constexpr int16_t kEndOfDayField = 23;

inline constexpr const char kPriceMaximum[] = "999999.99";
inline constexpr const char kCountMaximum[] = "32767";

// Rows in the member order of FieldDef: row, column, up, right, down, left,
// required, length, type, help, buffers, mask, position types, allowed,
// maximum, minimum, prompt.
inline constexpr vrn::FieldDef kMarketDataFields[kMarketFieldCount] = {
    {6, 37, 0, 1, 4, 0, 0, 10, 'M', 6, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter DJIA intraday open, F1 for help, or ESCape to exit.", 0.0},
    {6, 47, 1, 2, 5, 0, 0, 10, 'M', 6, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 0.0},
    {6, 57, 2, 3, 6, 1, 0, 10, 'M', 6, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter DJIA intraday low, F1 for help, or ESCape to exit.", 0.0},
    {6, 67, 3, 4, 7, 2, 0, 10, 'M', 6, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter DJIA closing value, F1 for help, or ESCape to exit.", 0.0},
    {7, 37, 0, 5, 8, 3, 0, 10, 'M', 7, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter NYSE Index intraday open, F1 for help, or ESCape to exit.", 0.0},
    {7, 47, 1, 6, 9, 4, 0, 10, 'M', 7, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter NYSE Index intraday high, F1 for help, or ESCape to exit.", 0.0},
    {7, 57, 2, 7, 10, 5, 0, 10, 'M', 7, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter NYSE Index intraday low, F1 for help, or ESCape to exit.", 0.0},
    {7, 67, 3, 8, 11, 6, 0, 10, 'M', 7, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter NYSE Index closing value, F1 for help, or ESCape to exit.", 0.0},
    {8, 37, 4, 9, 12, 7, 0, 10, 'M', 8, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter S&P 500 Index intraday open, F1 for help, or ESCape to exit.", 0.0},
    {8, 47, 5, 10, 13, 8, 0, 10, 'M', 8, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter S&P 500 Index intraday high, F1 for help, or ESCape to exit.", 0.0},
    {8, 57, 6, 11, 13, 9, 0, 10, 'M', 8, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter S&P 500 Index intraday low, F1 for help, or ESCape to exit.", 0.0},
    {8, 67, 7, 12, 13, 10, 0, 10, 'M', 8, nullptr, nullptr, "", "", "", kPriceMaximum, "0",
     "Enter S&P 500 Index closing value, F1 for help, or ESCape to exit.", 0.0},
    {12, 40, 8, 13, 14, 11, 0, 6, 'R', 9, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of NYSE advancing issues, F1 for help, or ESCape to exit.", 0.0},
    {12, 47, 9, 14, 15, 12, 0, 10, 'R', 9, nullptr, nullptr, "", "", "", "", "0",
     "Enter advancing volume in thousands, F1 for help, or ESCape to exit.", 0.0},
    {13, 40, 12, 15, 16, 13, 0, 6, 'R', 10, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of NYSE declining issues, F1 for help, or ESCape to exit.", 0.0},
    {13, 47, 13, 16, 17, 14, 0, 10, 'R', 10, nullptr, nullptr, "", "", "", "", "0",
     "Enter declining volume in thousands, F1 for help, or ESCape to exit.", 0.0},
    {14, 40, 14, 17, 18, 15, 0, 6, 'R', 11, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of NYSE issues unchanged, F1 for help, or ESCape to exit.", 0.0},
    {14, 47, 15, 18, 19, 16, 0, 10, 'R', 11, nullptr, nullptr, "", "", "", "", "0",
     "Enter unchanged volume in thousands, F1 for help, or ESCape to exit.", 0.0},
    {15, 40, 16, 19, 20, 17, 0, 6, 'R', 12, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of NYSE issues unchanged, F1 for help, or ESCape to exit.", 0.0},
    {15, 47, 17, 20, 20, 18, 0, 10, 'R', 12, nullptr, nullptr, "", "", "", "", "0",
     "Enter unchanged volume in thousands, F1 for help, or ESCape to exit.", 0.0},
    {17, 40, 18, 21, 21, 19, 0, 6, 'R', 13, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of securities making new highs on NYSE, or ESCape to exit.", 0.0},
    {18, 40, 20, 21, 21, 20, 0, 6, 'R', 13, nullptr, nullptr, "", "", "", kCountMaximum, "0",
     "Enter number of securities making new lows on NYSE, or ESCape to exit.", 0.0},
    {4, 12, 22, 22, 22, 22, 0, 9, 'D', 5, nullptr, nullptr, "", "", "", "", "",
     "Enter data date, F1 for Help, or ESCape to exit.", 0.0},
    {20, 52, 23, 23, 23, 23, 1, 2, 'C', 14, nullptr, nullptr, "", "", "YN", "", "",
     "Enter 'Y' if this is END OF DAY data, F1 for Help, or ESCape to exit.", 0.0},
};

// The form in use: the rows (with their edit buffers) and the texts of
// fields 0 to 21, each buffer of its field's length.  `edited` marks the
// fields whose text the user changed since the day was read: an index
// value the user left alone is saved as it was read, not as its
// two-decimal text reads.
struct MarketForm {
  vrn::FieldDef fields[kMarketFieldCount] = {};
  char* texts[kMarketTextFieldCount] = {};
  bool edited[kMarketTextFieldCount] = {};
};

// Copies the rows and takes every buffer from the heap wrappers.
void set_up_market_form(MarketForm* form);
// Gives every buffer back.
void release_market_form(MarketForm* form);
// Blanks the field's cells in the field colours and shows the text
// right-aligned in them (the rightmost characters when it is too long).
void show_right_aligned(const vrn::FieldDef& field, const char* text);

}  // namespace vrnmod2
