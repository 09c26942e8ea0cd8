// The forms of the two list screens of VRNMOD1 as constant field tables:
// the ticker form (rows 0 to 9 of the module's field table array) and the
// account form (rows 10 to 19).  Form row k edits record field k + 1 and
// its column is also the column of that field on a list row.  The list
// maintenance copies a form and moves every row to the edit row before
// the field is edited.
#pragma once

#include <cstdint>

#include "vrnlib/forms/field_def.h"

namespace vrnmod1 {

inline constexpr int16_t kListFormRows = 10;
inline constexpr int16_t kTickerFormFirstRow = 0;
inline constexpr int16_t kAccountFormFirstRow = 10;

extern const vrn::FieldDef kTickerForm[kListFormRows];
extern const vrn::FieldDef kAccountForm[kListFormRows];

// The form that starts at `first_row` of the module's array (0 or 10).
const vrn::FieldDef* list_form_at(int16_t first_row);

}  // namespace vrnmod1
