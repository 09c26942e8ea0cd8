// Fuzz target for the date module's text readers and writers: any bytes as
// the date order, as date text and as a real number must stay within their
// buffers and free of undefined behaviour.
//
// Input: 4 bytes of date order (letters and delimiter), 8 bytes of a
// double, then the date text (cut at its first NUL).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char order[5] = {'M', 'D', 'Y', '/', '\0'};
  size_t at = 0;
  for (int i = 0; i < 4 && at < size; ++i) order[i] = static_cast<char>(data[at++]);
  std::memcpy(vrn::settings.date_order, order, sizeof order);

  double x = 0;
  if (size - at >= sizeof x) {
    std::memcpy(&x, data + at, sizeof x);
    at += sizeof x;
  }
  if (std::strlen(vrn::two_decimal_text(x)) > 20) std::abort();

  std::string text(reinterpret_cast<const char*>(data + at), size - at);
  int32_t day = vrn::parse_date(text.c_str());
  const char* shown = vrn::format_date(static_cast<vrn::DayNumber>(day));
  if (std::strlen(shown) > 8) std::abort();
  char picture[9];
  if (std::strlen(vrn::date_picture(picture)) > 8) std::abort();
  (void)vrn::windowed_year(day);

  std::string copy = text;
  vrn::cut_at_non_capital(copy.data());

  std::memset(vrn::settings.date_order, 0, sizeof vrn::settings.date_order);
  return 0;
}
