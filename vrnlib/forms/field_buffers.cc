// The value and initial-value buffers of a form's rows, taken per form
// from the heap wrappers.
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"

namespace vrn {

void allocate_field_buffers(FieldDef* first_row, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    FieldDef& f = first_row[i];
    const uint16_t size = f.length > 0 ? f.length : 1;
    f.initial_value = static_cast<char*>(allocate_cleared(size, 1, 0));
    f.value_text = static_cast<char*>(allocate_cleared(size, 1, 0));
  }
}

void free_field_buffers(FieldDef* first_row, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    FieldDef& f = first_row[i];
    if (f.initial_value != nullptr) release_memory(f.initial_value, 0);
    if (f.value_text != nullptr) release_memory(f.value_text, 0);
    f.initial_value = nullptr;
    f.value_text = nullptr;
  }
}

}  // namespace vrn
