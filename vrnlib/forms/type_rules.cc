// The per-type acceptance rules of the field editor.
#include "vrnlib/forms/type_rules.h"

#include <cstring>

#include "vrnlib/forms/date_keys.h"

namespace vrn {

// Decides whether a typed key may enter a field of a given type. accept_char picks the rule by
// type letter and works on a copy of the key; date keys go on to check_date_key and ticker keys to
// accept_ticker_char. The character classes compare ASCII ranges directly, so they do not depend
// on the locale.
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit_char(int c) { return c >= '0' && c <= '9'; }
bool is_punctuation_char(int c) {
  return c > ' ' && c < 127 && !is_letter(c) && !is_digit_char(c);
}
bool is_printable_char(int c) { return c >= ' ' && c < 127; }

namespace {

int count_of(char c, const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p) n += *p == c;
  return n;
}

uint16_t upper_case_of(uint16_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint16_t>(key - 'a' + 'A') : key;
}

// Ticker symbols: letters and digits, "#" or "$" in front, at most two
// letters or digits after a "-" (two "-" at most, never side by side) and
// one after an "@".
int16_t accept_ticker_char(int16_t position, uint16_t* key, const char* text) {
  const int dashes = count_of('-', text);
  const int ats = count_of('@', text);
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  // Outside the text these two become NUL, which matches neither "-" nor "@" in the tests below.
  const char before = position >= 1 && position - 1 < n ? text[position - 1] : '\0';
  const char two_before = position >= 2 && position - 2 < n ? text[position - 2] : '\0';
  uint16_t k = *key;
  const bool alphanumeric = is_letter(k) || is_digit_char(k);
  if (!alphanumeric) {
    const bool passes = (k == '-' && position > 0 && dashes < 2) ||
                        ((k == '#' || k == '$') && position == 0) ||
                        (k == '@' && position > 0 && ats == 0);
    if (!passes) return 1;
  }
  k = upper_case_of(k);
  *key = k;
  // A third "-" was refused above; this refuses a second one directly after the first.
  if (k == '-' && dashes == 1 && before == '-') return 1;
  if (alphanumeric && dashes > 0) {
    // In "AB-C" a key at 4 sees the "-" two places back and passes; in "AB-CD" a key at 5 sees "D"
    // and "C" and is refused unless an "@" stands directly before it.
    if (before == '-' || two_before == '-') return 0;
    if (ats == 0) return 1;
    return before == '@' ? 0 : 1;
  }
  if (alphanumeric && ats > 0) return before == '@' ? 0 : 1;
  return 0;
}

}  // namespace

int16_t accept_char(int16_t position, uint16_t* key, uint16_t* echo, uint16_t type_letter,
                    const char* allowed_codes, char* text) {
  // Refusals return before the copy is written back, so *key and *echo then keep their values.
  uint16_t k = *key;
  int16_t result = 0;
  switch (type_letter) {
    case 'B':
      if (!is_letter(k) && !is_digit_char(k)) return 1;
      k = upper_case_of(k);
      break;
    case 'C':
      k = upper_case_of(k);
      // strchr would find the terminator for key 0, hence the separate test. The key is already
      // upper case, so a lower-case letter in the codes never matches.
      if (allowed_codes == nullptr || k == 0 || std::strchr(allowed_codes, k) == nullptr) return 1;
      break;
    case 'D':
      // Result 2 means the text was corrected; it is passed on to the caller along with the
      // accepted key.
      result = check_date_key(k, position, text);
      if (result == 1) return 1;
      break;
    case 'E':
    case 'U':
      k = upper_case_of(k);
      break;
    case 'I':
    case 'R':
      if (!is_digit_char(k)) return 1;
      break;
    case 'M':
      if (k == '-') {
        // A "-" anywhere in the text blocks another, even when the key is typed on top of the
        // existing one: "-5" at position 0 refuses it.
        if (position != 0 || std::strchr(text, '-') != nullptr) return 1;
      } else if (k == '.') {
        if (std::strchr(text, '.') != nullptr) return 1;
      } else if (!is_digit_char(k)) {
        return 1;
      }
      break;
    case 'N':
      if (k == '-') {
        if (position != 0 || std::strchr(text, '-') != nullptr) return 1;
      } else if (!is_digit_char(k)) {
        return 1;
      }
      break;
    case 'T':
      result = accept_ticker_char(position, &k, text);
      if (result == 1) return 1;
      break;
    default:  // A, and the positions of P fields of any other letter
      break;
  }
  *key = k;
  *echo = k;
  return result;
}

}  // namespace vrn
