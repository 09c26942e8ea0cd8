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

// Rows in the member order of FieldDef: row, column, up, right, down, left,
// required, length, type, help, buffers, mask, position types, allowed,
// maximum, minimum, prompt.
inline constexpr FieldDef kParameterForm[kParameterFormRows] = {
    {3, 38, 0, 1, 1, 0, 1, 30, 'U', 8, nullptr, nullptr, "", "", "", "", "",
     "Enter market data path.  Press F1 for Help.", 0.0},
    {4, 38, 0, 2, 2, 0, 1, 30, 'U', 9, nullptr, nullptr, "", "", "", "", "",
     "Enter ticker data path.  Press F1 for Help.", 0.0},
    {5, 38, 1, 3, 3, 1, 1, 30, 'U', 10, nullptr, nullptr, "", "", "", "", "",
     "Enter option data path.  Press F1 for Help.", 0.0},
    {6, 38, 2, 4, 4, 2, 1, 30, 'U', 12, nullptr, nullptr, "", "", "", "", "",
     "Enter group/sector data path.  PRESS F1 for Help.", 0.0},
    {7, 38, 3, 5, 5, 3, 1, 30, 'U', 11, nullptr, nullptr, "", "", "", "", "",
     "Enter profit manager data path.  Press F1 for Help.", 0.0},
    {8, 38, 4, 6, 6, 4, 1, 30, 'U', 13, nullptr, nullptr, "", "", "", "", "",
     "Enter report files data path.  Press F1 for Help.", 0.0},
    {11, 38, 5, 7, 7, 5, 1, 2, 'C', 14, nullptr, nullptr, "", "", "MmDdYy", "", "",
     kDateOrderPrompt, 0.0},
    {12, 38, 6, 8, 8, 6, 1, 2, 'C', 14, nullptr, nullptr, "", "", "MmDdYy", "", "",
     kDateOrderPrompt, 0.0},
    {13, 38, 7, 9, 9, 7, 1, 2, 'C', 14, nullptr, nullptr, "", "", "MmDdYy", "", "",
     kDateOrderPrompt, 0.0},
    {14, 38, 8, 10, 10, 8, 1, 2, 'C', 15, nullptr, nullptr, "", "", "/.", "", "",
     "Valid delimiters are '.' and '/'.  Press F1 for Help.", 0.0},
    {17, 38, 9, 11, 11, 9, 1, 4, 'U', 16, nullptr, nullptr, "", "", "", "", "",
     "Valid graphics board types are CGA, CGC, EGA, VGA, HER. Press F1 for Help.", 0.0},
    {18, 38, 10, 12, 12, 10, 1, 4, 'U', 17, nullptr, nullptr, "", "", "", "", "",
     "Valid printer types are OTH, P24, HPL and HPD. Press F1 for Help.", 0.0},
    {19, 38, 11, 13, 13, 11, 1, 2, 'C', 18, nullptr, nullptr, "", "", "YNyn", "", "",
     "Enter 'Y' to enable a printer check.  Press F1 for Help", 0.0},
    {20, 38, 12, 14, 14, 12, 1, 2, 'C', 19, nullptr, nullptr, "", "", "DFI4", "", "",
     "Valid storage types are (F)raction, (I)nteger, (D)ecimal, (4)Digit Decimal.", 0.0},
    {21, 38, 13, 14, 14, 13, 1, 2, 'C', 20, nullptr, nullptr, "", "", "DFI4", "", "",
     "Valid display types are (F)raction, (I)nteger, (D)ecimal, (4)Digit Decimal.", 0.0},
};

// Buffer size the loader gives an item: length + 1 for the paths, length
// for the others.
constexpr int parameter_item_buffer_size(int row) {
  return kParameterForm[row].length + (row < kParameterPathRows ? 1 : 0);
}

}  // namespace vrn
