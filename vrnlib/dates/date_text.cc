// Conversions between day numbers and date text in the user's date order,
// today's date as text and the picture of an empty date field.
//
// The arithmetic is the Julian Day Number formula in 32-bit signed
// integers with truncating division.  Typed or damaged text may hold
// digit runs of any length, so every step wraps modulo 2^32 explicitly
// (products are formed in 64 bits and narrowed) instead of overflowing.
#include <cstdint>
#include <cstring>

#include "host/clock.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"

namespace vrn {
namespace {

// Julian Day Number of 1979-12-31, day 0.
constexpr int32_t kJulianDayOfDayZero = 2444239;

// Narrows to 32 bits with two's-complement wrap-around.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The order letters and the delimiter of a date order text.  The order is
// a C text: a NUL among the letters ends it there, and the delimiter
// exists only when all three letters do.
struct DateOrder {
  char letters[3] = {};
  int count = 0;
  char delimiter = 0;
};

DateOrder read_date_order(const char* order) {
  DateOrder result;
  int i = 0;
  while (i < 3 && order[i] != '\0') {
    result.letters[i] = order[i];
    ++i;
  }
  result.count = i;
  if (i == 3) result.delimiter = order[3];
  return result;
}

DateOrder current_date_order() { return read_date_order(settings.date_order); }

int32_t parse_date_in_order(const char* text, const DateOrder& order) {
  int32_t numbers[3] = {0, 0, 0};
  if (text != nullptr) {
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
      if (*p == '\0') break;
      int32_t n = 0;
      while (*p >= '0' && *p <= '9') {
        n = wrap32(static_cast<int64_t>(n) * 10 + (*p - '0'));
        ++p;
      }
      numbers[k] = n;
      if (*p != '\0') ++p;  // the separator, whatever it is
    }
  }
  int32_t day = 0, month = 0, year = 0;
  for (int k = 0; k < order.count; ++k) {
    switch (order.letters[k]) {
      case 'D': day = numbers[k]; break;
      case 'M': month = numbers[k]; break;
      case 'Y': year = numbers[k]; break;
      default: break;
    }
  }
  return compute_day_number(day, month, windowed_year(year));
}

struct CalendarDate {
  int32_t day;
  int32_t month;
  int32_t year;
};

// The inverse of the Julian Day Number formula (truncating division).
// Exact for every day from 1890 to beyond 2069.
CalendarDate calendar_date_of(int32_t n) {
  int64_t l = static_cast<int64_t>(n) + kJulianDayOfDayZero + 68569;
  int64_t big_n = 4 * l / 146097;
  l = l - (146097 * big_n + 3) / 4;
  int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  int64_t j = 80 * l / 2447;
  int64_t day = l - 2447 * j / 80;
  int64_t k = j / 11;
  int64_t month = j + 2 - 12 * k;
  int64_t year = 100 * (big_n - 49) + i + k;
  return {static_cast<int32_t>(day), static_cast<int32_t>(month), static_cast<int32_t>(year)};
}

// Appends a field as two digits (more when it is 100 or more), bounded by
// `end`; returns the new end of the text.
char* append_field(char* out, char* end, int32_t value) {
  char digits[12];
  int count = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && count < 11);
  if (value < 0 && out < end) *out++ = '-';
  if (value >= 0 && value < 10 && out < end) *out++ = '0';
  while (count > 0 && out < end) *out++ = digits[--count];
  return out;
}

// Writes the date text of day n in the given order into `out` (room for
// `size` bytes including the terminator).
void write_date_text(char* out, int size, int32_t n, const DateOrder& order) {
  CalendarDate date = calendar_date_of(n);
  int32_t year_shown = date.year - 100 * (date.year / 100);
  char* p = out;
  char* end = out + size - 1;
  for (int k = 0; k < order.count; ++k) {
    switch (order.letters[k]) {
      case 'D': p = append_field(p, end, date.day); break;
      case 'M': p = append_field(p, end, date.month); break;
      case 'Y': p = append_field(p, end, year_shown); break;
      default: break;
    }
    if (k < 2 && order.delimiter != '\0' && p < end) *p++ = order.delimiter;
  }
  *p = '\0';
}

// Two decimal digits of v (0-99) at out[0], out[1].
void put_two_digits(char* out, unsigned v) {
  out[0] = static_cast<char>('0' + v / 10 % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

int16_t weekday_of_day(int32_t day) {
  int32_t r = day % 7;
  if (r < 0) r += 7;
  return static_cast<int16_t>(r);
}

int32_t windowed_year(int32_t year) {
  if (year >= 0 && year <= 69) return year + 2000;
  if (year < 1900) return wrap32(static_cast<int64_t>(year) + 1900);
  return year;
}

int32_t compute_day_number(int32_t day, int32_t month, int32_t year) {
  int32_t a = wrap32(static_cast<int64_t>(month) - 14) / 12;
  int32_t t1 = wrap32(1461LL * wrap32(static_cast<int64_t>(year) + 4800 + a)) / 4;
  int32_t t2 = wrap32(367LL * wrap32(static_cast<int64_t>(month) - 2 - 12LL * a)) / 12;
  int32_t t3 = wrap32(3LL * (wrap32(static_cast<int64_t>(year) + 4900 + a) / 100)) / 4;
  int32_t julian = wrap32(static_cast<int64_t>(day) - 32075 + t1 + t2 - t3);
  return wrap32(static_cast<int64_t>(julian) - kJulianDayOfDayZero);
}

int32_t parse_date(const char* text) { return parse_date_in_order(text, current_date_order()); }

const char* format_date(DayNumber n) {
  static char text[16];
  write_date_text(text, sizeof text, n, current_date_order());
  return text;
}

char* today_date_text(char* buffer) {
  host::DateTime now = host::clock_now();
  // MM/DD/YY with the year minus 1900 (minus 2000 from 2000 on): the year
  // modulo 100.  Every field is kept to two digits so that a clock out of
  // range cannot overrun the 9 bytes.
  put_two_digits(buffer, now.month % 100u);
  buffer[2] = '/';
  put_two_digits(buffer + 3, now.day % 100u);
  buffer[5] = '/';
  put_two_digits(buffer + 6, now.year % 100u);
  buffer[8] = '\0';
  if (std::strcmp(settings.date_order, "MDY/") == 0) return buffer;
  // Read back month-day-year, whatever the settings say, and show the day
  // in the user's order.  The window keeps the two-digit year unchanged;
  // the day is formatted from all 32 bits so the last months of 2069 keep
  // their text too.
  DateOrder month_day_year = read_date_order("MDY");
  int32_t day = parse_date_in_order(buffer, month_day_year);
  write_date_text(buffer, 9, day, current_date_order());
  return buffer;
}

char* date_picture(char* buffer) {
  DateOrder order = current_date_order();
  char* p = buffer;
  for (int k = 0; k < order.count; ++k) {
    const char* part = order.letters[k] == 'M' ? "MM" : order.letters[k] == 'D' ? "DD" : order.letters[k] == 'Y' ? "YY" : "";
    while (*part != '\0') *p++ = *part++;
    if (k < 2 && order.delimiter != '\0') *p++ = order.delimiter;
  }
  *p = '\0';
  return buffer;
}

}  // namespace vrn
