// `vrn verify`; see verify_command.h.
#include "data_io/verify_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "data_io/package_access.h"
#include "data_io/price_image.h"
#include "data_io/ticker_list.h"
#include "host/dos_files.h"
#include "host/print_spool.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::data_io {
namespace {

constexpr int kAtrDays = 14;
constexpr size_t kLinesPerFile = 40;

// Which days the exchange was closed and which the package's holiday file
// names, worked out a year at a time and kept for every file.
class DayTable {
 public:
  DayTable() : state_(65536, kUnknown) {}
  // A weekday on which the exchange traded and the package has no holiday.
  bool open(int32_t d) { return (flags(d) & (kClosed | kPackageHoliday)) == 0; }
  // Closed by the exchange calendar or the package's holiday table.
  bool holiday(int32_t d) { return (flags(d) & (kClosed | kPackageHoliday)) != 0; }

 private:
  static constexpr uint8_t kUnknown = 0x80, kClosed = 1, kPackageHoliday = 2;
  uint8_t flags(int32_t d) {
    if (d < INT16_MIN || d > INT16_MAX) return kClosed;
    uint8_t& s = state_[static_cast<size_t>(d + 32768)];
    if (s == kUnknown) fill_year(civil_date_of_day(d).year);
    return s;
  }
  void mark(int32_t d, uint8_t flag, int32_t year) {
    if (d < INT16_MIN || d > INT16_MAX || civil_date_of_day(d).year != year) return;
    state_[static_cast<size_t>(d + 32768)] |= flag;
  }
  void fill_year(int32_t year) {
    int32_t first = 0, last = 0;
    day_of_civil_date(year, 1, 1, &first);
    day_of_civil_date(year, 12, 31, &last);
    for (int32_t d = first; d <= last; ++d) {
      if (d < INT16_MIN || d > INT16_MAX) continue;
      state_[static_cast<size_t>(d + 32768)] = weekday_of_day(d) > 4 ? kClosed : 0;
    }
    if (year < kFirstHolidayYear || year > kLastHolidayYear) return;
    // The package's table as the modules see it: loaded from holiday.idx.
    int32_t probe = first;
    while (weekday_of_day(probe) > 4) ++probe;
    weekday_or_holiday(static_cast<DayNumber>(probe));
    DayNumber table[kHolidaySlots];
    std::memcpy(table, holiday_table, sizeof table);
    for (DayNumber h : table)
      if (h != 0) mark(h, kPackageHoliday, year);
    // The exchange calendar: the fixed rules and every closure.
    build_exchange_year(static_cast<int16_t>(year), true, nullptr);
    std::memcpy(table, holiday_table, sizeof table);
    reset_holiday_calendar();
    for (DayNumber h : table)
      if (h != 0) mark(h, kClosed, year);
    for (const ExchangeClosure& c : exchange_closures_of_year(static_cast<int16_t>(year))) mark(c.day, kClosed, year);
  }
  std::vector<uint8_t> state_;
};

struct Day {
  int32_t day;
  StoredDay values;
};

std::string price(double v, char t) { return price_text(v, t); }

struct FileFindings {
  const std::string& file;
  VerifyReport* report;
  void add(const char* kind, int32_t day, const std::string& text) { report->findings.push_back({file, kind, day, text}); }
};

// Gap runs: consecutive open days without a record.
void find_gaps(const std::vector<Day>& days, DayTable& calendar, FileFindings& out,
               const std::function<bool(int32_t)>& has_record) {
  if (days.size() < 2) return;
  int32_t run_first = 0, run_last = 0, run_count = 0;
  auto flush = [&] {
    if (run_count == 0) return;
    out.add("gap", run_first,
            run_count == 1 ? "no record on the trading day " + iso_date_text(run_first)
                           : "no records on the " + std::to_string(run_count) + " trading days " +
                                 iso_date_text(run_first) + " to " + iso_date_text(run_last));
    run_count = 0;
  };
  for (int32_t d = days.front().day + 1; d < days.back().day; ++d) {
    if (!calendar.open(d)) continue;
    if (has_record(d)) {
      flush();
      continue;
    }
    if (run_count == 0) run_first = d;
    run_last = d;
    ++run_count;
  }
  flush();
}

void verify_ticker(const std::string& symbol, const ListRecord* listed, const VerifyOptions& options,
                   DayTable& calendar, VerifyReport* report) {
  TickerImage image;
  const int loaded = load_ticker_image(symbol.c_str(), &image);
  const std::string file = image.path.empty() ? symbol : image.path;
  FileFindings out{file, report};
  if (loaded < 0) {
    if (listed != nullptr) {
      out.add("list", 0, symbol + " is in the master ticker list but has no ticker data file");
    } else {
      report->unreadable.push_back(file + " (no such ticker data file)");
    }
    return;
  }
  if (loaded > 0) {
    report->unreadable.push_back(file);
    return;
  }
  ++report->files_read;
  const char t = image.storage_type;
  std::vector<Day> days;
  std::set<int32_t> stored;
  StoredDay v;
  for (int32_t d = image.first_date; d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4) continue;
    if (!stored_day(image, d, &v)) break;
    if (!v.stored) continue;
    days.push_back({d, v});
    stored.insert(d);
  }
  // The header against the list.
  if (listed != nullptr) {
    for (int f = 1; f <= kTickerHeaderFieldCount; ++f) {
      if (listed->fields[f] != image.fields[f])
        out.add("list", 0,
                std::string("the list's ") + kListColumnNames[f] + " \"" + listed->fields[f] +
                    "\" differs from the file header's \"" + image.fields[f] + "\"");
    }
  }
  if (days.empty()) return;
  const DayNumber first_data = day_number_from_digits(image.fields[kFieldFirstDataDate].c_str());
  if (!image.fields[kFieldFirstDataDate].empty() && first_data > days.front().day)
    out.add("dates", days.front().day,
            "the first data date " + iso_date_text(first_data) + " is after the first record " +
                iso_date_text(days.front().day));
  if (days.back().day > image.last_date) {
    int beyond = 0;
    for (const Day& d : days) beyond += d.day > image.last_date;
    out.add("dates", days.back().day,
            std::to_string(beyond) + " records beyond the header's last date " + iso_date_text(image.last_date) +
                " (the last record is on " + iso_date_text(days.back().day) + ")");
  }
  double atr_sum = 0;
  std::vector<double> ranges;
  for (size_t i = 0; i < days.size(); ++i) {
    const Day& d = days[i];
    const StoredDay& s = d.values;
    const std::string when = iso_date_text(d.day);
    if (calendar.holiday(d.day)) out.add("holiday", d.day, "a record on the exchange holiday " + when);
    if (s.open == 0 || s.high == 0 || s.low == 0 || s.close == 0)
      out.add("zero", d.day, "a price of zero on " + when);
    if (s.high < s.low) {
      out.add("high-low", d.day, "high " + price(s.high, t) + " below low " + price(s.low, t) + " on " + when);
    } else if (s.open > s.high || s.open < s.low || s.close > s.high || s.close < s.low) {
      out.add("high-low", d.day,
              "open " + price(s.open, t) + " or close " + price(s.close, t) + " outside high-low " + price(s.low, t) +
                  "-" + price(s.high, t) + " on " + when);
    }
    if (i == 0) continue;
    const double previous = days[i - 1].values.close;
    if (ranges.size() >= static_cast<size_t>(kAtrDays)) {
      const double atr = atr_sum / kAtrDays;
      if (atr > 0 && previous > 0 && s.close > 0 && std::fabs(s.close - previous) > options.spike_ranges * atr)
        out.add("spike", d.day,
                "the close " + price(s.close, t) + " on " + when + " is " +
                    std::to_string(static_cast<int>(std::fabs(s.close - previous) / atr)) +
                    " average true ranges from the close before, " + price(previous, t));
    }
    const double range = std::fmax(s.high, previous) - std::fmin(s.low, previous);
    ranges.push_back(range);
    atr_sum += range;
    if (ranges.size() > static_cast<size_t>(kAtrDays)) atr_sum -= ranges[ranges.size() - 1 - kAtrDays];
  }
  find_gaps(days, calendar, out, [&](int32_t d) { return stored.count(d) != 0; });
}


void verify_market(DayTable& calendar, VerifyReport* report) {
  char path[80];
  market_data_path(path, sizeof path);
  const std::string file = path;
  FileFindings out{file, report};
  std::vector<uint8_t> bytes;
  if (!host::dos_exists(path)) return;
  if (!read_whole_file(path, &bytes) || bytes.size() < static_cast<size_t>(kMarketSlotSize)) {
    report->unreadable.push_back(file);
    return;
  }
  ++report->files_read;
  const DayNumber first = get_word_biased(bytes.data(), kMarketFirstDateOffset);
  const DayNumber last = get_word_biased(bytes.data(), kMarketLastDateOffset);
  std::vector<Day> days;
  std::set<int32_t> stored;
  for (int32_t d = first + 1; d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4) continue;
    const size_t at = static_cast<size_t>(market_slot_of(first, static_cast<DayNumber>(d))) * kMarketSlotSize;
    if (at + kMarketSlotSize > bytes.size()) break;
    const uint8_t* r = bytes.data() + at;
    bool any = false;
    for (int i = 0; i < kMarketSlotSize; ++i) any = any || r[i] != 0;
    if (!any) continue;
    days.push_back({d, {}});
    stored.insert(d);
    const std::string when = iso_date_text(d);
    if (calendar.holiday(d)) out.add("holiday", d, "breadth figures on the exchange holiday " + when);
    const uint32_t adv = get_uword(r, 0), dec = get_uword(r, 2), unch = get_uword(r, 4), total = get_uword(r, 6);
    if (adv + dec + unch != total)
      out.add("breadth", d,
              "advancing " + std::to_string(adv) + " + declining " + std::to_string(dec) + " + unchanged " +
                  std::to_string(unch) + " is not the total " + std::to_string(total) + " on " + when);
    const uint64_t av = static_cast<uint32_t>(get_long(r, 12)), dv = static_cast<uint32_t>(get_long(r, 16)),
                   uv = static_cast<uint32_t>(get_long(r, 20)), tv = static_cast<uint32_t>(get_long(r, 24));
    if (av + dv + uv != tv)
      out.add("breadth", d,
              "the volumes " + std::to_string(av) + " + " + std::to_string(dv) + " + " + std::to_string(uv) +
                  " are not the total volume " + std::to_string(tv) + " on " + when);
  }
  if (!days.empty() && days.back().day > last)
    out.add("dates", days.back().day,
            "figures beyond the header's last date " + iso_date_text(last) + " (the last are on " +
                iso_date_text(days.back().day) + ")");
  find_gaps(days, calendar, out, [&](int32_t d) { return stored.count(d) != 0; });
}

}  // namespace

void verify_package(const VerifyOptions& options, VerifyReport* report, VerifyProgress progress) {
  DayTable calendar;
  std::vector<ListRecord> list;
  const bool have_list = read_ticker_list(&list);
  if (!have_list) report->unreadable.push_back(std::string(settings.ticker_data_path) + "TICLIST");
  const int total = static_cast<int>(options.symbols.empty() ? list.size() : options.symbols.size()) + (options.market ? 1 : 0);
  int done = 0;
  auto step = [&] {
    ++done;
    if (progress != nullptr && (done % 64 == 0 || done == total)) progress(done, total);
  };
  if (options.symbols.empty()) {
    for (const ListRecord& r : list) {
      verify_ticker(r.fields[1], &r, options, calendar, report);
      step();
    }
  } else {
    std::map<std::string, const ListRecord*> by_symbol;
    for (const ListRecord& r : list) by_symbol[r.fields[1]] = &r;
    for (const std::string& s : options.symbols) {
      auto it = by_symbol.find(s);
      verify_ticker(s, it == by_symbol.end() ? nullptr : it->second, options, calendar, report);
      step();
    }
  }
  if (options.market) {
    verify_market(calendar, report);
    step();
  }
}

std::string verify_report_text(const VerifyReport& report) {
  std::string text;
  size_t i = 0;
  while (i < report.findings.size()) {
    const std::string& file = report.findings[i].file;
    size_t end = i;
    while (end < report.findings.size() && report.findings[end].file == file) ++end;
    text += file + ": " + std::to_string(end - i) + (end - i == 1 ? " finding\n" : " findings\n");
    for (size_t k = i; k < end && k < i + kLinesPerFile; ++k)
      text += "  " + report.findings[k].kind + ": " + report.findings[k].text + "\n";
    if (end - i > kLinesPerFile) text += "  ... and " + std::to_string(end - i - kLinesPerFile) + " more\n";
    i = end;
  }
  for (const std::string& f : report.unreadable) text += f + ": cannot be read\n";
  std::set<std::string> files;
  for (const Finding& f : report.findings) files.insert(f.file);
  text += "verify: " + std::to_string(report.files_read) + " files read, " + std::to_string(report.findings.size()) +
          " findings in " + std::to_string(files.size()) + " files" +
          (report.unreadable.empty() ? "" : ", " + std::to_string(report.unreadable.size()) + " could not be read") +
          "\n";
  return text;
}

namespace {

// The report as printed pages in the spool: a title on each page, 60
// lines a page, CR LF line ends, a form feed after each page.
bool print_report(const std::string& text) {
  if (!host::spool_writable()) return false;
  bool ok = true;
  auto put = [&](const std::string& s) {
    for (char c : s) ok = ok && host::spool_append(static_cast<uint8_t>(c));
  };
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  char today[16];
  const CivilDate now = civil_date_of_day(settings.current_date);
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", static_cast<int>(now.year), static_cast<int>(now.month),
                static_cast<int>(now.day));
  constexpr size_t kPageLines = 56;
  const size_t pages = (lines.size() + kPageLines - 1) / kPageLines;
  for (size_t p = 0; p < pages && ok; ++p) {
    put("DATA VERIFICATION REPORT    current date " + std::string(today) + "    page " + std::to_string(p + 1) +
        "\r\n\r\n");
    for (size_t k = p * kPageLines; k < lines.size() && k < (p + 1) * kPageLines; ++k) put(lines[k] + "\r\n");
    put("\f");
  }
  host::spool_close();
  return ok;
}

}  // namespace

const char* const kVerifyHelp =
    "usage: vrn verify [SYMBOL... | --all] [--print] [--spike N] [-C DIR]\n"
    "Reads every ticker data file of the master ticker list (or the ones named) and\n"
    "the market data file, and reports per file: days with high below low or open\n"
    "or close outside high-low; records on a holiday; gaps (trading days of the\n"
    "exchange calendar between the first and last record without one); header\n"
    "dates that disagree with the data (records beyond the last date, a first data\n"
    "date after the first record); zero prices; price spikes (a close more than N\n"
    "average true ranges of 14 days from the close before, N 10 unless --spike);\n"
    "the list's fields against each file's header; market breadth whose parts do\n"
    "not add up.  Nothing is written.\n"
    "  --print  also send the report to the printer spool, for Printed Output\n"
    "  -C DIR   the package directory (default: the current directory)\n"
    "Takes the package lock shared.  Exit codes: 0 nothing found, 1 findings,\n"
    "2 a file could not be read (or no package, lock held).\n";

int run_verify_command(int argc, char** argv) {
  VerifyOptions options;
  std::string directory;
  bool print = false, bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string a = argv[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      std::fputs(kVerifyHelp, stdout);
      return kExitClean;
    } else if (a == "--all") {
      options.symbols.clear();
    } else if (a == "--print") {
      print = true;
    } else if (a == "--spike") {
      bad = !option_value(argc, argv, &i, &value) || std::atof(value.c_str()) <= 0;
      options.spike_ranges = std::atof(value.c_str());
    } else if (a == "-C") {
      bad = !option_value(argc, argv, &i, &directory);
    } else if (!a.empty() && a[0] == '-') {
      bad = true;
    } else {
      options.symbols.push_back(a);
    }
  }
  if (bad) {
    std::fputs("vrn verify: vrn verify --help tells the options\n", stderr);
    return kExitFailed;
  }
  start_tool_machine();
  PackageLock lock;
  std::string message;
  if (!open_package(directory, "vrn verify", host::LockKind::shared, &lock, &message)) {
    std::fprintf(stderr, "vrn verify: %s\n", message.c_str());
    return kExitFailed;
  }
  VerifyReport report;
  verify_package(options, &report);
  const std::string text = verify_report_text(report);
  std::fputs(text.c_str(), stdout);
  if (print && !print_report(text)) std::fprintf(stderr, "vrn verify: cannot write the printer spool %s\n", host::kSpoolFileName);
  release_package_lock(&lock);
  if (!report.unreadable.empty()) return kExitFailed;
  return report.findings.empty() ? kExitClean : kExitFindings;
}

}  // namespace vrn::data_io
