// The price field editor: the key loop over one price field, the checks
// that let only well-formed fractions and decimals be typed, and the
// reconciliation of the value with the ticker's storage type.
//
// The work buffer holds `length` bytes: at most `length` - 1 characters
// and their terminator; the text stays contiguous and the cursor within
// 0 .. `length` - 2, so no key sequence writes past the buffer or outside
// the field's cells.
#include "vrnlib/prices/edit_price_field.h"

#include <cmath>
#include <cstring>

#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/frame/settings.h"
#include "vrnlib/help/help.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_text.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

// Numerators a fraction may have, as the check before a "/" reads them.
constexpr const char* kOddNumerators = " 1 3 5 7 9 11 13 15 17 19 21 23 25 27 29 31 ";

struct PriceEdit {
  FieldDef* field = nullptr;
  char* buffer = nullptr;  // `size` bytes
  int32_t size = 1;
  int32_t capacity = 0;  // length - 1
  int32_t text_length = 0;
  int32_t position = 0;
  bool insert_mode = false;

  int32_t last_cell() const { return capacity > 0 ? capacity - 1 : 0; }
  // True when a character put at the cursor replaces the whole old text:
  // typed at the first position in overwrite mode (insert mode with a
  // full buffer overwrites too).
  bool starts_over() const { return position == 0 && !(insert_mode && text_length < capacity); }
  bool holds(char c) const { return std::memchr(buffer, c, static_cast<size_t>(text_length)) != nullptr; }
  // The character i places before the cursor, or 0.
  char before(int32_t i) const { return position - i >= 0 ? buffer[position - i] : '\0'; }

  void clear() {
    std::memset(buffer, 0, static_cast<size_t>(size));
    text_length = 0;
    position = 0;
  }
  // Replaces the text (cut to the field), cursor at its end.
  void replace(const char* text) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    text_length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(capacity)));
    std::memcpy(buffer, text, static_cast<size_t>(text_length));
    position = text_length < capacity ? text_length : last_cell();
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool in_list(char c, const char* list) { return c != '\0' && std::strchr(list, c) != nullptr; }

// The buffer's digits read as a whole number (the buffer holds only digits
// when this is asked).
double whole_number_of(const PriceEdit& e) {
  double n = 0;
  for (int32_t i = 0; i < e.text_length; ++i) {
    if (is_digit(e.buffer[i])) n = n * 10 + (e.buffer[i] - '0');
  }
  return n;
}

void redraw(const PriceEdit& e) {
  const ColourPair in = settings.input_colours;
  show_field_value(e.field->row, e.field->column, in.foreground, in.background, e.field->length,
                   "", e.buffer);
}

void show_cursor(const PriceEdit& e) {
  int32_t column = e.field->column + e.position;
  if (column > 79) column = 79;
  if (e.field->row >= 0 && e.field->row <= 24 && column >= 0)
    set_cursor(e.field->row, static_cast<int16_t>(column));
  if (e.insert_mode) {
    set_cursor_shape(0, 0, is_colour_display() ? 7 : 13);
  } else {
    set_cursor_shape(0, 12, 13);
  }
}

void hide_cursor() { set_cursor_shape(1, 0, 0); }

enum class Verdict { refused, accepted, completes_fraction };

// The checks a typed character must pass against the text it goes into.
// *limit_first is set when the buffer is to become 65535 before the key
// goes in (a "." after a larger number).
Verdict check_price_key(const PriceEdit& e, char key, bool* limit_first) {
  const int32_t p = e.position;
  const char c1 = e.before(1), c2 = e.before(2), c3 = e.before(3), c4 = e.before(4);
  const bool has_blank = e.holds(' '), has_slash = e.holds('/'), has_dot = e.holds('.');
  switch (key) {
    case '.':
      if (has_slash || has_dot || has_blank || e.text_length > 5) return Verdict::refused;
      *limit_first = whole_number_of(e) > kMaximumWholePart;
      return Verdict::accepted;
    case ' ':
      if (has_blank || has_dot || p == 0 || e.text_length > 4) return Verdict::refused;
      return Verdict::accepted;
    case '/': {
      if (has_slash || has_dot || p == 0) return Verdict::refused;
      char numerator[5] = {' ', c1, ' ', '\0', '\0'};
      if (p > 1 && c2 != ' ') {
        numerator[1] = c2;
        numerator[2] = c1;
        numerator[3] = ' ';
      }
      return std::strstr(kOddNumerators, numerator) != nullptr ? Verdict::accepted
                                                               : Verdict::refused;
    }
    default:
      break;
  }
  if (!is_digit(key)) return Verdict::refused;
  if (p > 0 && c1 == ' ') {  // first numerator digit
    return in_list(key, "123579") ? Verdict::accepted : Verdict::refused;
  }
  if (p > 0 && c1 == '/') {  // first denominator digit
    const char* allowed = nullptr;
    if (c2 == '1') allowed = "12348";
    else if (c2 == '3') allowed = "1348";
    else if (c2 == '5' || c2 == '7') allowed = "138";
    if (allowed == nullptr) return Verdict::accepted;
    if (!in_list(key, allowed)) return Verdict::refused;
    return (key == '2' || key == '4' || key == '8') ? Verdict::completes_fraction
                                                     : Verdict::accepted;
  }
  if (p > 1 && is_digit(c1)) {
    if (c2 == ' ') {  // second numerator digit
      if ((c1 == '1' || c1 == '2') && !in_list(key, "13579")) return Verdict::refused;
      if (c1 == '3' && key != '1') return Verdict::refused;
    } else if (c2 == '/') {  // second denominator digit
      if (c1 == '1' && key != '6') return Verdict::refused;
      if (c1 == '3' && key != '2') return Verdict::refused;
    }
  }
  // At most four decimals.
  if (p >= 4 && has_dot && is_digit(c1) && is_digit(c2) && is_digit(c3) && c4 != '.')
    return Verdict::refused;
  return Verdict::accepted;
}

// Puts an accepted character at the cursor (insert or overwrite).
void put_character(PriceEdit& e, char c) {
  const int32_t p = e.position;
  if (p >= e.capacity) return;
  if (e.insert_mode && e.text_length < e.capacity) {
    std::memmove(e.buffer + p + 1, e.buffer + p, static_cast<size_t>(e.text_length - p + 1));
    e.buffer[p] = c;
    ++e.text_length;
  } else {
    // Typing at the start in overwrite mode replaces the old price.
    if (e.starts_over()) e.clear();
    e.insert_mode = false;
    while (e.text_length < p) e.buffer[e.text_length++] = ' ';
    e.buffer[p] = c;
    if (e.text_length < p + 1) e.text_length = p + 1;
    e.buffer[e.text_length] = '\0';
  }
  e.position = p + 1;
}

void delete_at(PriceEdit& e, int32_t p) {
  if (p < 0 || p >= e.text_length) return;
  std::memmove(e.buffer + p, e.buffer + p + 1, static_cast<size_t>(e.text_length - p));
  --e.text_length;
}

// A number of ten digits that does not fit in 32 bits becomes the largest
// that does.
void limit_to_32_bits(PriceEdit& e) {
  if (e.position != 10 || e.holds('/') || e.holds('.')) return;
  if (whole_number_of(e) > kMaximumIntegerPrice) {
    e.replace("4294967295");
    e.position = e.text_length;  // the field is full: the edit ends
  }
}

// The nearest thirty-second, as the 'F' text of the value reads back.
double nearest_thirty_second(double v) {
  const double whole = std::trunc(v);
  const double n = std::trunc((v - whole) * 32.0 + 0.5);
  return whole + n / 32.0;
}

// Steps 5.1 to 5.4: the value made to fit the storage type, with a box
// for each change.
double reconcile_with_storage(double v, char storage, const PriceEdit& e) {
  if (v != std::trunc(v) && storage == kIntegerType) {
    v = std::trunc(v);
    storage_type_box(0);
  }
  if (v == std::trunc(v) && v > kMaximumWholePart && storage != kIntegerType) {
    v = kMaximumWholePart;
    storage_type_box(1);
  }
  bool rounded = false;
  if (storage == kFractionType && e.holds('.')) {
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
    const char* dot = static_cast<const char*>(std::memchr(e.buffer, '.', static_cast<size_t>(e.text_length)));
    const bool long_decimals = dot != nullptr && std::strlen(dot + 1) >= 2;
    if (long_decimals || e.holds('/')) {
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

// The checks for a typed character.  A character that replaces the old
// text is checked as the first character of an empty field: the old
// text's point or blank must not refuse a new price typed over it.
Verdict check_typed_key(PriceEdit& e, char key) {
  PriceEdit as_typed = e;
  if (e.starts_over()) as_typed.text_length = 0;  // reads no byte of the old text
  bool limit_first = false;
  const Verdict verdict = check_price_key(as_typed, key, &limit_first);
  if (verdict != Verdict::refused && limit_first) {
    e.replace("65535");
  }
  return verdict;
}

}  // namespace

int16_t edit_price_field(FieldDef* field, char storage_type, char display_type, uint16_t* key,
                         const double* stored_price) {
  if (field == nullptr) return -1;
  uint16_t unused_key = 0;
  if (key == nullptr) key = &unused_key;

  PriceEdit e;
  e.field = field;
  e.size = field->length > 0 ? field->length : 1;
  e.capacity = e.size - 1;
  e.buffer = static_cast<char*>(allocate_cleared(static_cast<uint16_t>(e.size), 1, 0));

  field->numeric_value = 0.0;
  show_message_line(field->prompt != nullptr ? field->prompt : "", settings.input_colours);
  const char* initial = field->initial_value != nullptr ? field->initial_value : "";
  e.replace(initial);
  e.position = 0;
  redraw(e);
  flush_keyboard();

  int16_t extended = 0;
  double value = 0.0;
  // Whether a key has changed the text: until then the field still shows
  // the stored price, however its text rounds it.
  bool edited = false;
  for (;;) {
    show_cursor(e);
    uint16_t code = 0;
    extended = read_key(&code);
    *key = code;
    hide_cursor();

    bool leave = false;
    if (extended) {
      switch (code) {
        case keys::f1:
          show_help(field->help_number);
          break;
        case keys::up:
        case keys::page_up:
        case keys::down:
        case keys::page_down:
        case keys::ctrl_end:
        case keys::ctrl_page_down:
        case keys::ctrl_home:
        case keys::ctrl_page_up:
          leave = true;
          break;
        case keys::left:
          if (e.position == 0) leave = true;
          else --e.position;
          break;
        case keys::right:
          if (e.position >= e.last_cell() || e.position >= e.text_length) {
            leave = true;
          } else {
            ++e.position;
            leave = e.position == e.last_cell();
          }
          break;
        case keys::home:
        case keys::ctrl_left:
          e.position = 0;
          break;
        case keys::end:
        case keys::ctrl_right:
          e.position = e.text_length < e.last_cell() ? e.text_length : e.last_cell();
          break;
        case keys::ins:
          e.insert_mode = !e.insert_mode;
          break;
        case keys::del:
          edited = true;
          delete_at(e, e.position);
          redraw(e);
          break;
        default:
          break;
      }
    } else {
      switch (code) {
        case keys::enter:
        case keys::ctrl_enter:
        case keys::esc:
        case keys::plus:
        case keys::ctrl_backspace:
          leave = true;
          break;
        case keys::ctrl_d:
          edited = true;
          e.clear();
          redraw(e);
          break;
        case keys::backspace:
          if (e.position > 0) {
            edited = true;
            delete_at(e, e.position - 1);
            --e.position;
            redraw(e);
          }
          break;
        case keys::ctrl_k:
          if (e.position < e.text_length) {
            edited = true;
            std::memset(e.buffer + e.position, 0, static_cast<size_t>(e.text_length - e.position));
            e.text_length = e.position;
          }
          redraw(e);
          break;
        default:
          if (code >= 32 && code < 127 && e.capacity > 0) {
            const Verdict verdict = check_typed_key(e, static_cast<char>(code));
            if (verdict == Verdict::refused) {
              error_beep();
              break;
            }
            edited = true;
            put_character(e, static_cast<char>(code));
            limit_to_32_bits(e);
            redraw(e);
            leave = verdict == Verdict::completes_fraction || e.position >= e.capacity;
          }
          break;
      }
    }
    if (!leave) continue;
    if (!edited && stored_price != nullptr) break;

    int16_t error = 0;
    value = parse_price(e.buffer, &error);
    if (error == 0) break;
    // The message stays on the message line; the user types again.
    error_beep();
    e.clear();
    redraw(e);
  }

  if (!edited && stored_price != nullptr) {
    // Untouched: the stored price and the text it was shown with.
    value = *stored_price;
  } else {
    value = reconcile_with_storage(value, storage_type, e);
    char text[kPriceTextSize];
    price_text(value, display_type, text);
    e.replace(text);
  }
  field->numeric_value = value;
  const ColourPair fc = settings.field_colours;
  show_field_value(field->row, field->column, fc.foreground, fc.background, field->length, "",
                   e.buffer);
  if (field->value_text != nullptr)
    std::memcpy(field->value_text, e.buffer, static_cast<size_t>(e.text_length) + 1);
  clear_message_line(settings.screen_colours);
  hide_cursor();
  release_memory(e.buffer, 0);
  return extended;
}

}  // namespace vrn
