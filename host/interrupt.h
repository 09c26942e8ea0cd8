// The software-interrupt call of the virtual PC: a register block goes in,
// the service of that interrupt number runs over the virtual PC, and the
// registers and carry flag come back.  Services that do not exist here set
// the carry flag with AX = 1 (invalid function).
#pragma once

#include <cstdint>

namespace host {

struct CpuRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
};

inline uint8_t high_byte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint8_t low_byte(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
inline uint16_t make_word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

// Runs interrupt `number` (10h, 11h, 16h, 17h, 1Ah, 21h date/time/version).
void software_interrupt(uint8_t number, CpuRegisters& regs);

}  // namespace host
