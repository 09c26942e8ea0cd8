// Packing and unpacking of one price by its storage type; see price_codes.h.
//
// All conversions from reals to stored counts go through the wrap helpers,
// which define the result for every real (NaN and infinities store 0), so
// that no value read from a damaged file or typed by a user can reach an
// undefined float-to-integer conversion.
#include "vrnlib/prices/price_codes.h"

#include <cmath>

#include "vrnlib/base/byte_fields.h"

namespace vrn {

namespace {

// trunc(x) modulo 2^bits, for bits <= 32; 0 for NaN and infinities.
uint32_t wrap_truncated(double x, int bits) {
  if (!std::isfinite(x)) return 0;
  const double modulus = std::ldexp(1.0, bits);
  double t = std::fmod(std::trunc(x), modulus);
  if (t < 0) t += modulus;
  return static_cast<uint32_t>(t);
}

constexpr double kThirtySecond = 1.0 / 32.0;
constexpr double kHundredth = 0.01;
constexpr double kTenThousandth = 0.0001;

}  // namespace

int16_t price_field_width(char type) {
  switch (type) {
    case kFractionType:
    case kDecimalType:
      return 3;
    case kFourDigitType:
    case kIntegerType:
      return 4;
    default:
      return 2;
  }
}

void pack_price(uint8_t* buffer, int offset, double v, char type) {
  if (type == kIntegerType) {
    put_long_le(buffer, offset, static_cast<int32_t>(wrap_truncated(v, 32)));
    return;
  }
  put_word_le(buffer, offset, static_cast<int32_t>(wrap_truncated(v, 16)));
  if (type != kFractionType && type != kDecimalType && type != kFourDigitType) return;

  // The fraction goes through single precision before it is scaled, as the
  // files have always been written; 12.99 stores 99 hundredths, 0.999 100.
  const double whole = std::isfinite(v) ? std::trunc(v) : 0.0;
  const double fraction = std::isfinite(v) ? static_cast<double>(static_cast<float>(v - whole)) : 0.0;
  switch (type) {
    case kFractionType:
      buffer[offset + 2] = static_cast<uint8_t>(wrap_truncated(fraction * 32.0, 8));
      break;
    case kDecimalType:
      buffer[offset + 2] = static_cast<uint8_t>(wrap_truncated((fraction + 0.005) * 100.0, 8));
      break;
    default:  // '4'
      put_word_le(buffer, offset + 2,
                  static_cast<int32_t>(wrap_truncated((fraction + 0.00005) * 10000.0, 16)));
      break;
  }
}

double unpack_price(const uint8_t* buffer, int offset, char type) {
  if (type == kIntegerType) return static_cast<double>(static_cast<uint32_t>(get_long(buffer, offset)));
  const double whole = get_uword(buffer, offset);
  switch (type) {
    case kFractionType:
      return whole + buffer[offset + 2] * kThirtySecond;
    case kDecimalType:
      return whole + buffer[offset + 2] * kHundredth;
    case kFourDigitType:
      return whole + get_uword(buffer, offset + 2) * kTenThousandth;
    default:
      return whole;
  }
}

}  // namespace vrn
