// Price text in the four storage types, and the state machine that reads
// typed price text; see price_text.h.
//
// Every real is split into a clamped whole part and a fraction before any
// conversion to an integer, so NaN, infinities and huge values print as
// bounded texts and never reach an undefined conversion.
#include "vrnlib/prices/price_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr const char* kErrorMessages[] = {
    "",
    "Invalid character present.",
    "Integer portion of transaction too large.",
    "",
    "Fraction portion of transaction is an invalid entry.",
};

// The whole part shown for v >= 0: trunc(v), or the limit when v is
// larger (NaN counts as 0); the fraction v - trunc(v), 0 beyond the limit.
struct SplitPrice {
  double whole = 0.0;
  double fraction = 0.0;
};
SplitPrice split_price(double v, double limit) {
  SplitPrice s;
  if (std::isnan(v)) return s;
  if (v > limit) {
    s.whole = limit;
    s.fraction = std::isfinite(v) ? v - std::trunc(v) : 0.0;
    return s;
  }
  s.whole = std::trunc(v) + 0.0;  // never -0, which would print as "-0"
  s.fraction = v - s.whole;
  return s;
}

// The count of units of 1/scale in the fraction after adding the rounding
// term, truncated; the fraction is below 1, so the count is small.
uint32_t scaled_count(double fraction, double rounding, double scale) {
  double n = (fraction + rounding) * scale;
  if (!(n >= 0)) return 0;
  return static_cast<uint32_t>(n);
}

void write_decimals(char* buffer, double v, char type) {
  const bool two = type == kDecimalType;
  const double scale = two ? 100.0 : 10000.0;
  const SplitPrice s = split_price(v, kMaximumWholePart);
  double whole = s.whole;
  uint32_t d = scaled_count(s.fraction, two ? 0.005 : 0.00005, scale);
  if (d >= static_cast<uint32_t>(scale)) {
    d = 0;
    whole += 1;
  }
  if (two) {
    std::snprintf(buffer, kPriceTextSize, "%.0f.%02u", whole, d);
  } else {
    std::snprintf(buffer, kPriceTextSize, "%.0f.%04u", whole, d);
  }
}

void write_fraction(char* buffer, double v) {
  const SplitPrice s = split_price(v, kMaximumWholePart);
  double whole = s.whole;
  uint32_t n = scaled_count(s.fraction * 32.0, 0.5, 1.0);
  if (n >= 32) {
    whole += 1;
    n = 0;
  }
  int length = 0;
  if (whole != 0) length = std::snprintf(buffer, kPriceTextSize, "%.0f", whole);
  if (n == 0) return;
  uint32_t denominator = 32;
  while (n % 2 == 0) {
    n /= 2;
    denominator /= 2;
  }
  std::snprintf(buffer + length, static_cast<size_t>(kPriceTextSize - length), "%s%u/%u",
                length > 0 ? " " : "", n, denominator);
}

// Reads a price without showing anything.
struct ParseState {
  double whole = 0.0;      // W
  double numerator = 0.0;  // N
  double current = 0.0;    // A
  double scale = 1.0;      // S
  int state = 1;
};

bool is_odd_numerator(double n) {
  return n >= 1 && n <= 31 && n == std::floor(n) && static_cast<int>(n) % 2 == 1;
}

bool is_denominator_for(double d, double n) {
  for (double p = 2; p <= 32; p *= 2) {
    if (d == p) return d > n;
  }
  return false;
}

}  // namespace

const char* price_error_message(int16_t error) {
  if (error < 0 || error > 4) return "";
  return kErrorMessages[error];
}

char* price_text(double v, char type, char* buffer) {
  if (buffer == nullptr) return buffer;
  buffer[0] = '\0';
  const bool negative = v < 0;
  if (negative) v = -v;
  switch (type) {
    case kIntegerType:
      std::snprintf(buffer, kPriceTextSize, "%.0f", split_price(v, kMaximumIntegerPrice).whole);
      break;
    case kDecimalType:
    case kFourDigitType:
      write_decimals(buffer, v, type);
      break;
    case kFractionType:
      write_fraction(buffer, v);
      break;
    default:
      std::snprintf(buffer, kPriceTextSize, "%.0f", split_price(v, kMaximumWholePart).whole);
      break;
  }
  const size_t length = std::strlen(buffer);
  if (negative && length < 10) {
    std::memmove(buffer + 1, buffer, length + 1);
    buffer[0] = '-';
  }
  return buffer;
}

double read_price_text(const char* text, int16_t* error) {
  int16_t unused = 0;
  if (error == nullptr) error = &unused;
  *error = 0;
  if (text == nullptr) return 0.0;
  const char* c = text;
  while (*c == ' ') ++c;
  ParseState p;
  for (; *c != '\0'; ++c) {
    const char ch = *c;
    if (ch == ',') continue;
    const bool digit = ch >= '0' && ch <= '9';
    if (!digit && ch != ' ' && ch != '/' && ch != '.') {
      *error = kPriceInvalidCharacter;
      return 0.0;
    }
    if (p.state == 5) continue;
    if (digit) {
      if (p.state == 4) {
        p.scale *= 10;
        p.current += (ch - '0') / p.scale;
      } else {
        p.current = p.current * 10 + (ch - '0');
      }
    } else if (ch == ' ') {
      if (p.state == 1) {
        p.whole = p.current;
        p.current = 0;
        p.state = 2;
      }
    } else if (ch == '/') {
      if (p.state == 4) {
        p.state = 5;
      } else {
        p.numerator = p.current;
        p.current = 0;
        p.state = 3;
      }
    } else {  // '.'
      if (p.state == 1) {
        p.whole = p.current;
        p.current = 0;
        p.state = 4;
      } else {
        p.state = 5;
      }
    }
  }
  switch (p.state) {
    case 1:
      return p.current;
    case 2:
      return p.whole;
    case 4:
      return p.whole + p.current;
    case 3:
      if (p.whole > 9999) {
        *error = kPriceWholeTooLarge;
        return 0.0;
      }
      if (!is_odd_numerator(p.numerator) || !is_denominator_for(p.current, p.numerator)) {
        *error = kPriceBadFraction;
        return 0.0;
      }
      return p.whole + p.numerator / p.current;
    default:
      *error = kPriceInvalidCharacter;
      return 0.0;
  }
}

double parse_price(const char* text, int16_t* error) {
  int16_t code = 0;
  const double price = read_price_text(text, &code);
  if (error != nullptr) *error = code;
  if (code != 0) show_message_line(price_error_message(code), settings.input_colours);
  return price;
}

}  // namespace vrn
