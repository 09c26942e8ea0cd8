// The ticker and account forms.  The two buffers of a row are filled at
// run time.  The links of the ticker form count from its own first row,
// those of the account form from the module's array.
#include "vrnmod1/list_forms.h"

namespace vrnmod1 {

using vrn::FieldDef;

// Each length is one more than the number of characters the field takes, which leaves room for the
// terminating null: the symbol has length 9 for 8 characters, a type C code length 2 for one
// letter. Right and left links lead to the neighbouring rows. The first row's left link, the last
// row's right link and all up and down links name the row itself, so a row added or moved means
// renumbering the links after it. The extern declaration in the header gives this const array
// external linkage, so the include must stay.
const FieldDef kTickerForm[kListFormRows] = {
    {.row = 4, .column = 1, .up_link = 0, .right_link = 1, .down_link = 0, .left_link = 0,
     .length = 9, .type_letter = 'T', .help_number = 2,
     .prompt = "Enter security symbol or press CTRL P keys to print report."},
    {.row = 4, .column = 10, .up_link = 1, .right_link = 2, .down_link = 1, .left_link = 0,
     .length = 36, .type_letter = 'A', .help_number = 3, .prompt = "Enter security or index name."},
    {.row = 4, .column = 48, .up_link = 2, .right_link = 3, .down_link = 2, .left_link = 1,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 4, .allowed_codes = "SIW",
     .prompt = "Enter security type code.  Press F1 for allowable codes."},
    {.row = 4, .column = 50, .up_link = 3, .right_link = 4, .down_link = 3, .left_link = 2,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 5, .allowed_codes = "FID4",
     .prompt = "Enter storage type code.  Press F1 for allowable codes."},
    {.row = 4, .column = 52, .up_link = 4, .right_link = 5, .down_link = 4, .left_link = 3,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 6, .allowed_codes = "FID4",
     .prompt = "Enter display type code.  Press F1 for allowable codes."},
    {.row = 4, .column = 54, .up_link = 5, .right_link = 6, .down_link = 5, .left_link = 4,
     .required = 1, .length = 3, .type_letter = 'U', .help_number = 7,
     .prompt = "Enter market or exchange code.  Press F1 for allowable codes."},
    {.row = 4, .column = 58, .up_link = 6, .right_link = 7, .down_link = 6, .left_link = 5,
     .length = 7, .type_letter = 'U', .help_number = 8,
     .prompt = "Enter user report code.  Press F1 for explanation."},
    {.row = 4, .column = 66, .up_link = 7, .right_link = 8, .down_link = 7, .left_link = 6,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 9, .allowed_codes = "YN",
     .prompt = "Enter Y or N if options exist for this security."},
    {.row = 4, .column = 68, .up_link = 8, .right_link = 9, .down_link = 8, .left_link = 7,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 10, .allowed_codes = "AI",
     .prompt = "Enter status code.  (A)ctive or (I)nactive."},
    {.row = 4, .column = 70, .up_link = 9, .right_link = 9, .down_link = 9, .left_link = 8,
     .required = 1, .length = 9, .type_letter = 'D', .help_number = 11,
     .prompt = "Enter first data date.  Press F1 for explanation."},
};

// Links here are ten higher than the index into this table: the description row is kAccountForm[1]
// but is linked as 11, so subtracting kAccountFormFirstRow turns a link into an index. The ends
// link to themselves, 10 on the left and 19 on the right. Help numbers carry on from the ticker
// form, each being the row's own link number plus 2. Fields with a maximum of 99 have length 3,
// room for two digits; the collateral amount has no maximum and is bounded only by its seven
// characters.
const FieldDef kAccountForm[kListFormRows] = {
    {.row = 4, .column = 1, .up_link = 10, .right_link = 11, .down_link = 10, .left_link = 10,
     .length = 6, .type_letter = 'B', .help_number = 12,
     .prompt = "Enter account code or press CTRL P keys to print report."},
    {.row = 5, .column = 7, .up_link = 11, .right_link = 12, .down_link = 11, .left_link = 10,
     .length = 21, .type_letter = 'A', .help_number = 13,
     .prompt = "Enter description or name of account."},
    {.row = 6, .column = 28, .up_link = 12, .right_link = 13, .down_link = 12, .left_link = 11,
     .length = 21, .type_letter = 'A', .help_number = 14, .prompt = "Enter name of broker."},
    {.row = 7, .column = 49, .up_link = 13, .right_link = 14, .down_link = 13, .left_link = 12,
     .length = 3, .type_letter = 'I', .help_number = 15, .maximum = "99", .minimum = "1",
     .prompt = "Enter principal protect percent, a number between 0 and 100."},
    {.row = 8, .column = 53, .up_link = 14, .right_link = 15, .down_link = 14, .left_link = 13,
     .length = 3, .type_letter = 'I', .help_number = 16, .maximum = "99", .minimum = "1",
     .prompt = "Enter profit protect percent, a number between 0 and 100."},
    {.row = 9, .column = 57, .up_link = 15, .right_link = 16, .down_link = 15, .left_link = 14,
     .length = 3, .type_letter = 'I', .help_number = 17, .maximum = "99", .minimum = "1",
     .prompt = "Enter protect trigger percent, a number between 0 and 100."},
    {.row = 10, .column = 60, .up_link = 16, .right_link = 17, .down_link = 16, .left_link = 15,
     .required = 1, .length = 6, .type_letter = 'B', .help_number = 18,
     .prompt = "Enter commission code or press F1 for help."},
    {.row = 11, .column = 66, .up_link = 17, .right_link = 18, .down_link = 17, .left_link = 16,
     .length = 3, .type_letter = 'I', .help_number = 19, .maximum = "99", .minimum = "0",
     .prompt = "Enter discount rate, a number between 0 and 100."},
    {.row = 12, .column = 69, .up_link = 18, .right_link = 19, .down_link = 18, .left_link = 17,
     .length = 8, .type_letter = 'I', .help_number = 20, .minimum = "0",
     .prompt = "Enter collateral amount."},
    {.row = 13, .column = 77, .up_link = 19, .right_link = 19, .down_link = 19, .left_link = 18,
     .length = 3, .type_letter = 'I', .help_number = 21, .maximum = "99", .minimum = "0",
     .prompt = "Enter breakeven probability, a number between 0 and 100."},
};

// Hands out the constant table itself and not a copy, so a caller that needs other screen rows or
// its own buffers has to copy the kListFormRows entries first. The result is never null.
const FieldDef* list_form_at(int16_t first_row) {
  // Only the exact value 10 selects the account form. Any other number, 5 or 11 for instance,
  // gives the ticker form without an error, so a mistaken first row shows up as the wrong form.
  return first_row == kAccountFormFirstRow ? kAccountForm : kTickerForm;
}

}  // namespace vrnmod1
