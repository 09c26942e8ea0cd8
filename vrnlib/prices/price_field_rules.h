// The rules of a price field on the field editor's core: only digits, the
// blank, "/" and "." are typed, and only where they keep the text a
// well-formed fraction or decimal; the denominator digit that completes a
// fraction ends the edit; the text is read with parse_price when the edit
// ends (a text it cannot read is cleared and typed again) and the value
// reconciled with the ticker's storage type, with a storage type box for
// each change.  A field left without any editing key keeps the stored
// price it was opened with, when the caller has one.
#pragma once

#include "vrnlib/forms/field_editor_core.h"

namespace vrn {

// The price field's own state for one edit; the rules' context.
struct PriceFieldEdit {
  char storage_type = 0;
  char display_type = 0;
  const double* stored_price = nullptr;  // the price the starting text shows, or null
  double value = 0.0;                    // the price read when the edit ended
};

// The rules over `edit`, which must outlive the edit.
FieldRules price_field_rules(PriceFieldEdit& edit);

}  // namespace vrn
