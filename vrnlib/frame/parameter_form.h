// The field table of the parameter form: the fifteen text items of the
// parameter file (six paths, three date order letters, the delimiter,
// graphics board, printer type, printer check, default storage and display
// types).  The modules never show the form; the loader takes from it each
// item's buffer size, and the shell's settings screen edits it.
#pragma once

#include "vrnlib/forms/field_def.h"

namespace vrn {

inline constexpr int kParameterFormRows = 15;
inline constexpr int kParameterPathRows = 6;

inline constexpr char kDateOrderPrompt[] =
    "Valid date entries are (M)onth, (D)ay and (Y)ear. Press F1 for Help.";

inline constexpr FieldDef kParameterForm[kParameterFormRows] = {
    {.row = 3, .column = 38, .up_link = 0, .right_link = 1, .down_link = 1, .left_link = 0,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 8,
     .prompt = "Enter market data path.  Press F1 for Help."},
    {.row = 4, .column = 38, .up_link = 0, .right_link = 2, .down_link = 2, .left_link = 0,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 9,
     .prompt = "Enter ticker data path.  Press F1 for Help."},
    {.row = 5, .column = 38, .up_link = 1, .right_link = 3, .down_link = 3, .left_link = 1,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 10,
     .prompt = "Enter option data path.  Press F1 for Help."},
    {.row = 6, .column = 38, .up_link = 2, .right_link = 4, .down_link = 4, .left_link = 2,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 12,
     .prompt = "Enter group/sector data path.  PRESS F1 for Help."},
    {.row = 7, .column = 38, .up_link = 3, .right_link = 5, .down_link = 5, .left_link = 3,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 11,
     .prompt = "Enter profit manager data path.  Press F1 for Help."},
    {.row = 8, .column = 38, .up_link = 4, .right_link = 6, .down_link = 6, .left_link = 4,
     .required = 1, .length = 30, .type_letter = 'U', .help_number = 13,
     .prompt = "Enter report files data path.  Press F1 for Help."},
    {.row = 11, .column = 38, .up_link = 5, .right_link = 7, .down_link = 7, .left_link = 5,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 14, .allowed_codes = "MmDdYy",
     .prompt = kDateOrderPrompt},
    {.row = 12, .column = 38, .up_link = 6, .right_link = 8, .down_link = 8, .left_link = 6,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 14, .allowed_codes = "MmDdYy",
     .prompt = kDateOrderPrompt},
    {.row = 13, .column = 38, .up_link = 7, .right_link = 9, .down_link = 9, .left_link = 7,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 14, .allowed_codes = "MmDdYy",
     .prompt = kDateOrderPrompt},
    {.row = 14, .column = 38, .up_link = 8, .right_link = 10, .down_link = 10, .left_link = 8,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 15, .allowed_codes = "/.",
     .prompt = "Valid delimiters are '.' and '/'.  Press F1 for Help."},
    {.row = 17, .column = 38, .up_link = 9, .right_link = 11, .down_link = 11, .left_link = 9,
     .required = 1, .length = 4, .type_letter = 'U', .help_number = 16,
     .prompt = "Valid graphics board types are CGA, CGC, EGA, VGA, HER. Press F1 for Help."},
    {.row = 18, .column = 38, .up_link = 10, .right_link = 12, .down_link = 12, .left_link = 10,
     .required = 1, .length = 4, .type_letter = 'U', .help_number = 17,
     .prompt = "Valid printer types are OTH, P24, HPL and HPD. Press F1 for Help."},
    {.row = 19, .column = 38, .up_link = 11, .right_link = 13, .down_link = 13, .left_link = 11,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 18, .allowed_codes = "YNyn",
     .prompt = "Enter 'Y' to enable a printer check.  Press F1 for Help"},
    {.row = 20, .column = 38, .up_link = 12, .right_link = 14, .down_link = 14, .left_link = 12,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 19, .allowed_codes = "DFI4",
     .prompt = "Valid storage types are (F)raction, (I)nteger, (D)ecimal, (4)Digit Decimal."},
    {.row = 21, .column = 38, .up_link = 13, .right_link = 14, .down_link = 14, .left_link = 13,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 20, .allowed_codes = "DFI4",
     .prompt = "Valid display types are (F)raction, (I)nteger, (D)ecimal, (4)Digit Decimal."},
};

// Buffer size the loader gives an item: length + 1 for the paths, length
// for the others.
constexpr int parameter_item_buffer_size(int row) {
  return kParameterForm[row].length + (row < kParameterPathRows ? 1 : 0);
}

}  // namespace vrn
