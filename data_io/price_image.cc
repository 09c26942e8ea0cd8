// Ticker data files read whole, and exact price texts; see price_image.h.
#include "data_io/price_image.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data_io/package_access.h"
#include "host/dos_files.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::data_io {
namespace {

// The unit of a storage type: a price is a whole number of these.
int64_t units_of(char storage_type) {
  switch (storage_type) {
    case 'F': return 32;
    case 'D': return 100;
    case '4': return 10000;
    default: return 1;
  }
}

}  // namespace

int load_ticker_image(const char* symbol, TickerImage* image) {
  char path[kPricePathSize];
  if (price_file_name(path, symbol, 0) != 0) return -1;
  image->path = path;
  if (!host::dos_exists(path)) return -1;
  image->bytes.clear();
  if (!read_whole_file(path, &image->bytes) || image->bytes.size() < static_cast<size_t>(kPriceBlockSize)) return 1;
  const uint8_t* h = image->bytes.data();
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f) {
    const HeaderField field = kTickerHeaderFields[f];
    const char* text = reinterpret_cast<const char*>(h + field.offset);
    image->fields[f] = std::string(text, strnlen(text, static_cast<size_t>(field.width)));
  }
  image->security_type = static_cast<char>(h[kTickerHeaderFields[kFieldSecurityType].offset]);
  image->storage_type = static_cast<char>(h[kTickerHeaderFields[kFieldStorageType].offset]);
  image->first_date = get_word_biased(h, kTickerFirstDateOffset);
  image->last_date = get_word_biased(h, kTickerLastDateOffset);
  image->last_final_date = get_word_biased(h, kTickerLastFinalDateOffset);
  image->record_size = price_record_size(image->storage_type, image->security_type);
  return 0;
}

bool stored_day(const TickerImage& image, int32_t day, StoredDay* out) {
  *out = StoredDay{};
  if (day < image.first_date || day > INT16_MAX) return false;
  const PriceSlot slot = locate_price_day(image.first_date, static_cast<DayNumber>(day), image.record_size);
  if (slot.block == 0) return false;
  const size_t at = (static_cast<size_t>(slot.block) - 1) * kPriceBlockSize + static_cast<size_t>(slot.offset);
  if (at + static_cast<size_t>(image.record_size) > image.bytes.size()) return false;
  const uint8_t* r = image.bytes.data() + at;
  for (int i = 0; i < image.record_size; ++i) out->stored = out->stored || r[i] != 0;
  const char t = image.storage_type;
  const int w = price_field_width(t);
  out->open = unpack_price(r, 0, t);
  out->high = unpack_price(r, w, t);
  out->low = unpack_price(r, 2 * w, t);
  out->close = unpack_price(r, 3 * w, t);
  out->volume = static_cast<uint32_t>(get_long(r, 4 * w));
  if (has_second_count(image.security_type)) out->second_count = static_cast<uint32_t>(get_long(r, 4 * w + 4));
  return true;
}

std::string price_text(double value, char storage_type) {
  const int64_t units = units_of(storage_type);
  if (!std::isfinite(value) || value < 0) value = 0;
  int64_t whole = static_cast<int64_t>(std::floor(value));
  int64_t part = std::llround((value - static_cast<double>(whole)) * static_cast<double>(units));
  if (part >= units) {
    ++whole;
    part -= units;
  }
  char text[48];
  switch (storage_type) {
    case 'F': {
      if (part == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
        break;
      }
      // n/32 = n x 3125 / 100000: five decimals at most, trailing zeros cut.
      char decimals[8];
      std::snprintf(decimals, sizeof decimals, "%05lld", static_cast<long long>(part * 3125));
      size_t n = std::strlen(decimals);
      while (n > 1 && decimals[n - 1] == '0') decimals[--n] = '\0';
      std::snprintf(text, sizeof text, "%lld.%s", static_cast<long long>(whole), decimals);
      break;
    }
    case 'D': std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(whole), static_cast<long long>(part)); break;
    case '4': std::snprintf(text, sizeof text, "%lld.%04lld", static_cast<long long>(whole), static_cast<long long>(part)); break;
    default: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole)); break;
  }
  return text;
}

bool parse_price(const std::string& text, char storage_type, double* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  if (i < end && text[i] == '+') ++i;
  int64_t whole = 0;
  int whole_digits = 0;
  while (i < end && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + (text[i++] - '0');
    if (++whole_digits > 10) return false;
  }
  int64_t numerator = 0, denominator = 1;
  int decimals = 0;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      if (decimals < 12) {
        numerator = numerator * 10 + (text[i] - '0');
        denominator *= 10;
      } else if (text[i] != '0') {
        return false;
      }
      ++decimals;
      ++i;
    }
  }
  if (i != end || (whole_digits == 0 && decimals == 0)) return false;
  const int64_t units = units_of(storage_type);
  // The fraction must be a whole number of units.
  if ((numerator * units) % denominator != 0) return false;
  const int64_t part = numerator * units / denominator;
  const double maximum = storage_type == 'I' ? kMaximumIntegerPrice : kMaximumWholePart;
  if (static_cast<double>(whole) > maximum) return false;
  *value = static_cast<double>(whole) + static_cast<double>(part) / static_cast<double>(units);
  return true;
}

std::string list_date_text(const std::string& field) {
  if (field.empty()) return field;
  size_t i = field[0] == '-' ? 1 : 0;
  if (i >= field.size() || field.find_first_not_of("0123456789", i) != std::string::npos || field.size() > 6) return field;
  return iso_date_text(day_number_from_digits(field.c_str()));
}

}  // namespace vrn::data_io
