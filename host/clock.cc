// Clock services over the back end's time source.
#include "host/clock.h"

#include "host/backend.h"

namespace host {

DateTime clock_now() { return backend().now(); }

uint32_t timer_ticks() {
  DateTime t = clock_now();
  uint64_t hundredths = ((t.hours * 60ull + t.minutes) * 60ull + t.seconds) * 100ull + t.hundredths;
  // 1573040 ticks per 8640000 hundredths of a day.
  return static_cast<uint32_t>(hundredths * kTicksPerDay / 8640000ull);
}

}  // namespace host
