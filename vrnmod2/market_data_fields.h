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

inline constexpr vrn::FieldDef kMarketDataFields[kMarketFieldCount] = {
    {.row = 6, .column = 37, .up_link = 0, .right_link = 1, .down_link = 4, .left_link = 0,
     .length = 10, .type_letter = 'M', .help_number = 6, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter DJIA intraday open, F1 for help, or ESCape to exit."},
    {.row = 6, .column = 47, .up_link = 1, .right_link = 2, .down_link = 5, .left_link = 0,
     .length = 10, .type_letter = 'M', .help_number = 6, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter DJIA intraday high, F1 for help, or ESCape to exit."},
    {.row = 6, .column = 57, .up_link = 2, .right_link = 3, .down_link = 6, .left_link = 1,
     .length = 10, .type_letter = 'M', .help_number = 6, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter DJIA intraday low, F1 for help, or ESCape to exit."},
    {.row = 6, .column = 67, .up_link = 3, .right_link = 4, .down_link = 7, .left_link = 2,
     .length = 10, .type_letter = 'M', .help_number = 6, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter DJIA closing value, F1 for help, or ESCape to exit."},
    {.row = 7, .column = 37, .up_link = 0, .right_link = 5, .down_link = 8, .left_link = 3,
     .length = 10, .type_letter = 'M', .help_number = 7, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter NYSE Index intraday open, F1 for help, or ESCape to exit."},
    {.row = 7, .column = 47, .up_link = 1, .right_link = 6, .down_link = 9, .left_link = 4,
     .length = 10, .type_letter = 'M', .help_number = 7, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter NYSE Index intraday high, F1 for help, or ESCape to exit."},
    {.row = 7, .column = 57, .up_link = 2, .right_link = 7, .down_link = 10, .left_link = 5,
     .length = 10, .type_letter = 'M', .help_number = 7, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter NYSE Index intraday low, F1 for help, or ESCape to exit."},
    {.row = 7, .column = 67, .up_link = 3, .right_link = 8, .down_link = 11, .left_link = 6,
     .length = 10, .type_letter = 'M', .help_number = 7, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter NYSE Index closing value, F1 for help, or ESCape to exit."},
    {.row = 8, .column = 37, .up_link = 4, .right_link = 9, .down_link = 12, .left_link = 7,
     .length = 10, .type_letter = 'M', .help_number = 8, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter S&P 500 Index intraday open, F1 for help, or ESCape to exit."},
    {.row = 8, .column = 47, .up_link = 5, .right_link = 10, .down_link = 13, .left_link = 8,
     .length = 10, .type_letter = 'M', .help_number = 8, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter S&P 500 Index intraday high, F1 for help, or ESCape to exit."},
    {.row = 8, .column = 57, .up_link = 6, .right_link = 11, .down_link = 13, .left_link = 9,
     .length = 10, .type_letter = 'M', .help_number = 8, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter S&P 500 Index intraday low, F1 for help, or ESCape to exit."},
    {.row = 8, .column = 67, .up_link = 7, .right_link = 12, .down_link = 13, .left_link = 10,
     .length = 10, .type_letter = 'M', .help_number = 8, .maximum = kPriceMaximum, .minimum = "0",
     .prompt = "Enter S&P 500 Index closing value, F1 for help, or ESCape to exit."},
    {.row = 12, .column = 40, .up_link = 8, .right_link = 13, .down_link = 14, .left_link = 11,
     .length = 6, .type_letter = 'R', .help_number = 9, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of NYSE advancing issues, F1 for help, or ESCape to exit."},
    {.row = 12, .column = 47, .up_link = 9, .right_link = 14, .down_link = 15, .left_link = 12,
     .length = 10, .type_letter = 'R', .help_number = 9, .minimum = "0",
     .prompt = "Enter advancing volume in thousands, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 40, .up_link = 12, .right_link = 15, .down_link = 16, .left_link = 13,
     .length = 6, .type_letter = 'R', .help_number = 10, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of NYSE declining issues, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 47, .up_link = 13, .right_link = 16, .down_link = 17, .left_link = 14,
     .length = 10, .type_letter = 'R', .help_number = 10, .minimum = "0",
     .prompt = "Enter declining volume in thousands, F1 for help, or ESCape to exit."},
    {.row = 14, .column = 40, .up_link = 14, .right_link = 17, .down_link = 18, .left_link = 15,
     .length = 6, .type_letter = 'R', .help_number = 11, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of NYSE issues unchanged, F1 for help, or ESCape to exit."},
    {.row = 14, .column = 47, .up_link = 15, .right_link = 18, .down_link = 19, .left_link = 16,
     .length = 10, .type_letter = 'R', .help_number = 11, .minimum = "0",
     .prompt = "Enter unchanged volume in thousands, F1 for help, or ESCape to exit."},
    {.row = 15, .column = 40, .up_link = 16, .right_link = 19, .down_link = 20, .left_link = 17,
     .length = 6, .type_letter = 'R', .help_number = 12, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of NYSE issues unchanged, F1 for help, or ESCape to exit."},
    {.row = 15, .column = 47, .up_link = 17, .right_link = 20, .down_link = 20, .left_link = 18,
     .length = 10, .type_letter = 'R', .help_number = 12, .minimum = "0",
     .prompt = "Enter unchanged volume in thousands, F1 for help, or ESCape to exit."},
    {.row = 17, .column = 40, .up_link = 18, .right_link = 21, .down_link = 21, .left_link = 19,
     .length = 6, .type_letter = 'R', .help_number = 13, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of securities making new highs on NYSE, or ESCape to exit."},
    {.row = 18, .column = 40, .up_link = 20, .right_link = 21, .down_link = 21, .left_link = 20,
     .length = 6, .type_letter = 'R', .help_number = 13, .maximum = kCountMaximum, .minimum = "0",
     .prompt = "Enter number of securities making new lows on NYSE, or ESCape to exit."},
    {.row = 4, .column = 12, .up_link = 22, .right_link = 22, .down_link = 22, .left_link = 22,
     .length = 9, .type_letter = 'D', .help_number = 5,
     .prompt = "Enter data date, F1 for Help, or ESCape to exit."},
    {.row = 20, .column = 52, .up_link = 23, .right_link = 23, .down_link = 23, .left_link = 23,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 14, .allowed_codes = "YN",
     .prompt = "Enter 'Y' if this is END OF DAY data, F1 for Help, or ESCape to exit."},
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
