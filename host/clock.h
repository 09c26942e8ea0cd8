// The clock of the virtual PC: date and time of day as DOS gives them, and
// the BIOS timer tick count (about 18.2 ticks a second, 1573040 a day).
// The terminal back end reads the real local clock; the headless back end
// has a clock that tests set, which moves on by a fixed step at each read so
// that waiting loops always end.
#pragma once

#include <cstdint>

namespace host {

struct DateTime {
  uint16_t year = 1993;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 5;  // DOS: 0 Sunday .. 6 Saturday
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
};

// DOS date and time services (21h/2Ah and 21h/2Ch) in one call.
DateTime clock_now();

// BIOS tick counter 0040:006C: ticks since midnight.
uint32_t timer_ticks();

inline constexpr uint32_t kTicksPerDay = 1573040;

}  // namespace host
