// Price file names, weekday numbers and the placement of day records; see
// price_files.h.
#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_files.h"

namespace vrn {

namespace {
// DOS device names: a file of that name would be the device, so the
// ticker gets "XX" before the extension (AUX lives in AUXXX.DTA).
constexpr const char* kDeviceNames[] = {"AUX", "CON", "PRN", "NUL"};
}  // namespace

bool is_file_symbol(const char* symbol) {
  if (symbol == nullptr) return false;
  const size_t length = strnlen(symbol, kSymbolWidth + 1);
  if (length == 0 || length > static_cast<size_t>(kSymbolWidth)) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = symbol[i];
    if (c == '\\' || c == '/' || c == ':') return false;
    if (c == '.' && i + 1 < length && symbol[i + 1] == '.') return false;
  }
  return true;
}

int16_t build_price_file_name(char* path, const char* directory, const char* symbol,
                              const char* extension) {
  if (path == nullptr) return -1;
  path[0] = '\0';
  if (!is_file_symbol(symbol)) return -1;
  const char* suffix = "";
  for (const char* device : kDeviceNames) {
    if (std::strcmp(symbol, device) == 0) suffix = "XX";
  }
  const int written = std::snprintf(path, kPricePathSize, "%s%s%s%s", directory ? directory : "",
                                    symbol, suffix, extension ? extension : "");
  if (written < 0 || written >= kPricePathSize) {
    path[0] = '\0';
    return -1;
  }
  return 0;
}

int16_t price_file_name(char* path, const char* symbol, int16_t group) {
  return group != 0
             ? build_price_file_name(path, settings.group_sector_data_path, symbol, kGroupFileExtension)
             : build_price_file_name(path, settings.ticker_data_path, symbol, kTickerFileExtension);
}

int32_t weekday_number(int32_t day) {
  const int32_t q = day / 7;
  int32_t r = day - 7 * q;
  if (day >= 0) {
    if (r > 4) r = 5;
  } else if (r <= -3) {
    r += 2;
  } else if (r < 0) {
    r = 0;
  }
  return 5 * q + r;
}

bool has_second_count(char security_type) { return security_type == 'F' || security_type == 'O'; }

int16_t price_record_size(char storage_type, char security_type) {
  const int16_t prices = static_cast<int16_t>(4 * price_field_width(storage_type));
  return static_cast<int16_t>(prices + 4 + (has_second_count(security_type) ? 4 : 0));
}

DayNumber day_number_from_digits(const char* text) {
  if (text == nullptr) return 0;
  int i = 0;
  while (text[i] == ' ') ++i;
  const bool negative = text[i] == '-';
  if (negative) ++i;
  uint32_t n = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i)
    n = (n * 10u + static_cast<uint32_t>(text[i] - '0')) & 0xFFFFu;
  if (negative) n = (0x10000u - n) & 0xFFFFu;
  return static_cast<DayNumber>(static_cast<int32_t>(n) - (n >= 0x8000u ? 0x10000 : 0));
}

PriceSlot locate_price_day(DayNumber first_date, DayNumber day, int16_t record_size) {
  PriceSlot slot;
  slot.index = weekday_number(day) - weekday_number(first_date);
  if (slot.index < 0 || record_size <= 0) return slot;
  const int32_t per_block = kPriceBlockSize / record_size;
  slot.block = static_cast<uint16_t>(slot.index / per_block + kFirstRecordBlock);
  slot.offset = static_cast<int16_t>((slot.index % per_block) * record_size);
  return slot;
}

}  // namespace vrn
