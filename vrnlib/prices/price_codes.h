// Price storage types and the packed form of one price.
//
// Every ticker has a storage type, which decides how its prices are packed
// into its ticker data file, and a display type from the same codes, which
// decides how its prices are shown:
//
//   code  name in messages            kept as
//   'F'   (F)raction                  whole units and thirty-seconds
//   'I'   (I)nteger                   whole units only
//   'D'   (D)ecimal, 2 Digit Decimal  whole units and hundredths
//   '4'   (4)Digit Decimal            whole units and ten-thousandths
//
// One packed price (little-endian):
//
//   type  bytes  fields                                        value
//   'F'   3      u16 whole, u8 thirty-seconds (0-31)           whole + n/32
//   'D'   3      u16 whole, u8 hundredths                      whole + n*0.01
//   '4'   4      u16 whole, u16 ten-thousandths (0-9999)       whole + n*0.0001
//   'I'   4      u32 whole value                               value
//   other 2      u16 whole part only
//
// Packing truncates the whole part toward zero and keeps it modulo 65536
// (modulo 2^32 for 'I'); the fraction is rounded to single precision before
// it is scaled.  A 'D' fraction of 0.995 or more stores 100 hundredths,
// which unpacks to the next whole unit.  Packing is defined for every real,
// NaN and infinities included (they store 0 or the wrapped value), so a
// damaged value never causes undefined behaviour.
#pragma once

#include <cstdint>

namespace vrn {

using StorageType = char;

inline constexpr StorageType kFractionType = 'F';
inline constexpr StorageType kIntegerType = 'I';
inline constexpr StorageType kDecimalType = 'D';
inline constexpr StorageType kFourDigitType = '4';

// Largest whole part of an 'F', 'D' or '4' price, and largest 'I' price.
inline constexpr double kMaximumWholePart = 65535.0;
inline constexpr double kMaximumIntegerPrice = 4294967295.0;

// Bytes one packed price of the type takes: 3, 4 or (other codes) 2.
int16_t price_field_width(char type);

// Packs v as the type at buffer[offset]; writes price_field_width(type) bytes.
void pack_price(uint8_t* buffer, int offset, double v, char type);
// The price packed as the type at buffer[offset].
double unpack_price(const uint8_t* buffer, int offset, char type);

}  // namespace vrn
