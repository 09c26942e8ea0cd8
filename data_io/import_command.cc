// `vrn import`; see import_command.h.
//
// Every file is read whole and checked whole before anything is written,
// so a dry run reports exactly what an import would do.  The writes of
// one security (its list record, its ticker data file) are one change
// (ImportChange below); the list import and the market import are one
// change each (MKTDATA.DAT alone; the index values are the prices of
// INDU, NYA, SPX).
#include "data_io/import_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "data_io/csv.h"
#include "data_io/export_command.h"
#include "data_io/package_access.h"
#include "data_io/price_image.h"
#include "data_io/ticker_list.h"
#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/shell_services.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/frame/package_recovery.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::data_io {
namespace {

// ---- reading ----

bool read_text_file(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// A column name reduced to its letters and digits, lower case:
// "<DTYYYYMMDD>" -> "dtyyyymmdd", "Adj Close" -> "adjclose".
std::string column_key(const std::string& name) {
  std::string key;
  for (unsigned char c : name)
    if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
  return key;
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string field_at(const std::vector<std::string>& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.size() ? trimmed(row[static_cast<size_t>(column)]) : std::string();
}

bool parse_count(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty()) {
    *value = 0;
    return true;
  }
  uint64_t v = 0;
  size_t i = 0;
  if (text[0] == '+') ++i;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.') {
      // "1200.0" is a whole count; "1200.5" is not.
      for (size_t j = i + 1; j < text.size(); ++j)
        if (text[j] != '0') return false;
      break;
    }
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > limit) return false;
  }
  *value = v;
  return true;
}

struct Table {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  std::map<std::string, int> columns;  // column key -> index
};

bool read_table(const std::string& path, Table* table, ImportReport* report, std::string* message) {
  std::string text;
  if (!read_text_file(path, &text)) {
    *message = "cannot read " + path;
    return false;
  }
  const std::string_view body = without_bom(text);
  CsvReader reader(body, detect_separator(first_line(body)));
  std::vector<std::string> fields;
  int line = 0;
  bool open_quote = false;
  if (!reader.next(&fields, &line, &open_quote)) {
    *message = path + " is empty";
    return false;
  }
  for (size_t c = 0; c < fields.size(); ++c) {
    const std::string key = column_key(fields[c]);
    if (!key.empty() && !table->columns.count(key)) table->columns[key] = static_cast<int>(c);
  }
  while (reader.next(&fields, &line, &open_quote)) {
    if (open_quote) {
      report->refusals.push_back({path, line, "unparseable text: a quote is never closed"});
      ++report->refused;
      break;
    }
    table->rows.push_back(fields);
    table->lines.push_back(line);
  }
  return true;
}

int column_of(const Table& t, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    auto it = t.columns.find(k);
    if (it != t.columns.end()) return it->second;
  }
  return -1;
}

void refuse(ImportReport* report, const std::string& file, int line, const std::string& reason) {
  report->refusals.push_back({file, line, reason});
  ++report->refused;
}

std::string storage_name(char t) {
  switch (t) {
    case 'F': return "F (32nds)";
    case 'D': return "D (2 decimals)";
    case '4': return "4 (4 decimals)";
    case 'I': return "I (whole numbers)";
    default: return std::string(1, t);
  }
}

// ---- one change ----

// The change of one security (or of the list, or of the market data): the
// package's change when its journal can take the data directories, else
// a change of the one data directory with its own journal there.  Both
// are played back by the next program to start on the package.
class ImportChange {
 public:
  bool begin(const char* directory, std::string* message) {
    if (package_.begin()) return true;
    layer_ = host::selected_change_file_system();
    if (layer_ == nullptr) return true;  // a test's own file system: writes go straight through
    const host::FileResult r = layer_->begin_change(journal_path(directory), host::change_durability());
    if (!r.ok()) {
      layer_ = nullptr;
      *message = "cannot begin the change (error " + std::to_string(r.error) + ")";
      return false;
    }
    return true;
  }
  // Lands the change when `ok`, else throws it away; true when it landed.
  bool end(bool ok, std::string* message) {
    if (package_.is_open()) {
      if (!ok) {
        package_.abandon();
        return false;
      }
      const int error = package_.commit();
      if (error != 0) *message = "the change did not land (error " + std::to_string(error) + "); nothing of it was written";
      return error == 0;
    }
    if (layer_ == nullptr) return ok;
    host::ChangeFileSystem* layer = layer_;
    layer_ = nullptr;
    if (!ok) {
      layer->abandon_change();
      layer->commit_change();  // ends the abandoned change
      return false;
    }
    const host::FileResult r = layer->commit_change();
    if (r.ok() || r.value == 2) return true;
    *message = "the change did not land (error " + std::to_string(r.error) + "); nothing of it was written";
    return false;
  }

 private:
  static std::string journal_path(const char* directory) {
    return host::host_path(std::string(directory) + kDirectoryJournalName);
  }
  PackageChange package_;
  host::ChangeFileSystem* layer_ = nullptr;
};

// Field buffers of a list record for the price file calls.
struct ListBuffers {
  char fields[kListFieldCount + 1][40] = {};
  char* list[kListFieldCount + 1];
  explicit ListBuffers(const ListRecord& r) {
    for (int f = 0; f <= kListFieldCount; ++f) list[f] = fields[f];
    for (int f = 1; f <= kListFieldCount; ++f)
      std::memcpy(fields[f], r.fields[f].data(), std::min(r.fields[f].size(), static_cast<size_t>(list_field_width(f))));
  }
};

// The record the list function gives a new security.
ListRecord new_security_record(const std::string& symbol, DayNumber first) {
  ListRecord r;
  r.fields[1] = symbol;
  r.fields[3] = "S";
  r.fields[4] = settings.default_storage_type[0] != '\0' ? settings.default_storage_type : "D";
  r.fields[5] = settings.default_display_type[0] != '\0' ? settings.default_display_type : r.fields[4];
  r.fields[8] = "N";
  r.fields[9] = "A";
  r.fields[10] = std::to_string(first);
  return r;
}

// ---- prices ----

struct PriceRow {
  int line = 0;
  int32_t day = 0;
  std::string open, high, low, close, volume, second;
};

struct PriceLayout {
  int symbol = -1, date = -1, open = -1, high = -1, low = -1, close = -1, volume = -1, second = -1;
};

bool price_layout(const Table& t, PriceLayout* l) {
  l->symbol = column_of(t, {"symbol", "ticker"});
  l->date = column_of(t, {"date", "dtyyyymmdd", "day", "timestamp"});
  l->open = column_of(t, {"open"});
  l->high = column_of(t, {"high"});
  l->low = column_of(t, {"low"});
  l->close = column_of(t, {"close"});
  l->volume = column_of(t, {"volume", "vol"});
  l->second = column_of(t, {"openint", "openinterest", "oi"});
  return l->date >= 0 && l->open >= 0 && l->high >= 0 && l->low >= 0 && l->close >= 0;
}

std::string symbol_of_file(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return upper(name);
}

struct Security {
  std::vector<PriceRow> rows;
  std::string file;  // the CSV file the rows came from (the first one)
};

// Checks and writes the rows of one security.
void import_security(const std::string& symbol, Security& sec, const ImportOptions& options, ImportReport* report,
                     int64_t* done, int64_t total, ImportProgress progress) {
  const std::string& file = sec.file;
  auto refuse_all = [&](const std::string& reason) {
    for (const PriceRow& r : sec.rows) refuse(report, file, r.line, reason);
  };
  if (!is_file_symbol(symbol.c_str()) || symbol.size() > 8) {
    refuse_all("unparseable text: " + symbol + " is no symbol of the package (1 to 8 characters, no \\ / : ..)");
    return;
  }
  ListRecord listed;
  const bool in_list = find_list_record(symbol, &listed);
  TickerImage image;
  const int loaded = load_ticker_image(symbol.c_str(), &image);
  if (loaded > 0) {
    refuse_all("the ticker data file of " + symbol + " cannot be read");
    return;
  }
  if (loaded == 0 && !in_list) {
    refuse_all(symbol + " has a ticker data file but no master ticker list record");
    return;
  }
  const bool new_security = !in_list;
  char storage = image.storage_type, security = image.security_type;
  DayNumber first = image.first_date;
  if (in_list && loaded < 0) {
    storage = listed.fields[4].empty() ? 'D' : listed.fields[4][0];
    security = listed.fields[3].empty() ? 'S' : listed.fields[3][0];
    first = day_number_from_digits(listed.fields[10].c_str());
  }
  if (new_security) {
    storage = settings.default_storage_type[0] != '\0' ? settings.default_storage_type[0] : 'D';
    security = 'S';
  }
  std::stable_sort(sec.rows.begin(), sec.rows.end(), [](const PriceRow& a, const PriceRow& b) { return a.day < b.day; });
  struct Good {
    int32_t day;
    PriceRecord record;
  };
  std::vector<Good> good;
  std::map<int32_t, int> seen;
  if (new_security) {
    for (const PriceRow& r : sec.rows)
      if (is_trading_day(r.day) && r.day <= settings.current_date) {
        first = static_cast<DayNumber>(r.day);
        break;
      }
  }
  for (const PriceRow& r : sec.rows) {
    if (progress != nullptr && ++*done % 4096 == 0) progress(*done, total);
    if (auto it = seen.find(r.day); it != seen.end()) {
      refuse(report, file, r.line, "the same day again (line " + std::to_string(it->second) + ")");
      continue;
    }
    seen[r.day] = r.line;
    if (!is_trading_day(r.day)) {
      refuse(report, file, r.line, "weekend or holiday: " + iso_date_text(r.day));
      continue;
    }
    if (r.day > settings.current_date) {
      refuse(report, file, r.line, "after the current date " + iso_date_text(settings.current_date));
      continue;
    }
    if (!new_security && r.day < first) {
      refuse(report, file, r.line, "before the file's first date " + iso_date_text(first));
      continue;
    }
    PriceRecord rec;
    const std::string* texts[4] = {&r.open, &r.high, &r.low, &r.close};
    double* values[4] = {&rec.open, &rec.high, &rec.low, &rec.close};
    bool ok = true;
    for (int p = 0; p < 4 && ok; ++p) {
      if (!parse_price(*texts[p], storage, values[p])) {
        refuse(report, file, r.line,
               "a price the storage type " + storage_name(storage) + " cannot hold: \"" + *texts[p] + "\"");
        ok = false;
      }
    }
    if (!ok) continue;
    if (rec.high < rec.low) {
      refuse(report, file, r.line, "high below low");
      continue;
    }
    uint64_t volume = 0, second = 0;
    if (!parse_count(r.volume, 4294967295u, &volume)) {
      refuse(report, file, r.line, "a volume the file cannot hold: \"" + r.volume + "\"");
      continue;
    }
    if (has_second_count(security) && !parse_count(r.second, 4294967295u, &second)) {
      refuse(report, file, r.line, "an open interest the file cannot hold: \"" + r.second + "\"");
      continue;
    }
    rec.volume = static_cast<int32_t>(static_cast<uint32_t>(volume));
    rec.second_count = static_cast<int32_t>(static_cast<uint32_t>(second));
    // A day stored with the same values is left alone.
    StoredDay stored;
    if (loaded == 0 && stored_day(image, r.day, &stored) && stored.stored &&
        price_text(stored.open, storage) == price_text(rec.open, storage) &&
        price_text(stored.high, storage) == price_text(rec.high, storage) &&
        price_text(stored.low, storage) == price_text(rec.low, storage) &&
        price_text(stored.close, storage) == price_text(rec.close, storage) &&
        stored.volume == static_cast<uint32_t>(volume) && stored.second_count == static_cast<uint32_t>(second)) {
      ++report->unchanged;
      continue;
    }
    good.push_back({r.day, rec});
  }
  if (good.empty()) return;
  if (options.dry_run) {
    report->written += static_cast<int64_t>(good.size());
    if (new_security) report->added_securities.push_back(symbol);
    return;
  }
  std::string message;
  ImportChange change;
  if (!change.begin(settings.ticker_data_path, &message)) {
    report->failures.push_back(symbol + ": " + message);
    report->refused += static_cast<int64_t>(good.size());
    return;
  }
  bool ok = true;
  std::string step;
  if (new_security) {
    const ListRecord record = new_security_record(symbol, first);
    ListBuffers b(record);
    int16_t handle = -1;
    ok = store_list_record(record);
    step = "storing it in the master ticker list";
    if (ok) {
      step = "creating its ticker data file";
      ok = create_ticker_file(0, b.list, first, &handle) == 0 && close_checked(handle) == 0;
    }
  } else if (loaded < 0) {
    ListBuffers b(listed);
    int16_t handle = -1;
    step = "creating its ticker data file";
    ok = create_ticker_file(0, b.list, first, &handle) == 0 && close_checked(handle) == 0;
  }
  if (ok) {
    step = "writing its ticker data file";
    PriceFile pf;
    int16_t handle = -1;
    ok = open_price_file(symbol.c_str(), 1, &pf, &handle) == 0;
    if (ok) {
      bool reload = true;
      for (const Good& g : good) {
        if (write_price_day(&pf, reload ? 1 : 0, handle, static_cast<DayNumber>(g.day), g.record) != 0) {
          ok = false;
          break;
        }
        reload = false;
      }
      if (close_price_file(&pf, handle, settings.current_date, 1) != 0) ok = false;
    }
  }
  close_ticker_list();
  if (!change.end(ok, &message)) {
    report->failures.push_back(symbol + ": nothing written (" + (ok ? message : "failed " + step) + ")");
    report->refused += static_cast<int64_t>(good.size());
    return;
  }
  report->written += static_cast<int64_t>(good.size());
  if (new_security) report->added_securities.push_back(symbol);
}

bool import_prices(const ImportOptions& options, ImportReport* report, std::string* message, ImportProgress progress) {
  std::map<std::string, Security> securities;
  int64_t total = 0;
  for (const std::string& path : options.files) {
    Table t;
    if (!read_table(path, &t, report, message)) return false;
    PriceLayout l;
    if (!price_layout(t, &l)) {
      *message = path + ": the header line names no Date, Open, High, Low and Close columns";
      return false;
    }
    const std::string file_symbol = options.symbol.empty() ? symbol_of_file(path) : upper(options.symbol);
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const std::vector<std::string>& row = t.rows[i];
      const int line = t.lines[i];
      PriceRow r;
      r.line = line;
      const std::string date = field_at(row, l.date);
      if (!parse_any_date(date, &r.day)) {
        refuse(report, path, line, "unparseable text: \"" + date + "\" is no date");
        continue;
      }
      if (r.day < INT16_MIN || r.day > INT16_MAX) {
        refuse(report, path, line, "a date the package cannot hold: " + date);
        continue;
      }
      r.open = field_at(row, l.open);
      r.high = field_at(row, l.high);
      r.low = field_at(row, l.low);
      r.close = field_at(row, l.close);
      r.volume = field_at(row, l.volume);
      r.second = field_at(row, l.second);
      std::string symbol = l.symbol >= 0 ? upper(field_at(row, l.symbol)) : file_symbol;
      // The classic layout's tickers may carry a market suffix ("ACME.US").
      if (l.symbol >= 0 && t.columns.count("dtyyyymmdd")) {
        const size_t dot = symbol.find('.');
        if (dot != std::string::npos) symbol = symbol.substr(0, dot);
      }
      if (symbol.empty()) {
        refuse(report, path, line, "unparseable text: no symbol");
        continue;
      }
      Security& s = securities[symbol];
      if (s.file.empty()) s.file = path;
      s.rows.push_back(r);
      ++total;
    }
  }
  // Every year the rows touch is in the holiday file before any change
  // begins (a year missing is computed and stored there, outside the
  // ticker data directory that a change may write).
  for (auto& [symbol, s] : securities)
    for (const PriceRow& r : s.rows) is_trading_day(r.day);
  int64_t done = 0;
  for (auto& [symbol, s] : securities) import_security(symbol, s, options, report, &done, total, progress);
  if (progress != nullptr) progress(total, total);
  close_ticker_list();
  return true;
}

// ---- tickers ----

bool import_tickers(const ImportOptions& options, ImportReport* report, std::string* message) {
  struct Planned {
    ListRecord record;
    int line;
    bool is_new;
    bool restart;  // the file has no data and moves to the record's first date
    bool create;   // no ticker data file yet
    bool sync;     // the header fields follow the record
  };
  std::vector<Planned> plan;
  for (const std::string& path : options.files) {
    Table t;
    if (!read_table(path, &t, report, message)) return false;
    int columns[kListFieldCount + 1];
    for (int f = 1; f <= kListFieldCount; ++f) columns[f] = column_of(t, {column_key(kListColumnNames[f]).c_str()});
    if (columns[1] < 0) columns[1] = column_of(t, {"ticker"});
    if (columns[1] < 0) {
      *message = path + ": the header line names no Symbol column";
      return false;
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const std::vector<std::string>& row = t.rows[i];
      const int line = t.lines[i];
      const std::string symbol = upper(field_at(row, columns[1]));
      if (symbol.empty() || symbol.size() > 8 || !is_file_symbol(symbol.c_str())) {
        refuse(report, path, line, "unparseable text: \"" + symbol + "\" is no symbol of the package");
        continue;
      }
      if (!seen.insert(symbol).second) {
        refuse(report, path, line, symbol + " again");
        continue;
      }
      ListRecord old;
      const bool exists = find_list_record(symbol, &old);
      ListRecord r = exists ? old : new_security_record(symbol, static_cast<DayNumber>(settings.current_date));
      std::string bad;
      for (int f = 2; f <= kListFieldCount && bad.empty(); ++f) {
        if (columns[f] < 0) continue;
        std::string v = row.size() > static_cast<size_t>(columns[f]) ? row[static_cast<size_t>(columns[f])] : "";
        if (f != 2) v = trimmed(v);
        // A ticker always has a first data date: an empty one keeps the
        // record's (a new record's is the current date).
        if (f == 10 && v.empty()) continue;
        if (is_list_date_field(f) && !v.empty()) {
          int32_t d = 0;
          if (!parse_any_date(v, &d) || d < INT16_MIN || d > INT16_MAX) {
            bad = "unparseable text: " + std::string(kListColumnNames[f]) + " \"" + v + "\" is no date";
            break;
          }
          v = std::to_string(d);
        }
        if (v.size() > static_cast<size_t>(list_field_width(f))) {
          bad = std::string(kListColumnNames[f]) + " longer than " + std::to_string(list_field_width(f)) + " characters";
          break;
        }
        r.fields[f] = v;
      }
      if (bad.empty() && (r.fields[4].empty() || std::strchr("FID4", r.fields[4][0]) == nullptr))
        bad = "a storage type that is none of F, I, D, 4";
      if (!bad.empty()) {
        refuse(report, path, line, bad);
        continue;
      }
      bool same = exists;
      for (int f = 1; f <= kListFieldCount && same; ++f) same = r.fields[f] == old.fields[f];
      if (same) {
        ++report->unchanged;
        continue;
      }
      TickerImage image;
      const int loaded = load_ticker_image(symbol.c_str(), &image);
      if (loaded > 0) {
        refuse(report, path, line, "the ticker data file of " + symbol + " cannot be read");
        continue;
      }
      Planned p{r, line, !exists, false, loaded < 0, loaded == 0};
      if (loaded == 0) {
        bool holds = false;
        for (size_t b = kPriceBlockSize; b < image.bytes.size() && !holds; ++b) holds = image.bytes[b] != 0;
        const DayNumber first = day_number_from_digits(r.fields[10].c_str());
        const bool shape_changes = r.fields[3] != image.fields[3] || r.fields[4] != image.fields[4];
        if (holds && (shape_changes || first != image.first_date)) {
          refuse(report, path, line,
                 symbol + " has data: its security type, storage type and first data date change only "
                          "through the list function");
          continue;
        }
        p.restart = first != image.first_date;
      }
      plan.push_back(p);
    }
  }
  if (plan.empty()) return true;
  // Changed records first, then the new ones in the order of the file: a
  // list exported from a package and imported into a new one (which has
  // the index tickers) is then built in the order it was, key for key.
  std::stable_partition(plan.begin(), plan.end(), [](const Planned& p) { return !p.is_new; });
  if (options.dry_run) {
    for (const Planned& p : plan) {
      ++report->written;
      if (p.is_new) report->added_securities.push_back(p.record.fields[1]);
    }
    return true;
  }
  ImportChange change;
  if (!change.begin(settings.ticker_data_path, message)) return false;
  bool ok = true;
  std::string failed;
  for (const Planned& p : plan) {
    ListBuffers b(p.record);
    const DayNumber first = day_number_from_digits(p.record.fields[10].c_str());
    ok = store_list_record(p.record);
    if (ok && p.create) {
      int16_t handle = -1;
      ok = create_ticker_file(0, b.list, first, &handle) == 0 && close_checked(handle) == 0;
    }
    if (ok && p.restart) ok = restart_empty_ticker_file(p.record.fields[1].c_str(), first) == 0;
    if (ok && p.sync) ok = sync_ticker_file_header(b.list, kListFieldOffsets) == 0;
    if (!ok) {
      failed = p.record.fields[1];
      break;
    }
  }
  close_ticker_list();
  if (!change.end(ok, message)) {
    report->failures.push_back("the list: nothing written (" + (ok ? *message : "failed at " + failed) + ")");
    report->refused += static_cast<int64_t>(plan.size());
    return true;
  }
  for (const Planned& p : plan) {
    ++report->written;
    if (p.is_new) report->added_securities.push_back(p.record.fields[1]);
  }
  return true;
}

// ---- market ----


bool import_market(const ImportOptions& options, ImportReport* report, std::string* message) {
  char path[80];
  market_data_path(path, sizeof path);
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path, &bytes) || bytes.size() < static_cast<size_t>(kMarketBlockSize)) {
    *message = std::string("cannot read the market data file ") + path;
    return false;
  }
  DayNumber first = get_word_biased(bytes.data(), kMarketFirstDateOffset);
  DayNumber last = get_word_biased(bytes.data(), kMarketLastDateOffset);
  bool empty = last <= first;
  for (size_t i = kMarketSlotSize; i < bytes.size() && empty; ++i) empty = bytes[i] == 0;
  struct Row {
    int line;
    int32_t day;
    uint8_t slot[kMarketSlotSize];
  };
  std::vector<Row> rows;
  std::map<int32_t, int> seen;
  std::string file_of_rows;
  for (const std::string& csv : options.files) {
    Table t;
    if (!read_table(csv, &t, report, message)) return false;
    int columns[11];
    for (int c = 0; c < 11; ++c) columns[c] = column_of(t, {column_key(kMarketColumnNames[c]).c_str()});
    for (int c = 0; c < 11; ++c) {
      if (columns[c] < 0) {
        *message = csv + ": the header line names no " + kMarketColumnNames[c] + " column";
        return false;
      }
    }
    file_of_rows = csv;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const int line = t.lines[i];
      Row r{line, 0, {}};
      const std::string date = field_at(t.rows[i], columns[0]);
      if (!parse_any_date(date, &r.day) || r.day < INT16_MIN || r.day > INT16_MAX) {
        refuse(report, csv, line, "unparseable text: \"" + date + "\" is no date");
        continue;
      }
      std::string bad;
      for (int c = 1; c <= 10 && bad.empty(); ++c) {
        uint64_t v = 0;
        const std::string text = field_at(t.rows[i], columns[c]);
        if (!parse_count(text, c <= 6 ? 65535u : 4294967295u, &v)) {
          bad = std::string("a figure the file cannot hold: ") + kMarketColumnNames[c] + " \"" + text + "\"";
        } else if (c <= 6) {
          put_word(r.slot, 2 * (c - 1), static_cast<int32_t>(v));
        } else {
          put_long_le(r.slot, 12 + 4 * (c - 7), static_cast<int32_t>(static_cast<uint32_t>(v)));
        }
      }
      if (!bad.empty()) {
        refuse(report, csv, line, bad);
        continue;
      }
      rows.push_back(r);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.day < b.day; });
  for (const Row& r : rows) is_trading_day(r.day);
  // An empty file starts on the trading day before its first figures, as
  // a new package's does.
  if (empty) {
    for (const Row& r : rows) {
      if (is_trading_day(r.day) && r.day <= settings.current_date) {
        const int32_t before = previous_trading_day(r.day);
        if (before >= INT16_MIN && before < first) {
          first = static_cast<DayNumber>(before);
          last = first;
        }
        break;
      }
    }
  }
  std::vector<const Row*> good;
  for (const Row& r : rows) {
    if (auto it = seen.find(r.day); it != seen.end()) {
      refuse(report, file_of_rows, r.line, "the same day again (line " + std::to_string(it->second) + ")");
      continue;
    }
    seen[r.day] = r.line;
    if (!is_trading_day(r.day)) {
      refuse(report, file_of_rows, r.line, "weekend or holiday: " + iso_date_text(r.day));
    } else if (r.day > settings.current_date) {
      refuse(report, file_of_rows, r.line, "after the current date " + iso_date_text(settings.current_date));
    } else if (r.day <= first) {
      refuse(report, file_of_rows, r.line, "before the file's first date " + iso_date_text(first + 1));
    } else {
      const size_t at = static_cast<size_t>(market_slot_of(first, static_cast<DayNumber>(r.day))) * kMarketSlotSize;
      if (!empty && at + kMarketSlotSize <= bytes.size() && std::memcmp(bytes.data() + at, r.slot, kMarketSlotSize) == 0) {
        ++report->unchanged;
      } else {
        good.push_back(&r);
      }
    }
  }
  if (good.empty()) return true;
  if (options.dry_run) {
    report->written += static_cast<int64_t>(good.size());
    return true;
  }
  // The new image: grown by whole blocks, the header's dates moved on.
  std::vector<uint8_t> image = bytes;
  if (empty) {
    put_word(image.data(), kMarketFirstDateOffset, first);
    put_word(image.data(), kMarketLastDateOffset, first);
    put_word(image.data(), kMarketLastFinalDateOffset, first);
  }
  for (const Row* r : good) {
    const size_t at = static_cast<size_t>(market_slot_of(first, static_cast<DayNumber>(r->day))) * kMarketSlotSize;
    if (at + kMarketSlotSize > image.size())
      image.resize((at + kMarketSlotSize + kMarketBlockSize - 1) / kMarketBlockSize * kMarketBlockSize, 0);
    std::memcpy(image.data() + at, r->slot, kMarketSlotSize);
    if (r->day > last) last = static_cast<DayNumber>(r->day);
  }
  put_word(image.data(), kMarketLastDateOffset, last);
  put_word(image.data(), kMarketLastFinalDateOffset, last);
  ImportChange change;
  if (!change.begin(settings.market_data_path, message)) return false;
  bool ok = false;
  const int16_t handle = host::dos_open(path, host::OpenMode::read_write).handle();
  if (handle >= 5) {
    ok = true;
    // Only the blocks that differ are written.
    for (size_t b = 0; b * kMarketBlockSize < image.size() && ok; ++b) {
      const size_t at = b * kMarketBlockSize;
      if (at + kMarketBlockSize <= bytes.size() && std::memcmp(image.data() + at, bytes.data() + at, kMarketBlockSize) == 0)
        continue;
      ok = write_page(handle, static_cast<uint16_t>(b + 1), image.data() + at) == 0;
    }
    if (close_checked(handle) != 0) ok = false;
  }
  if (!change.end(ok, message)) {
    report->failures.push_back(std::string(path) + ": nothing written" + (ok ? " (" + *message + ")" : ""));
    report->refused += static_cast<int64_t>(good.size());
    return true;
  }
  report->written += static_cast<int64_t>(good.size());
  return true;
}

}  // namespace

bool import_csv(const ImportOptions& options, ImportReport* report, std::string* message, ImportProgress progress) {
  const bool ok = options.what == "prices"    ? import_prices(options, report, message, progress)
                  : options.what == "tickers" ? import_tickers(options, report, message)
                                              : import_market(options, report, message);
  // The files are done with: no journal stays behind the import.
  if (host::ChangeFileSystem* change = host::selected_change_file_system()) change->checkpoint_all();
  return ok;
}

std::string import_report_text(const ImportReport& report, bool dry_run) {
  std::string text;
  for (const Refusal& r : report.refusals) text += r.file + ":" + std::to_string(r.line) + ": refused: " + r.reason + "\n";
  for (const std::string& f : report.failures) text += "not written: " + f + "\n";
  if (!report.added_securities.empty()) {
    text += dry_run ? "would add to the master ticker list:" : "added to the master ticker list:";
    for (const std::string& s : report.added_securities) text += " " + s;
    text += "\n";
  }
  text += std::string(dry_run ? "dry run: " : "") + std::to_string(report.written) + (dry_run ? " rows to write, " : " rows written, ") +
          std::to_string(report.refused) + " refused, " + std::to_string(report.unchanged) + " unchanged\n";
  return text;
}

const char* const kImportHelp =
    "usage: vrn import prices FILE... [--symbol SYM] [--dry-run] [-C DIR]\n"
    "       vrn import tickers FILE... [--dry-run] [-C DIR]\n"
    "       vrn import market FILE... [--dry-run] [-C DIR]\n"
    "Reads CSV files into the package.  The header line tells the layout:\n"
    "  prices   Date,Open,High,Low,Close[,Adj Close],Volume in any order and case,\n"
    "           optionally with a Symbol or Ticker column holding many securities\n"
    "           (else --symbol SYM, else the file's name before its first dot), or\n"
    "           <TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>;\n"
    "           OpenInt for futures and options.  Adj Close is not stored.\n"
    "  tickers  Symbol and any of the columns of vrn export tickers\n"
    "  market   Date and the ten breadth columns of vrn export market\n"
    "Comma, semicolon or tab separated, fields quoted or not; dates as YYYY-MM-DD,\n"
    "YYYYMMDD or in the package's date order.  A security not in the master ticker\n"
    "list is added as the list function adds one (type S, the default storage and\n"
    "display types, status A), its ticker data file starting on its first imported\n"
    "day.  Each row that cannot be placed is refused with its line number and reason\n"
    "(weekend or holiday, before the file's first date, after the current date, high\n"
    "below low, a price or volume the storage type cannot hold, unparseable text);\n"
    "a day already stored with the same values is unchanged.  The rows of one\n"
    "security are written as one change: all of them, or none when a write fails.\n"
    "  --dry-run  check and report only; nothing is written\n"
    "  -C DIR     the package directory (default: the current directory)\n"
    "Takes the package lock exclusive.  Exit codes: 0 all rows placed, 1 some rows\n"
    "refused or not written, 2 nothing could be done (no package, lock held, a file\n"
    "unreadable or of no known layout).\n";

int run_import_command(int argc, char** argv) {
  ImportOptions options;
  std::string directory;
  bool bad = argc < 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kImportHelp, stdout);
      return kExitClean;
    }
  }
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string a = argv[i];
    if (i == 1) {
      options.what = a;
      bad = a != "prices" && a != "tickers" && a != "market";
    } else if (a == "--dry-run") {
      options.dry_run = true;
    } else if (a == "--symbol") {
      bad = !option_value(argc, argv, &i, &options.symbol);
    } else if (a == "-C") {
      bad = !option_value(argc, argv, &i, &directory);
    } else if (!a.empty() && a[0] == '-') {
      bad = true;
    } else {
      options.files.push_back(host::path_from_current(a));
    }
  }
  if (bad || options.files.empty()) {
    std::fputs("vrn import: give prices, tickers or market and the CSV files; vrn import --help tells more\n", stderr);
    return kExitFailed;
  }
  start_tool_machine();
  PackageLock lock;
  std::string message;
  if (!open_package(directory, "vrn import", host::LockKind::exclusive, &lock, &message)) {
    std::fprintf(stderr, "vrn import: %s\n", message.c_str());
    return kExitFailed;
  }
  ImportReport report;
  const bool ok = import_csv(options, &report, &message);
  release_package_lock(&lock);
  std::fputs(import_report_text(report, options.dry_run).c_str(), stdout);
  if (!ok) {
    std::fprintf(stderr, "vrn import: %s\n", message.c_str());
    return kExitFailed;
  }
  return report.refused != 0 || !report.failures.empty() ? kExitFindings : kExitClean;
}

}  // namespace vrn::data_io
