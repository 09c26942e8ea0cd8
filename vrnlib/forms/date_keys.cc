// Keystroke checking and correcting of date fields, and the date picture.
#include "vrnlib/forms/date_keys.h"

#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/forms/type_rules.h"

namespace vrn {

namespace {

bool is_digit(int c) { return is_digit_char(c); }

// A date text split at its fixed places: part k is characters 3k and 3k+1.
// Anything but a digit reads as a blank.
struct DateParts {
  char part[3][2];
};

// Places past the end of the text read as blanks too, so a date still being typed splits like a
// whole one: "02/3" gives "02", "3 " and two blanks.
DateParts split_date_text(const char* text) {
  DateParts p;
  int32_t n = static_cast<int32_t>(std::strlen(text));
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 2; ++i) {
      int32_t at = 3 * k + i;
      char c = at < n ? text[at] : ' ';
      p.part[k][i] = is_digit(c) ? c : ' ';
    }
  }
  return p;
}

// The number of a part; a blank part reads as 0, a blank digit is skipped.
int32_t part_value(const char* part) {
  int32_t v = 0;
  for (int i = 0; i < 2; ++i) {
    // Skipping a blank adds no zero, so "1 " and " 1" both give 1, not 10.
    if (is_digit(part[i])) v = v * 10 + (part[i] - '0');
  }
  return v;
}

bool is_leap_year(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_short_month(int32_t month) { return month == 4 || month == 6 || month == 9 || month == 11; }

// The month is not checked: whatever is not February or a short month gets 31 days, so
// date_text_fault rules out a bad month before it asks.
int32_t days_in_month(int32_t month, int32_t year) {
  if (month == 2) return is_leap_year(year) ? 29 : 28;
  return is_short_month(month) ? 30 : 31;
}

}  // namespace

DateOrder current_date_order() {
  const char* o = settings.date_order;
  bool m = false, d = false, y = false;
  for (int i = 0; i < 3; ++i) {
    m = m || o[i] == 'M';
    d = d || o[i] == 'D';
    y = y || o[i] == 'Y';
  }
  // Three places that show all three letters hold each of them once, so a repeat such as "MMD"
  // fails here as well.
  if (!(m && d && y) || !is_punctuation_char(static_cast<unsigned char>(o[3]))) {
    return DateOrder{{'M', 'D', 'Y'}, '/'};
  }
  return DateOrder{{o[0], o[1], o[2]}, o[3]};
}

char* build_date_picture(char* out) {
  DateOrder order = current_date_order();
  int at = 0;
  for (int k = 0; k < 3; ++k) {
    out[at++] = order.letters[k];
    out[at++] = order.letters[k];
    if (k < 2) out[at++] = order.delimiter;
  }
  out[at] = '\0';
  return out;
}

int16_t date_text_fault(const char* text) {
  const DateParts parts = split_date_text(text);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 2; ++i) {
      // Missing digits are looked for before any value is judged, since part_value would read "2 "
      // as a complete 2. In "12/15/2" the blank is digit 1 of part 2, so the answer is 7.
      if (parts.part[k][i] == ' ') return static_cast<int16_t>(3 * k + i);
    }
  }
  const DateOrder order = current_date_order();
  int32_t month = 0, day = 0, year = 0;
  int16_t month_at = 0, day_at = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t value = part_value(parts.part[k]);
    if (order.letters[k] == 'M') {
      month = value;
      month_at = static_cast<int16_t>(3 * k);
    } else if (order.letters[k] == 'D') {
      day = value;
      day_at = static_cast<int16_t>(3 * k);
    } else {
      year = windowed_year(value);
    }
  }
  if (month < 1 || month > 12) return month_at;
  // In month/day/year order "02/30/26" has day 30 against the 28 days of February 2026, so the
  // answer is 3, the first digit of the day.
  if (day < 1 || day > days_in_month(month, year)) return day_at;
  return -1;
}

int16_t check_date_key(uint16_t key, int16_t position, char* text) {
  if (position == 2 || position == 5 || position > 7 || position < 0) return 0;
  if (!is_digit(key)) return 1;
  const char c = static_cast<char>(key);

  DateOrder order = current_date_order();
  // The parts hold the text as it was before the key. The key itself is not stored here;
  // corrections only touch other digits.
  DateParts parts = split_date_text(text);
  char* month = nullptr;
  char* day = nullptr;
  char* year = nullptr;
  for (int k = 0; k < 3; ++k) {
    if (order.letters[k] == 'M') month = parts.part[k];
    if (order.letters[k] == 'D') day = parts.part[k];
    if (order.letters[k] == 'Y') year = parts.part[k];
  }
  const int32_t month_number = part_value(month);
  const int32_t day_number = part_value(day);
  const bool year_blank = year[0] == ' ' && year[1] == ' ';
  // A year not typed yet counts as a leap year, so that February 29 can be typed first; the year's
  // second digit settles it later.
  const bool leap = year_blank || is_leap_year(windowed_year(part_value(year)));

  bool corrected = false;
  // Brings the day down to what February allows.
  auto fit_day_to_february = [&](bool leap_year) {
    // Only the digit that is too high changes: 31 becomes 21, and 29 becomes 28 when the year is
    // no leap year.
    if (day[0] > '2') {
      day[0] = '2';
      corrected = true;
    }
    if (day[0] == '2' && !leap_year && day[1] > '8') {
      day[1] = '8';
      corrected = true;
    }
  };

  const char kind = order.letters[position / 3];
  const bool first_digit = position % 3 == 0;
  if (kind == 'M') {
    if (first_digit) {
      if (c > '1') return 1;
      if (c == '0') {
        // A 0 typed over the 1 of month 10 would make month 00, so it becomes 01.
        if (month[1] == '0') {
          month[1] = '1';
          corrected = true;
        }
        if (month[1] == '2' && day[0] == '3') fit_day_to_february(leap);
      } else if (month[1] > '2') {
        // A 1 typed over the 0 of month 05 would make month 15, so it becomes 10.
        month[1] = '0';
        corrected = true;
      }
    } else if (month[0] == '0') {
      if (c == '0') return 1;
      if (c == '2') {
        fit_day_to_february(leap);
      } else if ((c == '4' || c == '6' || c == '9') && day_number > 30) {
        day[1] = '0';
        corrected = true;
      }
    } else if (c > '2') {
      return 1;
    }
  } else if (kind == 'D') {
    if (first_digit) {
      if (month_number == 2 ? c > '2' : c > '3') return 1;
      // A 3 typed over the 1 of day 15 would make day 35, so it becomes 31, or 30 in a short
      // month.
      if (c == '3' && is_digit(day[1]) && day[1] != '0') {
        day[1] = is_short_month(month_number) ? '0' : '1';
        corrected = true;
      }
    } else {
      if (c == '0' && day[0] == '0') return 1;
      if (day[0] == '3' && (c > '1' || (c == '1' && is_short_month(month_number)))) return 1;
      if (month_number == 2 && !leap && day[0] == '2' && c > '8') return 1;
    }
  } else if (!first_digit) {
    // The year's second digit: the year 00 is 2000 and may be typed.
    const int32_t first = is_digit(year[0]) ? year[0] - '0' : 0;
    const int32_t new_year = windowed_year(first * 10 + (c - '0'));
    // With the year complete, a February 29 let in earlier is judged again: 97 is 1997 and brings
    // it down to 28, while 00 is 2000 and keeps it.
    if (month_number == 2 && !is_leap_year(new_year) && day_number > 28) {
      day[0] = '2';
      day[1] = '8';
      corrected = true;
    }
  }

  // Write the parts back in the date order and cut at the former length.
  char joined[9];
  int at = 0;
  for (int k = 0; k < 3; ++k) {
    joined[at++] = parts.part[k][0];
    joined[at++] = parts.part[k][1];
    if (k < 2) joined[at++] = order.delimiter;
  }
  joined[at] = '\0';
  size_t former = std::strlen(text);
  if (former > 8) former = 8;
  // The terminator is not copied, as the old one still stands at the former length: a text of 7
  // characters gets 7 back.
  std::memcpy(text, joined, former);
  return corrected ? 2 : 0;
}

}  // namespace vrn
