// The package directory initializer.
#include "shell/package_init.h"

#include <cstring>
#include <string>

#include "host/dos_files.h"
#include "host/shell_services.h"
#include "shell/demo_market.h"
#include "shell/demo_prices.h"
#include "shell/parameter_file.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/frame/settings.h"
#include "vrnlib/keyed/keyed_access.h"

namespace vrn::shell {

namespace {

constexpr const char* kPrograms[] = {"VRNMOD1", "VRNMOD2", "VRNMOD9D"};
constexpr const char* kMessageFiles[] = {"VRNMOD1.MSG", "VRNMOD2.MSG", "VRNMOD9D.MSG",
                                         "VRNLIB.MSG"};

// The master ticker list record: field f spans kTickerOffsets[f] to
// kTickerOffsets[f + 1] - 1 of the 128 bytes; entry 0 is not used.
constexpr uint16_t kTickerOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                         56, 64, 67, 75, 80, 83, 91, 92, 127};
constexpr uint16_t kTickerFieldCount = 16;
constexpr uint16_t kTickerRecordLength = 128;

// Copies a file byte for byte; true on success.
bool copy_file(const std::string& from, const std::string& to) {
  const int16_t in = host::dos_open(from, host::OpenMode::read);
  if (in < 0) return false;
  const int16_t out = host::dos_create(to);
  if (out < 0) {
    host::dos_close(in);
    return false;
  }
  bool ok = true;
  uint8_t buffer[4096];
  for (;;) {
    const int32_t n = host::dos_read(in, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (host::dos_write(out, buffer, static_cast<uint32_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  host::dos_close(in);
  return host::dos_close(out) == 0 && ok;
}

// The message files are built into the build tree's msg folder, or
// beside the programs.
std::string find_message_file(const std::string& program_directory, const char* name) {
  for (const std::string& folder :
       {program_directory + "/", program_directory + "/../msg/"}) {
    const std::string path = folder + name;
    if (!host::absolute_path(path).empty()) return host::absolute_path(path);
  }
  return std::string();
}

bool store_index_tickers(std::string* message) {
  std::string base = std::string(settings.ticker_data_path) + "TICLIST";
  char key[kKeyBufferSize] = {};
  std::strncpy(key, base.c_str(), kMaxKeyLength);
  char fields[kTickerFieldCount + 1][40] = {};
  char* buffers[kTickerFieldCount + 1];
  for (int f = 0; f <= kTickerFieldCount; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, kTickerOffsets, shared_field_numbers, kTickerFieldCount,
                      kTickerRecordLength};
  if (keyed_access(0, 0, 'O', key, map) != 0) {
    *message = "cannot create the master ticker list " + base;
    return false;
  }
  const std::string first_date = std::to_string(latest_trading_day());
  bool ok = true;
  for (const IndexTicker& ticker : kIndexTickers) {
    std::memset(fields, 0, sizeof fields);
    std::strcpy(fields[1], ticker.symbol);
    std::strcpy(fields[2], ticker.name);
    std::strcpy(fields[3], "I");
    std::strcpy(fields[4], "D");
    std::strcpy(fields[5], "D");
    std::strcpy(fields[6], "NY");
    std::strcpy(fields[8], "N");
    std::strcpy(fields[9], "A");
    std::strcpy(fields[10], first_date.c_str());
    std::memset(key, 0, sizeof key);
    std::strcpy(key, ticker.symbol);
    if (keyed_access(0, 0, 'S', key, map) <= 0) ok = false;
  }
  if (keyed_access(0, 0, 'C', key, map) != 0) ok = false;
  if (!ok) *message = "cannot store the index tickers in " + base;
  return ok;
}

// The commission list "COMMIS" of a demo package: two schedules (the key
// is the code and a two-digit line number, line 00 first), so that
// accounts can be entered at once.  The profit manager keeps the real
// schedules; the modules read only the keys.
constexpr uint16_t kCommissionOffsets[14] = {0, 0, 8, 9, 49, 50, 51, 53, 57, 59, 63, 64, 70, 127};
constexpr uint16_t kCommissionFieldCount = 11;
constexpr const char* kDemoScheduleKeys[] = {"DISC00", "DISC01", "FULL00"};

bool store_demo_commission_schedules(std::string* message) {
  std::string base = std::string(settings.profit_manager_data_path) + "COMMIS";
  char key[kKeyBufferSize] = {};
  std::strncpy(key, base.c_str(), kMaxKeyLength);
  char fields[kCommissionFieldCount + 1][64] = {};
  char* buffers[kCommissionFieldCount + 1];
  for (int f = 0; f <= kCommissionFieldCount; ++f) buffers[f] = fields[f];
  fill_shared_field_numbers();
  const RecordMap map{buffers, kCommissionOffsets, shared_field_numbers, kCommissionFieldCount,
                      kTickerRecordLength};
  if (keyed_access(0, 0, 'O', key, map) != 0) {
    *message = "cannot create the commission list " + base;
    return false;
  }
  bool ok = true;
  for (const char* schedule : kDemoScheduleKeys) {
    std::memset(fields, 0, sizeof fields);
    std::strcpy(fields[1], schedule);
    std::memset(key, 0, sizeof key);
    std::strcpy(key, schedule);
    if (keyed_access(0, 0, 'S', key, map) <= 0) ok = false;
  }
  if (keyed_access(0, 0, 'C', key, map) != 0) ok = false;
  if (!ok) *message = "cannot store the demo commission schedules in " + base;
  return ok;
}

int fail(std::string* message, const std::string& text) {
  *message = text;
  return 1;
}

}  // namespace

bool parse_init_arguments(const std::vector<std::string>& arguments, InitOptions* options,
                          std::string* message) {
  for (const std::string& a : arguments) {
    if (a == "--demo") {
      options->demo = true;
    } else if (a == "--force") {
      options->force = true;
    } else if (!a.empty() && a[0] == '-') {
      *message = "unknown option " + a;
      return false;
    } else if (options->directory.empty()) {
      options->directory = a;
    } else {
      *message = "give one package directory";
      return false;
    }
  }
  if (options->directory.empty()) {
    *message = "usage: vrn init DIR [--demo] [--force]";
    return false;
  }
  return true;
}

int initialize_package(const InitOptions& options, std::string* message) {
  const std::string& dir = options.directory;
  if (host::dos_exists(dir + "/" + kParameterFileName) && !options.force)
    return fail(message, dir + " already holds a package (QORPARMS.IDX); add --force to make it again");
  if (!host::dos_is_directory(dir) && host::dos_mkdir(dir) != 0)
    return fail(message, "cannot create the directory " + dir);

  // Link targets are resolved before leaving the directory they are relative to.
  std::string targets[4];
  const char* shell_path = "vrn";
  targets[0] = host::absolute_path(options.program_directory + "/" + shell_path);
  for (int i = 0; i < 3; ++i)
    targets[i + 1] = host::absolute_path(options.program_directory + "/" + kPrograms[i]);
  std::string message_sources[4];
  for (int i = 0; i < 4; ++i)
    message_sources[i] = find_message_file(options.program_directory, kMessageFiles[i]);

  const std::string previous = host::absolute_path(".");
  if (host::change_directory(dir) != 0) return fail(message, "cannot enter " + dir);
  int result = 0;
  do {
    settings = Settings{};
    std::strcpy(settings.date_order, "MDY/");
    host::dos_delete(kParameterFileName);  // made again whole under --force
    uint8_t record[kParameterRecordSize];
    fill_default_parameter_record(record, latest_trading_day());
    if (write_parameter_record(record) != 0) {
      result = fail(message, "cannot write QORPARMS.IDX");
      break;
    }
    for (const char* path : kDefaultDataPaths) {
      std::string sub(path);
      sub.pop_back();  // the "\" the record keeps
      if (!host::dos_is_directory(sub) && host::dos_mkdir(sub) != 0) {
        result = fail(message, "cannot create the directory " + sub);
        break;
      }
    }
    if (result != 0) break;
    load_settings();
    if (!store_index_tickers(message)) {
      result = 1;
      break;
    }
    if (!create_package_price_files(options.demo, message)) {
      result = 1;
      break;
    }
    if (!create_package_market_file(options.demo, message)) {
      result = 1;
      break;
    }
    if (options.demo && !store_demo_commission_schedules(message)) {
      result = 1;
      break;
    }
    const char* link_names[4] = {"VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D"};
    for (int i = 0; i < 4; ++i) {
      if (targets[i].empty() || host::make_link(targets[i], link_names[i]) != 0) {
        result = fail(message, std::string("cannot link ") + link_names[i] + " to the built program");
        break;
      }
    }
    if (result != 0) break;
    // Message files are optional: without them F1 simply shows nothing.
    for (int i = 0; i < 4; ++i)
      if (!message_sources[i].empty()) copy_file(message_sources[i], kMessageFiles[i]);
  } while (false);
  host::change_directory(previous);
  return result;
}

}  // namespace vrn::shell
