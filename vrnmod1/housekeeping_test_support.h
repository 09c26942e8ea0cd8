// Test support for the option files, housekeeping and list reports: a
// scratch package with ticker (T/), group (G/), option (O/) and profit
// manager (P/) directories, the colour roles, a ticker list written
// through the keyed engine, key scripts typed one key per wait, and raw
// file bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/price_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/keyed/keyed_access.h"

namespace vrnmod1::testing {

using price_test::Bytes;
using price_test::file_bytes;
using price_test::write_bytes;

inline constexpr uint16_t kTickerOffsets[] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                              56, 64, 67, 75, 80, 83, 91, 92, 127};
inline constexpr uint16_t kAccountOffsets[] = {0, 0, 5, 30, 55, 58, 61, 64, 69, 71, 78, 80, 127};

struct Package : price_test::ScratchPackage {
  Package() {
    std::filesystem::create_directory(dir + "/O");
    std::filesystem::create_directory(dir + "/P");
    std::snprintf(vrn::settings.option_data_path, 32, "%s/O/", dir.c_str());
    std::snprintf(vrn::settings.profit_manager_data_path, 32, "%s/P/", dir.c_str());
    vrn::settings.current_date = price_test::day_of(1993, 6, 15);
    vrn::test_support::set_screen_colour_roles();
    vrn::test_support::set_box_colour_roles();
    vrn::settings.dialog_text_colours = {15, 1};
    std::strcpy(vrn::settings.printer_type, "OTH");
    vrn::fill_shared_field_numbers();
    host::clear_faults();
  }
  ~Package() { host::clear_faults(); }
  std::string option(const std::string& name) const { return dir + "/O/" + name; }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
};

using vrn::test_support::type_keys;

// Field buffers 1 to n of a record, each 40 bytes (wider than any field).
struct Buffers {
  char storage[17][40] = {};
  char* buffers[17] = {};
  Buffers() {
    for (int i = 0; i < 17; ++i) buffers[i] = storage[i];
  }
  void set(int f, const char* text) { std::snprintf(storage[f], sizeof storage[f], "%s", text); }
  void clear() { std::memset(storage, 0, sizeof storage); }
};

inline vrn::RecordMap ticker_map(char* const* buffers) {
  return vrn::RecordMap{buffers, kTickerOffsets, vrn::shared_field_numbers, 16, 128};
}
inline vrn::RecordMap account_map(char* const* buffers) {
  return vrn::RecordMap{buffers, kAccountOffsets, vrn::shared_field_numbers, 10, 128};
}

// Opens a keyed list in slot 0 (base path without extension).
inline void open_list(const std::string& base, const vrn::RecordMap& map) {
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", base.c_str());
  ASSERT_EQ(vrn::keyed_access(0, 0, 'O', key, map), 0);
}
inline void store_record(const vrn::RecordMap& map, const char* key_text) {
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", key_text);
  ASSERT_GT(vrn::keyed_access(0, 0, 'S', key, map), 0);
}
inline void close_list(const vrn::RecordMap& map) {
  char key[vrn::kKeyBufferSize] = {};
  vrn::keyed_access(0, 0, 'C', key, map);
}

// The keys of the list in slot 0, in key order, with field f of each
// record after a "=" when f is set.
inline std::vector<std::string> list_keys(const vrn::RecordMap& map, int f = 0) {
  std::vector<std::string> keys;
  char key[vrn::kKeyBufferSize] = {};
  for (int16_t r = vrn::keyed_access(0, 0, 'F', key, map); r > 0 && keys.size() < 1000;
       r = vrn::keyed_access(0, 0, 'N', key, map)) {
    std::string k = map.field_buffers[1];
    if (f != 0) k += std::string("=") + map.field_buffers[f];
    keys.push_back(k);
  }
  return keys;
}

}  // namespace vrnmod1::testing
