// The shared field number list of the module.
#include "vrnlib/frame/field_numbers.h"

namespace vrn {

uint16_t shared_field_numbers[kSharedFieldNumberCount] = {};

void fill_shared_field_numbers() {
  for (int i = 0; i < kSharedFieldNumberCount; ++i) shared_field_numbers[i] = static_cast<uint16_t>(i);
}

}  // namespace vrn
