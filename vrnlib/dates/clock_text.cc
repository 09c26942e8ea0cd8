// The system date and time in the fixed styles that stamp index file
// headers and launch lines.  The styles do not follow the date order.
#include <cstdint>

#include "host/clock.h"
#include "vrnlib/dates/dates.h"

namespace vrn {
namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

// Writes v (0-99) as two digits and returns the position after them.
char* put_two_digits(char* out, unsigned v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

}  // namespace

int16_t clock_date_text(char* buffer, int16_t style) {
  if (style != 3) return -1;
  host::DateTime now = host::clock_now();
  if (now.month < 1 || now.month > 12) return -2;
  if (now.day < 1 || now.day > days_in_month(now.month, now.year)) return -2;
  char* p = put_two_digits(buffer, now.month);
  *p++ = '/';
  p = put_two_digits(p, now.day);
  *p++ = '/';
  p = put_two_digits(p, now.year % 100u);
  *p = '\0';
  return 0;
}

int16_t clock_time_text(char* buffer, int16_t style) {
  if (style != 3 && style != 5 && style != 9) return -1;
  host::DateTime now = host::clock_now();
  if (now.hours > 23) return -2;
  if (now.minutes > 59) return -3;
  if (now.seconds > 59) return -4;
  if (now.hundredths > 99) return -5;
  char* p = put_two_digits(buffer, now.hours);
  if (style == 9) *p++ = ':';
  p = put_two_digits(p, now.minutes);
  if (style == 9) *p++ = ':';
  p = put_two_digits(p, now.seconds);
  if (style == 5) p = put_two_digits(p, now.hundredths);
  *p = '\0';
  return 0;
}

}  // namespace vrn
