// `vrn export`; see export_command.h.
//
//   prices   Symbol,Date,Open,High,Low,Close,Volume[,OpenInt]
//            OpenInt, the second count of futures and options (security
//            types F and O), only when an exported security has one.
//   tickers  the sixteen fields of each master ticker list record, dates
//            as ISO dates
//   market   Date and the ten breadth figures of each stored day of
//            MKTDATA.DAT (the index values are the prices of INDU, NYA, SPX)
#include "data_io/export_command.h"

#include <cstdio>
#include <cstring>

#include "data_io/csv.h"
#include "data_io/package_access.h"
#include "data_io/price_image.h"
#include "data_io/ticker_list.h"
#include "host/dos_files.h"
#include "host/shell_services.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::data_io {
namespace {

bool export_prices(const ExportOptions& options, std::string* csv, std::string* message) {
  std::vector<std::string> symbols = options.symbols;
  if (options.all) {
    std::vector<ListRecord> list;
    if (!read_ticker_list(&list)) {
      *message = "cannot read the master ticker list TICLIST";
      return false;
    }
    for (const ListRecord& r : list) symbols.push_back(r.fields[1]);
  }
  std::vector<TickerImage> images(symbols.size());
  bool second_count = false;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const int loaded = load_ticker_image(symbols[i].c_str(), &images[i]);
    if (loaded != 0) {
      *message = (loaded < 0 ? "no ticker data file for " : "cannot read the ticker data file of ") + symbols[i];
      return false;
    }
    second_count = second_count || has_second_count(images[i].security_type);
  }
  std::vector<std::string> header = {"Symbol", "Date", "Open", "High", "Low", "Close", "Volume"};
  if (second_count) header.push_back("OpenInt");
  *csv += csv_line(header);
  for (size_t i = 0; i < symbols.size(); ++i) {
    const TickerImage& image = images[i];
    const char t = image.storage_type;
    const int32_t from = options.from > image.first_date ? options.from : image.first_date;
    StoredDay day;
    for (int32_t d = from; d <= options.to && d <= INT16_MAX; ++d) {
      if (weekday_of_day(d) > 4) continue;
      if (!stored_day(image, d, &day)) {
        if (d > image.first_date) break;  // the end of the file
        continue;
      }
      if (!day.stored) continue;
      std::vector<std::string> row = {symbols[i],          iso_date_text(d),       price_text(day.open, t),
                                      price_text(day.high, t), price_text(day.low, t), price_text(day.close, t),
                                      std::to_string(day.volume)};
      if (second_count) row.push_back(std::to_string(day.second_count));
      *csv += csv_line(row);
    }
  }
  return true;
}

bool export_tickers(std::string* csv, std::string* message) {
  std::vector<ListRecord> list;
  if (!read_ticker_list(&list)) {
    *message = "cannot read the master ticker list TICLIST";
    return false;
  }
  std::vector<std::string> header;
  for (int f = 1; f <= kListFieldCount; ++f) header.push_back(kListColumnNames[f]);
  *csv += csv_line(header);
  for (const ListRecord& r : list) {
    std::vector<std::string> row;
    for (int f = 1; f <= kListFieldCount; ++f) row.push_back(is_list_date_field(f) ? list_date_text(r.fields[f]) : r.fields[f]);
    *csv += csv_line(row);
  }
  return true;
}


}  // namespace

const char* const kMarketColumnNames[11] = {"Date",     "Advancing",       "Declining",       "Unchanged",
                                            "Total",    "NewHighs",        "NewLows",         "AdvancingVolume",
                                            "DecliningVolume", "UnchangedVolume", "TotalVolume"};

namespace {

bool export_market(const ExportOptions& options, std::string* csv, std::string* message) {
  char path[80];
  market_data_path(path, sizeof path);
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path, &bytes) || bytes.size() < static_cast<size_t>(kMarketSlotSize)) {
    *message = std::string("cannot read the market data file ") + path;
    return false;
  }
  *csv += csv_line(std::vector<std::string>(kMarketColumnNames, kMarketColumnNames + 11));
  const DayNumber first = get_word_biased(bytes.data(), kMarketFirstDateOffset);
  for (int32_t d = first + 1; d <= options.to && d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4 || d < options.from) continue;
    const int32_t slot = market_slot_of(first, static_cast<DayNumber>(d));
    const size_t at = static_cast<size_t>(slot) * kMarketSlotSize;
    if (slot < 1) continue;
    if (at + kMarketSlotSize > bytes.size()) break;
    const uint8_t* r = bytes.data() + at;
    bool stored = false;
    for (int i = 0; i < kMarketSlotSize; ++i) stored = stored || r[i] != 0;
    if (!stored) continue;
    std::vector<std::string> row = {iso_date_text(d)};
    for (int w = 0; w < 6; ++w) row.push_back(std::to_string(get_uword(r, 2 * w)));
    for (int l = 0; l < 4; ++l) row.push_back(std::to_string(static_cast<uint32_t>(get_long(r, 12 + 4 * l))));
    *csv += csv_line(row);
  }
  return true;
}

}  // namespace

bool export_csv(const ExportOptions& options, std::string* csv, std::string* message) {
  if (options.what == "prices") return export_prices(options, csv, message);
  if (options.what == "tickers") return export_tickers(csv, message);
  return export_market(options, csv, message);
}

const char* const kExportHelp =
    "usage: vrn export prices SYMBOL... | --all  [--from DATE] [--to DATE] [-o FILE] [-C DIR]\n"
    "       vrn export tickers [-o FILE] [-C DIR]\n"
    "       vrn export market [--from DATE] [--to DATE] [-o FILE] [-C DIR]\n"
    "Writes the package's data as CSV (RFC 4180, a header line, CRLF line ends),\n"
    "one row per stored trading day, dates as YYYY-MM-DD:\n"
    "  prices   Symbol,Date,Open,High,Low,Close,Volume (and OpenInt for futures and\n"
    "           options): prices as exact decimals of the storage type (a 32nds\n"
    "           price 12 5/32 as 12.15625, 2 decimals for D, 4 for 4); --all: every\n"
    "           security of the master ticker list\n"
    "  tickers  the master ticker list, one row per security, sixteen fields\n"
    "  market   the breadth figures of MKTDATA.DAT (the index values are the\n"
    "           prices of INDU NYA SPX)\n"
    "DATE as YYYY-MM-DD, YYYYMMDD or in the package's date order.  The output goes to\n"
    "standard output, or to FILE.  `vrn import` reads these files back to the same\n"
    "bytes.  Takes the package lock shared: other readers may run, no writer.\n"
    "Exit codes: 0 written, 2 could not (no package, lock held, file unreadable).\n";

int run_export_command(int argc, char** argv) {
  ExportOptions options;
  std::string output, directory, from_text, to_text;
  bool bad = argc < 2;
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string a = argv[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      std::fputs(kExportHelp, stdout);
      return kExitClean;
    } else if (i == 1) {
      options.what = a;
      bad = a != "prices" && a != "tickers" && a != "market";
    } else if (a == "--all") {
      options.all = true;
    } else if (a == "-o" || a == "-C" || a == "--from" || a == "--to") {
      if (!option_value(argc, argv, &i, &value)) {
        bad = true;
      } else if (a == "-o") {
        output = value;
      } else if (a == "-C") {
        directory = value;
      } else {
        // Read once the package's date order is known.
        (a == "--from" ? from_text : to_text) = value;
      }
    } else if (!a.empty() && a[0] == '-') {
      bad = true;
    } else {
      options.symbols.push_back(a);
    }
  }
  if (bad) {
    std::fputs("vrn export: give prices SYMBOL...|--all, tickers or market; vrn export --help tells more\n", stderr);
    return kExitFailed;
  }
  start_tool_machine();
  // A file named relative to where the command was given, not to the package.
  if (!output.empty()) output = host::path_from_current(output);
  PackageLock lock;
  std::string message;
  if (!open_package(directory, "vrn export", host::LockKind::shared, &lock, &message)) {
    std::fprintf(stderr, "vrn export: %s\n", message.c_str());
    return kExitFailed;
  }
  for (const std::string* text : {&from_text, &to_text}) {
    int32_t day = 0;
    if (text->empty()) continue;
    if (!parse_any_date(*text, &day)) {
      std::fprintf(stderr, "vrn export: %s is no date\n", text->c_str());
      release_package_lock(&lock);
      return kExitFailed;
    }
    (text == &from_text ? options.from : options.to) = day;
  }
  if (options.what == "prices" && options.symbols.empty() && !options.all) {
    std::fputs("vrn export prices: name the securities, or --all\n", stderr);
    release_package_lock(&lock);
    return kExitFailed;
  }
  std::string csv;
  const bool ok = export_csv(options, &csv, &message);
  release_package_lock(&lock);
  if (!ok) {
    std::fprintf(stderr, "vrn export: %s\n", message.c_str());
    return kExitFailed;
  }
  std::FILE* out = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (out == nullptr || std::fwrite(csv.data(), 1, csv.size(), out) != csv.size()) {
    std::fprintf(stderr, "vrn export: cannot write %s\n", output.c_str());
    if (out != nullptr && out != stdout) std::fclose(out);
    return kExitFailed;
  }
  if (out != stdout && std::fclose(out) != 0) {
    std::fprintf(stderr, "vrn export: cannot write %s\n", output.c_str());
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace vrn::data_io
