// The price field's rules: the checks a typed character must pass against
// the text it goes into, the limits a typed number runs into, the reading
// when the edit ends and the reconciliation with the storage type.
#include "vrnlib/prices/price_field_rules.h"

#include <cmath>
#include <cstring>

#include "vrnlib/forms/text_edit.h"
#include "vrnlib/prices/edit_price_field.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_text.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

// Numerators a fraction may have, as the check before a "/" reads them.
constexpr const char* kOddNumerators = " 1 3 5 7 9 11 13 15 17 19 21 23 25 27 29 31 ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool in_list(char c, const char* list) { return find_char(c, list) >= 0; }

// The text a typed character is checked against: all of it, or none when
// the character replaces the old text (typed at the first place in
// overwrite mode; insert mode with a full buffer overwrites too), so that
// the old text's point or blank cannot refuse a new price typed over it.
struct TextBefore {
  const FieldEditor& e;
  int32_t length;

  bool holds(char c) const {
    return std::memchr(e.buffer, c, static_cast<size_t>(length)) != nullptr;
  }
  // The character i places before the cursor, or 0.
  char before(int32_t i) const { return e.position - i >= 0 ? e.buffer[e.position - i] : '\0'; }
  // The text's digits read as a whole number (it holds only digits when
  // this is asked).
  double whole_number() const {
    double n = 0;
    for (int32_t i = 0; i < length; ++i) {
      if (is_digit(e.buffer[i])) n = n * 10 + (e.buffer[i] - '0');
    }
    return n;
  }
};

TextBefore text_before_key(const FieldEditor& e) {
  const bool starts_over = e.position == 0 && !(e.insert_mode && e.text_length < e.capacity);
  return {e, starts_over ? 0 : e.text_length};
}

// *limit_first is set when the buffer is to become 65535 before the key
// goes in (a "." after a larger number).
KeyVerdict check_price_key(const TextBefore& t, char key, bool* limit_first) {
  const int32_t p = t.e.position;
  const char c1 = t.before(1), c2 = t.before(2), c3 = t.before(3), c4 = t.before(4);
  const bool has_blank = t.holds(' '), has_slash = t.holds('/'), has_dot = t.holds('.');
  switch (key) {
    case '.':
      if (has_slash || has_dot || has_blank || t.length > 5) return KeyVerdict::refused;
      *limit_first = t.whole_number() > kMaximumWholePart;
      return KeyVerdict::accepted;
    case ' ':
      if (has_blank || has_dot || p == 0 || t.length > 4) return KeyVerdict::refused;
      return KeyVerdict::accepted;
    case '/': {
      if (has_slash || has_dot || p == 0) return KeyVerdict::refused;
      char numerator[5] = {' ', c1, ' ', '\0', '\0'};
      if (p > 1 && c2 != ' ') {
        numerator[1] = c2;
        numerator[2] = c1;
        numerator[3] = ' ';
      }
      return std::strstr(kOddNumerators, numerator) != nullptr ? KeyVerdict::accepted
                                                               : KeyVerdict::refused;
    }
    default:
      break;
  }
  if (!is_digit(key)) return KeyVerdict::refused;
  if (p > 0 && c1 == ' ') {  // first numerator digit
    return in_list(key, "123579") ? KeyVerdict::accepted : KeyVerdict::refused;
  }
  if (p > 0 && c1 == '/') {  // first denominator digit
    const char* allowed = nullptr;
    if (c2 == '1') allowed = "12348";
    else if (c2 == '3') allowed = "1348";
    else if (c2 == '5' || c2 == '7') allowed = "138";
    if (allowed == nullptr) return KeyVerdict::accepted;
    if (!in_list(key, allowed)) return KeyVerdict::refused;
    return (key == '2' || key == '4' || key == '8') ? KeyVerdict::accepted_ends_edit
                                                     : KeyVerdict::accepted;
  }
  if (p > 1 && is_digit(c1)) {
    if (c2 == ' ') {  // second numerator digit
      if ((c1 == '1' || c1 == '2') && !in_list(key, "13579")) return KeyVerdict::refused;
      if (c1 == '3' && key != '1') return KeyVerdict::refused;
    } else if (c2 == '/') {  // second denominator digit
      if (c1 == '1' && key != '6') return KeyVerdict::refused;
      if (c1 == '3' && key != '2') return KeyVerdict::refused;
    }
  }
  // At most four decimals.
  if (p >= 4 && has_dot && is_digit(c1) && is_digit(c2) && is_digit(c3) && c4 != '.')
    return KeyVerdict::refused;
  return KeyVerdict::accepted;
}

TypedKey offer_price_key(void*, FieldEditor& e, bool, uint16_t* code, uint16_t*) {
  if (e.capacity <= 0) return {KeyVerdict::ignored, false};
  bool limit_first = false;
  const KeyVerdict verdict = check_price_key(text_before_key(e), static_cast<char>(*code),
                                             &limit_first);
  if (verdict != KeyVerdict::refused && limit_first) replace_field_text(e, "65535");
  // The whole field is drawn again after every accepted key.
  return {verdict, true};
}

// A number of ten digits that does not fit in 32 bits becomes the largest
// that does.
void limit_to_32_bits(void*, FieldEditor& e) {
  const TextBefore t{e, e.text_length};
  if (e.position != 10 || t.holds('/') || t.holds('.')) return;
  if (t.whole_number() > kMaximumIntegerPrice) {
    replace_field_text(e, "4294967295");
    e.position = e.text_length;  // the field is full: the edit ends
  }
}

bool may_leave_price(void* context, FieldEditor& e, bool, uint16_t, bool leave, bool) {
  PriceFieldEdit& edit = *static_cast<PriceFieldEdit*>(context);
  if (!leave) return false;
  if (!e.touched && edit.stored_price != nullptr) return true;
  int16_t error = 0;
  edit.value = parse_price(e.buffer, &error);
  if (error == 0) return true;
  // The message stays on the message line; the user types again.
  error_beep();
  clear_field_text(e);
  redraw_field(e);
  return false;
}

// The nearest thirty-second, as the 'F' text of the value reads back.
double nearest_thirty_second(double v) {
  const double whole = std::trunc(v);
  const double n = std::trunc((v - whole) * 32.0 + 0.5);
  return whole + n / 32.0;
}

// The value made to fit the storage type, with a box for each change.
double reconcile_with_storage(double v, char storage, const FieldEditor& e) {
  const TextBefore t{e, e.text_length};
  if (v != std::trunc(v) && storage == kIntegerType) {
    v = std::trunc(v);
    storage_type_box(0);
  }
  if (v == std::trunc(v) && v > kMaximumWholePart && storage != kIntegerType) {
    v = kMaximumWholePart;
    storage_type_box(1);
  }
  bool rounded = false;
  if (storage == kFractionType && t.holds('.')) {
    // Computed directly rather than through the text, whose reading refuses
    // fractions above 9999 and would turn 12345.5 into 0.
    const double fraction = nearest_thirty_second(v);
    if (fraction != v) {
      v = fraction;
      storage_type_box(2);
      rounded = true;
    }
  }
  if (storage == kDecimalType) {
    const char* dot =
        static_cast<const char*>(std::memchr(e.buffer, '.', static_cast<size_t>(e.text_length)));
    const bool long_decimals = dot != nullptr && std::strlen(dot + 1) >= 2;
    if (long_decimals || t.holds('/')) {
      char text[kPriceTextSize];
      int16_t error = 0;
      const double hundredths = read_price_text(price_text(v, kDecimalType, text), &error);
      if (error == 0 && hundredths != v) {
        v = hundredths;
        storage_type_box(3);
        rounded = true;
      }
    }
  }
  // Rounding up from 65535.99... would give 65536, which the 16-bit whole
  // part of the file would keep as 0.
  if (rounded && v > kMaximumWholePart && storage != kIntegerType) {
    v = kMaximumWholePart;
    storage_type_box(1);
  }
  return v;
}

void finish_price(void* context, FieldEditor& e) {
  PriceFieldEdit& edit = *static_cast<PriceFieldEdit*>(context);
  if (!e.touched && edit.stored_price != nullptr) {
    // Untouched: the stored price and the text it was shown with.
    edit.value = *edit.stored_price;
  } else {
    edit.value = reconcile_with_storage(edit.value, edit.storage_type, e);
    char text[kPriceTextSize];
    price_text(edit.value, edit.display_type, text);
    replace_field_text(e, text);
  }
  e.field->numeric_value = edit.value;
  if (e.field->value_text != nullptr)
    std::memcpy(e.field->value_text, e.buffer, static_cast<size_t>(e.text_length) + 1);
}

}  // namespace

FieldRules price_field_rules(PriceFieldEdit& edit) {
  FieldRules rules;
  rules.context = &edit;
  rules.replaces_at_start = true;
  // Enter, Ctrl-Enter, Esc, "+" and Ctrl-Backspace; Ctrl-P means nothing here.
  rules.ending_characters = kCommonEndingCharacters;
  rules.offer_key = offer_price_key;
  rules.after_put = limit_to_32_bits;
  rules.may_leave = may_leave_price;
  rules.finish = finish_price;
  return rules;
}

}  // namespace vrn
