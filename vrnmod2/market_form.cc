// The market data form in use: its rows copied from the constant table,
// its buffers from the heap wrappers, and right-aligned figures.
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/number_forms.h"
#include "vrnmod2/market_data_fields.h"

namespace vrnmod2 {

void set_up_market_form(MarketForm* form) {
  for (int16_t i = 0; i < kMarketFieldCount; ++i) form->fields[i] = kMarketDataFields[i];
  vrn::allocate_field_buffers(form->fields, kMarketFieldCount);
  for (int16_t i = 0; i < kMarketTextFieldCount; ++i)
    form->texts[i] = static_cast<char*>(vrn::allocate_cleared(form->fields[i].length, 1, 0));
}

void release_market_form(MarketForm* form) {
  vrn::free_field_buffers(form->fields, kMarketFieldCount);
  for (char*& text : form->texts) {
    if (text != nullptr) vrn::release_memory(text, 0);
    text = nullptr;
  }
}

void show_right_aligned(const vrn::FieldDef& field, const char* text) {
  const int16_t width = static_cast<int16_t>(field.length - 1);
  char display[64] = {};
  if (width <= 0 || width >= static_cast<int16_t>(sizeof display)) return;
  vrn::right_align(display, text, width);
  display[width] = '\0';
  const vrn::ColourPair colours = vrn::settings.field_colours;
  vrn::show_field_value(field.row, field.column, colours.foreground, colours.background,
                        field.length, "", display);
}

}  // namespace vrnmod2
