// The ticker and account forms.  Rows are written in the members' order:
// row, column, up, right, down, left, required, length, type, help, the
// two buffers (filled at run time), mask, position types, allowed codes,
// maximum, minimum, prompt.  The links of the ticker form count from its
// own first row, those of the account form from the module's array.
#include "vrnmod1/list_forms.h"

namespace vrnmod1 {

using vrn::FieldDef;

const FieldDef kTickerForm[kListFormRows] = {
    {4, 1, 0, 1, 0, 0, 0, 9, 'T', 2, nullptr, nullptr, "", "", "", "", "",
     "Enter security symbol or press CTRL P keys to print report.", 0.0},
    {4, 10, 1, 2, 1, 0, 0, 36, 'A', 3, nullptr, nullptr, "", "", "", "", "",
     "Enter security or index name.", 0.0},
    {4, 48, 2, 3, 2, 1, 1, 2, 'C', 4, nullptr, nullptr, "", "", "SIW", "", "",
     "Enter security type code.  Press F1 for allowable codes.", 0.0},
    {4, 50, 3, 4, 3, 2, 1, 2, 'C', 5, nullptr, nullptr, "", "", "FID4", "", "",
     "Enter storage type code.  Press F1 for allowable codes.", 0.0},
    {4, 52, 4, 5, 4, 3, 1, 2, 'C', 6, nullptr, nullptr, "", "", "FID4", "", "",
     "Enter display type code.  Press F1 for allowable codes.", 0.0},
    {4, 54, 5, 6, 5, 4, 1, 3, 'U', 7, nullptr, nullptr, "", "", "", "", "",
     "Enter market or exchange code.  Press F1 for allowable codes.", 0.0},
    {4, 58, 6, 7, 6, 5, 0, 7, 'U', 8, nullptr, nullptr, "", "", "", "", "",
     "Enter user report code.  Press F1 for explanation.", 0.0},
    {4, 66, 7, 8, 7, 6, 1, 2, 'C', 9, nullptr, nullptr, "", "", "YN", "", "",
     "Enter Y or N if options exist for this security.", 0.0},
    {4, 68, 8, 9, 8, 7, 1, 2, 'C', 10, nullptr, nullptr, "", "", "AI", "", "",
     "Enter status code.  (A)ctive or (I)nactive.", 0.0},
    {4, 70, 9, 9, 9, 8, 1, 9, 'D', 11, nullptr, nullptr, "", "", "", "", "",
     "Enter first data date.  Press F1 for explanation.", 0.0},
};

const FieldDef kAccountForm[kListFormRows] = {
    {4, 1, 10, 11, 10, 10, 0, 6, 'B', 12, nullptr, nullptr, "", "", "", "", "",
     "Enter account code or press CTRL P keys to print report.", 0.0},
    {5, 7, 11, 12, 11, 10, 0, 21, 'A', 13, nullptr, nullptr, "", "", "", "", "",
     "Enter description or name of account.", 0.0},
    {6, 28, 12, 13, 12, 11, 0, 21, 'A', 14, nullptr, nullptr, "", "", "", "", "",
     "Enter name of broker.", 0.0},
    {7, 49, 13, 14, 13, 12, 0, 3, 'I', 15, nullptr, nullptr, "", "", "", "99", "1",
     "Enter principal protect percent, a number between 0 and 100.", 0.0},
    {8, 53, 14, 15, 14, 13, 0, 3, 'I', 16, nullptr, nullptr, "", "", "", "99", "1",
     "Enter profit protect percent, a number between 0 and 100.", 0.0},
    {9, 57, 15, 16, 15, 14, 0, 3, 'I', 17, nullptr, nullptr, "", "", "", "99", "1",
     "Enter protect trigger percent, a number between 0 and 100.", 0.0},
    {10, 60, 16, 17, 16, 15, 1, 6, 'B', 18, nullptr, nullptr, "", "", "", "", "",
     "Enter commission code or press F1 for help.", 0.0},
    {11, 66, 17, 18, 17, 16, 0, 3, 'I', 19, nullptr, nullptr, "", "", "", "99", "0",
     "Enter discount rate, a number between 0 and 100.", 0.0},
    {12, 69, 18, 19, 18, 17, 0, 8, 'I', 20, nullptr, nullptr, "", "", "", "", "0",
     "Enter collateral amount.", 0.0},
    {13, 77, 19, 19, 19, 18, 0, 3, 'I', 21, nullptr, nullptr, "", "", "", "99", "0",
     "Enter breakeven probability, a number between 0 and 100.", 0.0},
};

const FieldDef* list_form_at(int16_t first_row) {
  return first_row == kAccountFormFirstRow ? kAccountForm : kTickerForm;
}

}  // namespace vrnmod1
