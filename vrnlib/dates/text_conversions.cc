// Two small text conversions of the date module: a real number with two
// decimals, and the trimming of a code-letter field to its capital letters.
#include <cstdint>
#include <cstdio>

#include "vrnlib/dates/dates.h"

namespace vrn {

const char* two_decimal_text(double x) {
  static char text[32];
  bool negative = x < 0;
  double value = negative ? -x : x;
  // The whole part is truncated to a 32-bit integer.  Values beyond that
  // range (and NaN) have no such integer; they are held at the limit
  // rather than converted out of range.
  int64_t whole = 0;
  double fraction = 0;
  if (value >= 2147483647.0) {
    whole = 2147483647;
  } else if (value > 0) {
    whole = static_cast<int32_t>(value);
    fraction = value - static_cast<double>(whole);
  }
  int cents = static_cast<int>((fraction + 0.005) * 100);
  if (cents > 99) {
    cents = 0;
    whole += 1;
  }
  std::snprintf(text, sizeof text, "%s%lld.%02d", negative ? "-" : "", static_cast<long long>(whole), cents);
  return text;
}

void cut_at_non_capital(char* text) {
  if (text == nullptr) return;
  while (*text >= 'A' && *text <= 'Z') ++text;
  *text = '\0';
}

}  // namespace vrn
