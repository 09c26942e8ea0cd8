// Fuzz target for price text and price files: any typed text read by
// parse_price and shown again by price_text, and any bytes opened, read,
// written and closed as a ticker data file, must stay within their
// buffers, free of undefined behaviour and bounded in time.
//
// Input: one byte n (0-63), then n bytes of price text, then the bytes of
// the ticker data file "FUZ.DTA" (the data days probed are taken from the
// file's own bytes).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/prices/price_text.h"

namespace {

const std::string& scratch_directory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vrnfuzzXXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return dir;
}

void check_text(const char* text) {
  if (std::strlen(text) >= vrn::kPriceTextSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::start_headless();
  size_t at = 0;
  const size_t text_length = size > 0 ? (data[at++] & 63u) : 0;
  std::string text(reinterpret_cast<const char*>(data + at), text_length <= size - at ? text_length : size - at);
  at += text.size();
  text = text.c_str();  // cut at a NUL

  int16_t error = 0;
  const double price = vrn::parse_price(text.c_str(), &error);
  if (error != 0 && error != 1 && error != 2 && error != 4) std::abort();
  char shown[vrn::kPriceTextSize];
  for (char type : {'F', 'I', 'D', '4', 'X'}) check_text(vrn::price_text(price, type, shown));

  const std::string& dir = scratch_directory();
  std::snprintf(vrn::settings.ticker_data_path, sizeof vrn::settings.ticker_data_path, "%s/",
                dir.c_str());
  const std::string path = dir + "/FUZ.DTA";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(size - at));
  }
  vrn::PriceFile file;
  int16_t handle = -1;
  if (vrn::open_price_file("FUZ", 1, &file, &handle) == 0) {
    vrn::PriceRecord record;
    for (size_t i = 0; i < 6; ++i) {
      // Days near the first date, and a few anywhere.
      int32_t day = file.first_date + static_cast<int32_t>(i * 37);
      if (i >= 4 && at + 2 * i + 1 < size) day = static_cast<int16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
      vrn::read_price_day(1, handle, file.security_type[0], file.storage_type[0], file.first_date,
                          static_cast<vrn::DayNumber>(day), &record);
      check_text(vrn::price_text(record.close, file.display_type[0], shown));
      vrn::write_price_day(&file, 1, handle, static_cast<vrn::DayNumber>(day), record);
    }
    vrn::close_price_file(&file, handle, file.last_date, 1);
  }
  host::dos_close_all();
  std::remove(path.c_str());
  return 0;
}
