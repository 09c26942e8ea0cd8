// The package directory initializer.
#include "shell/package_init.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos_files.h"
#include "host/shell_services.h"
#include "shell/commission_schedules.h"
#include "shell/demo_market.h"
#include "shell/demo_prices.h"
#include "shell/parameter_file.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/durability_setting.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::shell {

namespace {

constexpr const char* kPrograms[] = {"VRNMOD1", "VRNMOD2", "VRNMOD9D"};
constexpr const char* kMessageFiles[] = {"VRNMOD1.MSG", "VRNMOD2.MSG", "VRNMOD9D.MSG",
                                         "VRNLIB.MSG", "VRNSHELL.MSG"};
constexpr int kMessageFileCount = 5;

// The master ticker list record: field f spans kTickerOffsets[f] to
// kTickerOffsets[f + 1] - 1 of the 128 bytes; entry 0 is not used.
constexpr uint16_t kTickerOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                         56, 64, 67, 75, 80, 83, 91, 92, 127};
constexpr uint16_t kTickerFieldCount = 16;
constexpr uint16_t kTickerRecordLength = 128;

// Copies a file byte for byte; true on success.
bool copy_file(const std::string& from, const std::string& to) {
  const int16_t in = host::dos_open(from, host::OpenMode::read).handle();
  if (in < 0) return false;
  const int16_t out = host::dos_create(to).handle();
  if (out < 0) {
    host::dos_close(in);
    return false;
  }
  bool ok = true;
  uint8_t buffer[4096];
  for (;;) {
    const int32_t n = host::dos_read(in, buffer, sizeof buffer).count();
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (host::dos_write(out, buffer, static_cast<uint32_t>(n)).count() != n) {
      ok = false;
      break;
    }
  }
  host::dos_close(in);
  return host::dos_close(out).ok() && ok;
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

// The master ticker list of a new package holds the three index tickers.
// A list that is there (either file of its pair) is the user's and is not
// opened at all: opening a keyed pair stamps its header.  Where an index
// ticker's data file is there already, its record repeats that file's
// header, so that the list agrees with the data it describes.
bool store_index_tickers(InitReport* report, std::string* message) {
  std::string base = std::string(settings.ticker_data_path) + "TICLIST";
  const bool have_data = host::dos_exists(base + ".DAT");
  const bool have_index = host::dos_exists(base + ".IDX");
  if (have_data || have_index) {
    if (have_data) note_package_file(report, true, base + ".DAT");
    if (have_index) note_package_file(report, true, base + ".IDX");
    return true;
  }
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
  note_package_file(report, false, base + ".DAT");
  note_package_file(report, false, base + ".IDX");
  const std::string first_date = std::to_string(latest_trading_day());
  bool ok = true;
  for (const IndexTicker& ticker : kIndexTickers) {
    std::memset(fields, 0, sizeof fields);
    std::strcpy(fields[1], ticker.symbol);
    TickerHeader header;
    if (read_ticker_header(ticker.symbol, &header)) {
      for (int f = 2; f <= kTickerHeaderFieldCount; ++f)
        std::snprintf(fields[f], sizeof fields[f], "%s", header.fields[f]);
    } else {
      std::strcpy(fields[2], ticker.name);
      std::strcpy(fields[3], "I");
      std::strcpy(fields[4], "D");
      std::strcpy(fields[5], "D");
      std::strcpy(fields[6], "NY");
      std::strcpy(fields[8], "N");
      std::strcpy(fields[9], "A");
      std::strcpy(fields[10], first_date.c_str());
    }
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

bool store_demo_commission_schedules(InitReport* report, std::string* message) {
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
  note_package_file(report, false, base + ".DAT");
  note_package_file(report, false, base + ".IDX");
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

// The commission list of a package made without demo data: one default
// schedule, so that accounts can be stored at once (more are made in the
// shell's Commission Schedules).  A list that is there is kept as it is,
// unless it is a sound pair that holds no schedule line at all (as the
// account list leaves it when it finds none): then the default goes in.
bool store_default_commission_schedule(InitReport* report, std::string* message) {
  const std::string base = std::string(settings.profit_manager_data_path) + "COMMIS";
  const bool have_data = host::dos_exists(base + ".DAT");
  const bool have_index = host::dos_exists(base + ".IDX");
  if (have_data || have_index) {
    KeyedCheck check;
    const bool empty = have_data && have_index &&
                       check_keyed_pair(base.c_str(), kTickerRecordLength, &check) &&
                       check.keys[0] == 0;
    if (!empty) {
      if (have_data) note_package_file(report, true, base + ".DAT");
      if (have_index) note_package_file(report, true, base + ".IDX");
      return true;
    }
  }
  if (open_commission_list() != 0) {
    *message = "cannot create the commission list " + base;
    return false;
  }
  note_package_file(report, false, base + ".DAT");
  note_package_file(report, false, base + ".IDX");
  static Schedule none, standard;
  none = Schedule{};
  make_default_schedule(&standard);
  const bool ok = store_schedule_changes(none, standard);
  close_commission_list();
  if (!ok) *message = "cannot store the default commission schedule in " + base;
  return ok;
}

int fail(std::string* message, const std::string& text) {
  *message = text;
  return 1;
}

constexpr const char* kLinkNames[4] = {"VRN.EXE", "VRNMOD1", "VRNMOD2", "VRNMOD9D"};

// The names a kept-aside parameter file may take, in order of preference;
// the package reads none of them.
std::string aside_name(int n) {
  if (n == 0) return "QORPARMS.OLD";
  char name[16];
  std::snprintf(name, sizeof name, "QORPARMS.%03d", n);
  return name;
}

// Renames the parameter file to the first free aside name; that name as it
// stands on disk, or empty when it could not be moved.
std::string keep_parameter_file_aside() {
  for (int n = 0; n <= 999; ++n) {
    const std::string name = aside_name(n);
    if (host::dos_exists(name) || host::is_link(name)) continue;
    const host::FileResult moved = host::dos_rename(kParameterFileName, name);
    if (moved.ok()) return host::host_path(name);
    if (moved.error != host::kDosErrorExists) return std::string();
  }
  return std::string();
}

// Refusals that come before anything is written: a file of its own where a
// program link belongs, and --demo where the data directories hold files.
bool check_before_writing(const InitOptions& options, std::string* message) {
  for (const char* name : kLinkNames) {
    if (host::dos_exists(name) && !host::is_link(name)) {
      *message = host::host_path(name) + " in " + options.directory +
                 " is a file of its own, not a link to the built programs; move it away and "
                 "run vrn init again";
      return false;
    }
  }
  if (!options.demo) return true;
  for (const char* path : kDefaultDataPaths) {
    std::string sub(path);
    sub.pop_back();
    host::FindData found;
    if (host::dos_is_directory(sub) && host::dos_find_first(sub + "\\*.*", 0, &found) == 0) {
      *message = "--demo makes a new package only, and " + host::host_path(sub) + "/" +
                 found.name + " is already there; make the demo in a new directory";
      return false;
    }
  }
  return true;
}

// True when a data directory holds a file: a user's package being adopted.
bool holds_data_files() {
  for (const char* path : kDefaultDataPaths) {
    std::string sub(path);
    sub.pop_back();
    host::FindData found;
    if (host::dos_is_directory(sub) && host::dos_find_first(sub + "\\*.*", 0, &found) == 0) return true;
  }
  return false;
}

}  // namespace

bool parse_init_arguments(const std::vector<std::string>& arguments, InitOptions* options,
                          std::string* message) {
  for (const std::string& a : arguments) {
    if (a == "--demo") {
      options->demo = true;
    } else if (a == "--force") {
      options->force = true;
    } else if (a == "--plain") {
      options->plain = true;
    } else if (a == "--help" || a == "-h") {
      options->help = true;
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
  if (options->help) return true;
  if (options->directory.empty()) {
    *message = "usage: vrn init DIR [--demo] [--force] [--plain]  (vrn init --help tells more)";
    return false;
  }
  return true;
}

bool read_ticker_header(const char* symbol, TickerHeader* header) {
  char path[kPricePathSize];
  if (price_file_name(path, symbol, 0) != 0) return false;
  const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
  if (handle < 0) return false;
  uint8_t block[kPriceBlockSize] = {};
  const int32_t count = read_page(handle, kHeaderBlock, block);
  host::dos_close(handle);
  if (count <= 0) return false;
  *header = TickerHeader{};
  for (int f = 1; f <= kTickerHeaderFieldCount; ++f)
    get_text(block, kTickerHeaderFields[f].offset, header->fields[f], kTickerHeaderFields[f].width);
  header->first_date = get_word_biased(block, kTickerFirstDateOffset);
  return true;
}

void note_package_file(InitReport* report, bool existed, const std::string& dos_name) {
  std::string name = host::host_path(dos_name);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (host::dos_is_directory(name)) name += '/';
  (existed ? report->kept : report->made).push_back(name);
}

int initialize_package(const InitOptions& options, InitReport* report, std::string* message) {
  const std::string& dir = options.directory;
  const bool had_parameter_file = host::dos_exists(dir + "/" + kParameterFileName);
  if (had_parameter_file && !options.force)
    return fail(message, dir + " already holds a package (QORPARMS.IDX); add --force to make it again");
  if (!host::dos_is_directory(dir) && !host::dos_mkdir(dir).ok())
    return fail(message, "cannot create the directory " + dir);

  // Link targets are resolved before leaving the directory they are relative to.
  std::string targets[4];
  const char* shell_path = "vrn";
  targets[0] = host::absolute_path(options.program_directory + "/" + shell_path);
  for (int i = 0; i < 3; ++i)
    targets[i + 1] = host::absolute_path(options.program_directory + "/" + kPrograms[i]);
  std::string message_sources[kMessageFileCount];
  for (int i = 0; i < kMessageFileCount; ++i)
    message_sources[i] = find_message_file(options.program_directory, kMessageFiles[i]);

  const std::string previous = host::absolute_path(".");
  if (!host::change_directory(dir).ok()) return fail(message, "cannot enter " + dir);
  int result = 0;
  PackageLock lock;
  do {
    // Nothing is written while another program has the package.
    if (take_package_lock(host::file_system(), "", host::LockKind::exclusive, this_process_holder("vrn init"),
                          &lock) != LockState::held) {
      result = fail(message, lock_refusal_text(lock));
      break;
    }
    if (!check_before_writing(options, message)) {
      result = 1;
      break;
    }
    // The calendar comes first: the current date, the index files and the
    // demo data step over its closures.
    if (!host::dos_exists(kHolidayFileName) && !holds_data_files()) {
      std::vector<ExchangeClosure> unstored;
      if (!write_exchange_calendar(options.plain, &unstored)) {
        result = fail(message, std::string("cannot write ") + kHolidayFileName);
        break;
      }
      note_package_file(report, false, kHolidayFileName);
      for (const ExchangeClosure& c : unstored) report->closures_not_stored.push_back(closure_text(c));
    }
    settings = Settings{};
    std::strcpy(settings.date_order, "MDY/");
    if (had_parameter_file) {
      // --force: the old parameter file goes aside whole; the new one is
      // made from the defaults.
      const std::string old_name = host::host_path(kParameterFileName);
      report->parameter_file_kept_as = keep_parameter_file_aside();
      if (report->parameter_file_kept_as.empty()) {
        result = fail(message, "cannot keep the old " + old_name + " aside; nothing was changed");
        break;
      }
    }
    uint8_t record[kParameterRecordSize];
    fill_default_parameter_record(record, latest_trading_day());
    if (write_parameter_record(record) != 0) {
      if (!report->parameter_file_kept_as.empty()) {
        // The old file is put back where the package reads it.
        host::dos_delete(kParameterFileName);
        if (host::dos_rename(report->parameter_file_kept_as, kParameterFileName).ok())
          report->parameter_file_kept_as.clear();
      }
      result = fail(message, "cannot write QORPARMS.IDX");
      break;
    }
    note_package_file(report, false, kParameterFileName);
    for (const char* path : kDefaultDataPaths) {
      std::string sub(path);
      sub.pop_back();  // the "\" the record keeps
      const bool existed = host::dos_is_directory(sub);
      if (!existed && !host::dos_mkdir(sub).ok()) {
        result = fail(message, "cannot create the directory " + sub);
        break;
      }
      note_package_file(report, existed, sub);
    }
    if (result != 0) break;
    load_settings();
    if (!store_index_tickers(report, message)) {
      result = 1;
      break;
    }
    if (!create_package_price_files(options.demo, report, message)) {
      result = 1;
      break;
    }
    if (!create_package_market_file(options.demo, report, message)) {
      result = 1;
      break;
    }
    if (options.demo ? !store_demo_commission_schedules(report, message)
                     : !store_default_commission_schedule(report, message)) {
      result = 1;
      break;
    }
    // Changes of the package's files last through a power cut unless the
    // user chooses otherwise in Settings; a setting file already there is
    // the user's choice and stays as it is.
    if (host::dos_exists(kPackageConfigName)) {
      note_package_file(report, true, kPackageConfigName);
    } else if (write_durability_setting(host::Durability::power) != 0) {
      result = fail(message, std::string("cannot write ") + kPackageConfigName);
      break;
    } else {
      note_package_file(report, false, kPackageConfigName);
    }
    for (int i = 0; i < 4; ++i) {
      if (targets[i].empty() || !host::make_link(targets[i], kLinkNames[i]).ok()) {
        result = fail(message, std::string("cannot link ") + kLinkNames[i] + " to the built program");
        break;
      }
      note_package_file(report, false, kLinkNames[i]);
    }
    if (result != 0) break;
    // Message files are optional: without them F1 simply shows nothing.
    // The ones there are kept unless --force asks for the build's.
    for (int i = 0; i < kMessageFileCount; ++i) {
      const bool existed = host::dos_exists(kMessageFiles[i]);
      if (existed && !options.force) {
        note_package_file(report, true, kMessageFiles[i]);
      } else if (!message_sources[i].empty() && copy_file(message_sources[i], kMessageFiles[i])) {
        note_package_file(report, false, kMessageFiles[i]);
      }
    }
  } while (false);
  release_package_lock(&lock);
  host::change_directory(previous);
  return result;
}

std::string format_init_report(const InitReport& report) {
  std::string text;
  if (!report.parameter_file_kept_as.empty())
    text += "the old parameter file is kept as " + report.parameter_file_kept_as + "\n";
  const auto list = [&text](const char* title, const std::vector<std::string>& names) {
    if (names.empty()) return;
    text += title;
    for (const std::string& name : names) text += " " + name;
    text += "\n";
  };
  list("kept as it was:", report.kept);
  list("made:", report.made);
  if (!report.closures_not_stored.empty()) {
    text += "exchange closures without a free holiday slot (taken as trading days):\n";
    for (const std::string& line : report.closures_not_stored) text += "  " + line + "\n";
  }
  return text;
}

const char* const kInitHelp =
    "usage: vrn init DIR [--demo] [--force] [--plain]\n"
    "Makes DIR a package directory: the parameter file QORPARMS.IDX, the data\n"
    "directories MARKET TICKERS OPTIONS GROUPS PROFIT REPORTS, the master ticker list\n"
    "TICKERS/TICLIST with the index tickers INDU NYA SPX and their ticker data files,\n"
    "the market data file MARKET/MKTDATA.DAT, the commission list PROFIT/COMMIS with\n"
    "the schedule STD, the help message files, and links\n"
    "VRN.EXE VRNMOD1 VRNMOD2 VRNMOD9D to the built programs.\n"
    "Every file that is already there, in any case of its name, is kept byte for\n"
    "byte; only what is missing is made, and init lists what it kept and made.\n"
    "So a directory holding an old package's data files becomes a package as it is.\n"
    "A new package gets the holiday file holiday.idx for 1970-2069: the fixed\n"
    "holidays, and in the two free slots of a year the exchange's other closures\n"
    "(Martin Luther King Jr. Day from 1998, Juneteenth from 2022, days of mourning,\n"
    "emergencies); init lists those that found no free slot.  A package being\n"
    "adopted keeps its calendar (vrn holidays --apply updates it).\n"
    "  --force  in a directory that has a QORPARMS.IDX: keep the old one aside as\n"
    "           QORPARMS.OLD (or QORPARMS.001, ...), write a new one with the\n"
    "           defaults, and copy the build's message files over the old ones.\n"
    "           No data file is written over.\n"
    "  --demo   add generated demo securities, prices and market data; refused\n"
    "           when a data directory already holds files (demo data never mixes\n"
    "           with a user's).\n"
    "  --plain  the holiday file by the fixed rules only\n"
    "  --help   this text\n";

}  // namespace vrn::shell
