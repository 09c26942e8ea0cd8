// `vrn holidays YEAR` and `vrn holidays --apply`; see holidays_command.h.
#include "data_io/holidays_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_io/package_access.h"
#include "host/dos_files.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::data_io {
namespace {

constexpr const char* kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The year's record straight from "holiday.idx" (layout in holidays.h);
// false when the file or the record is not there.
bool read_stored_record(int year, DayNumber table[kHolidaySlots], char names[kHolidaySlots][kHolidayNameBytes]) {
  const int16_t handle = host::dos_open(kHolidayFileName, host::OpenMode::read).handle();
  if (handle < 5) return false;
  uint8_t record[kHolidayRecordBytes] = {};
  bool ok = host::dos_seek(handle, static_cast<int32_t>(year - kFirstHolidayYear) * kHolidayRecordBytes,
                           host::SeekFrom::start).ok() &&
            host::dos_read(handle, record, kHolidayRecordBytes).count() == kHolidayRecordBytes &&
            get_word(record, 0) == year;
  host::dos_close(handle);
  if (!ok) return false;
  std::memcpy(names, record + 2, kHolidaySlots * kHolidayNameBytes);
  for (int s = 0; s < kHolidaySlots; ++s) table[s] = get_word(record, 202 + 2 * s);
  return true;
}

std::string name_text(const char* raw) {
  return std::string(raw, strnlen(raw, kHolidayNameBytes));
}

}  // namespace

std::string holiday_year_text(int year, bool plain, bool in_package) {
  DayNumber table[kHolidaySlots] = {};
  char names[kHolidaySlots][kHolidayNameBytes] = {};
  std::string source;
  if (in_package && !plain && read_stored_record(year, table, names)) {
    source = "as holiday.idx holds it";
  } else {
    build_exchange_year(static_cast<int16_t>(year), plain, nullptr);
    std::memcpy(table, holiday_table, sizeof table);
    std::memcpy(names, holiday_names, sizeof names);
    reset_holiday_calendar();
    source = plain ? "by the fixed rules" : "by the exchange calendar";
    if (in_package) source += "; holiday.idx has no record of it yet";
  }
  std::string text = "holidays of " + std::to_string(year) + " (" + source + ")\n";
  for (int s = 0; s < kHolidaySlots; ++s) {
    char line[96];
    if (table[s] == 0) {
      std::snprintf(line, sizeof line, "  %-20s -\n", name_text(names[s]).c_str());
    } else {
      std::snprintf(line, sizeof line, "  %-20s %s %s\n", name_text(names[s]).c_str(),
                    iso_date_text(table[s]).c_str(), kWeekdays[weekday_of_day(table[s])]);
    }
    text += line;
  }
  if (!plain) {
    // A closure the table lacks found no free slot, or (a package made or
    // applied with --plain, a user's table) was never put in the one there.
    int free_slots = 0;
    for (int s = kFirstOtherSlot; s < kHolidaySlots; ++s) free_slots += table[s] == 0 ? 1 : 0;
    for (const ExchangeClosure& c : exchange_closures_of_year(static_cast<int16_t>(year))) {
      bool held = false;
      for (DayNumber d : table) held = held || d == c.day;
      if (held) continue;
      if (free_slots > 0) {
        --free_slots;
        text += "  not in the table (a free slot is empty: vrn holidays --apply puts it there; until then a "
                "trading day to the modules): " + closure_text(c) + "\n";
      } else {
        text += "  not in the table (no free slot; a trading day to the modules): " + closure_text(c) + "\n";
      }
    }
  }
  return text;
}

const char* const kHolidaysHelp =
    "usage: vrn holidays YEAR [--plain] [-C DIR]\n"
    "       vrn holidays --apply [--plain] [-C DIR]\n"
    "Shows the holiday table of YEAR (1970-2069): in a package directory as its\n"
    "holiday.idx holds it (read only), elsewhere as the exchange calendar gives it.\n"
    "A year's table has eight slots for the fixed holidays and two free slots\n"
    "(\"Other\"), which the exchange's other closures take: Martin Luther King Jr. Day\n"
    "from 1998, Juneteenth from 2022, presidential election days through 1980,\n"
    "national days of mourning and emergencies.  Closures beyond two a year are\n"
    "listed as not in the table.\n"
    "  --apply  bring the package's holiday.idx to the exchange calendar: a year the\n"
    "           file lacks is written whole; in a year it has, a closure takes a free\n"
    "           slot that is empty.  Entries already there (a user's own) stay.\n"
    "           Takes the package lock (exclusive).\n"
    "  --plain  the fixed rules only; with --apply, take out of the free slots the\n"
    "           closures that --apply put there\n"
    "  -C DIR   the package directory (default: the current directory)\n"
    "Exit codes: 0 done, 2 could not do it (no package, lock held, file not written).\n";

int run_holidays_command(int argc, char** argv) {
  bool apply = false, plain = false;
  int year = 0;
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHolidaysHelp, stdout);
      return kExitClean;
    } else if (a == "--apply") {
      apply = true;
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "-C") {
      if (!option_value(argc, argv, &i, &directory)) year = -1;
    } else if (year == 0 && !a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
      year = std::atoi(a.c_str());
      if (year < kFirstHolidayYear || year > kLastHolidayYear) year = -1;
    } else {
      year = -1;
    }
  }
  if (year < 0 || (apply == (year != 0))) {
    std::fputs("vrn holidays: give a YEAR (1970-2069) or --apply; vrn holidays --help tells more\n", stderr);
    return kExitFailed;
  }
  start_tool_machine();
  if (!apply) {
    if (!directory.empty() && !host::dos_is_directory(directory)) {
      std::fprintf(stderr, "vrn holidays: cannot enter %s\n", directory.c_str());
      return kExitFailed;
    }
    const std::string prefix = directory.empty() ? std::string() : directory + "/";
    const bool in_package = host::dos_exists(prefix + "QORPARMS.IDX");
    std::string text;
    if (!directory.empty()) {
      PackageLock lock;
      std::string message;
      if (!open_package(directory, "vrn holidays", host::LockKind::shared, &lock, &message)) {
        std::fprintf(stderr, "vrn holidays: %s\n", message.c_str());
        return kExitFailed;
      }
      text = holiday_year_text(year, plain, true);
      release_package_lock(&lock);
    } else {
      text = holiday_year_text(year, plain, in_package);
    }
    std::fputs(text.c_str(), stdout);
    return kExitClean;
  }
  PackageLock lock;
  std::string message;
  if (!open_package(directory, "vrn holidays", host::LockKind::exclusive, &lock, &message)) {
    std::fprintf(stderr, "vrn holidays: %s\n", message.c_str());
    return kExitFailed;
  }
  int added = 0, removed = 0, failed = 0;
  std::vector<std::string> unstored;
  for (int y = kFirstHolidayYear; y <= kLastHolidayYear; ++y) {
    CalendarYearChange change;
    if (!apply_exchange_year(static_cast<int16_t>(y), plain, &change)) {
      ++failed;
      continue;
    }
    for (const ExchangeClosure& c : change.added) std::printf("added   %s\n", closure_text(c).c_str());
    for (const ExchangeClosure& c : change.removed) std::printf("removed %s\n", closure_text(c).c_str());
    for (const ExchangeClosure& c : change.unstored) unstored.push_back(closure_text(c));
    added += static_cast<int>(change.added.size());
    removed += static_cast<int>(change.removed.size());
  }
  for (const std::string& line : unstored) std::printf("no free slot (a trading day to the modules): %s\n", line.c_str());
  std::printf("vrn holidays: %d closures added, %d taken out, %zu without a free slot\n", added, removed,
              unstored.size());
  // Days stored on a day that is now a holiday stay in their files; the
  // modules no longer step onto them.
  if (added != 0) std::printf("vrn holidays: vrn verify lists any records stored on the days added\n");
  release_package_lock(&lock);
  if (failed != 0) {
    std::fprintf(stderr, "vrn holidays: %d years of holiday.idx could not be read or written\n", failed);
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace vrn::data_io
