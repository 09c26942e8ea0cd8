// The price field editor: the field editor's core with the price field's
// rules (price_field_rules.h).
#include "vrnlib/prices/edit_price_field.h"

#include "vrnlib/forms/field_editor_core.h"
#include "vrnlib/prices/price_field_rules.h"

namespace vrn {

int16_t edit_price_field(FieldDef* field, char storage_type, char display_type, uint16_t* key,
                         const double* stored_price) {
  if (field == nullptr) return -1;
  uint16_t unused_key = 0;
  if (key == nullptr) key = &unused_key;

  PriceFieldEdit edit{storage_type, display_type, stored_price};
  field->numeric_value = 0.0;
  FieldEditor e;
  open_field_edit(e, field);
  return run_field_edit(e, price_field_rules(edit), key);
}

}  // namespace vrn
