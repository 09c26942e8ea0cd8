// Byte-field access over caller buffers; see byte_fields.h.
#include "vrnlib/base/byte_fields.h"

#include <cmath>

namespace vrn {

uint16_t get_uword(const uint8_t* buffer, int offset) {
  return static_cast<uint16_t>(buffer[offset] | (buffer[offset + 1] << 8));
}

int16_t get_word(const uint8_t* buffer, int offset) {
  return static_cast<int16_t>(get_uword(buffer, offset));
}

int16_t get_word_biased(const uint8_t* buffer, int offset) {
  int32_t word = get_word(buffer, offset);
  if (buffer[offset + 1] >= 0x80) word -= 256;
  return static_cast<int16_t>(word);  // modulo 2^16, as the 16-bit original
}

void put_word(uint8_t* buffer, int offset, int32_t v) {
  // C++ division truncates toward zero, exactly the rule of the format.
  buffer[offset] = static_cast<uint8_t>(v % 256);
  buffer[offset + 1] = static_cast<uint8_t>(v / 256);
}

void put_word_le(uint8_t* buffer, int offset, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  buffer[offset] = static_cast<uint8_t>(u);
  buffer[offset + 1] = static_cast<uint8_t>(u >> 8);
}

int32_t get_long(const uint8_t* buffer, int offset) {
  uint32_t u = static_cast<uint32_t>(buffer[offset]) | static_cast<uint32_t>(buffer[offset + 1]) << 8 |
               static_cast<uint32_t>(buffer[offset + 2]) << 16 |
               static_cast<uint32_t>(buffer[offset + 3]) << 24;
  return static_cast<int32_t>(u);
}

void put_long_le(uint8_t* buffer, int offset, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) buffer[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

float get_hundredths3(const uint8_t* buffer, int offset) {
  uint32_t n = static_cast<uint32_t>(buffer[offset]) | static_cast<uint32_t>(buffer[offset + 1]) << 8 |
               static_cast<uint32_t>(buffer[offset + 2]) << 16;
  return static_cast<float>(static_cast<double>(n) * 0.01);
}

namespace {

// Truncates toward zero and reduces modulo 2^32 without leaving the
// defined range of the conversion.
uint32_t truncate_to_32_bits(double value) {
  if (std::isnan(value)) return 0;
  if (std::isinf(value)) return value > 0 ? 0x7FFFFFFFu : 0x80000000u;
  double t = std::trunc(value);
  if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<uint32_t>(static_cast<int32_t>(t));
  double m = std::fmod(t, 4294967296.0);  // exact, sign of t
  if (m < 0) m += 4294967296.0;
  return static_cast<uint32_t>(m);
}

}  // namespace

void put_hundredths3(uint8_t* buffer, int offset, double x) {
  uint32_t n = truncate_to_32_bits((x + 0.005) * 100.0);
  buffer[offset] = static_cast<uint8_t>(n);
  buffer[offset + 1] = static_cast<uint8_t>(n >> 8);
  buffer[offset + 2] = static_cast<uint8_t>(n >> 16);
}

void put_text(uint8_t* buffer, int offset, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) buffer[offset + i] = static_cast<uint8_t>(text[i]);
}

void put_text_padded(uint8_t* buffer, int offset, const char* text, int width) {
  int i = 0;
  for (; i < width && text[i] != '\0'; ++i) buffer[offset + i] = static_cast<uint8_t>(text[i]);
  for (; i < width; ++i) buffer[offset + i] = 0;
}

void get_text(const uint8_t* buffer, int offset, char* text, int maximum) {
  int i = 0;
  for (; i < maximum && buffer[offset + i] != 0; ++i) text[i] = static_cast<char>(buffer[offset + i]);
  text[i] = '\0';
}

}  // namespace vrn
