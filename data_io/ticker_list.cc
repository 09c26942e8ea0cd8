// Reading and storing master ticker list records; see ticker_list.h.
#include "data_io/ticker_list.h"

#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/keyed/keyed_access.h"

namespace vrn::data_io {
namespace {

constexpr uint16_t kSlot = 0;

struct Buffers {
  char fields[kListFieldCount + 1][40] = {};
  char* list[kListFieldCount + 1];
  Buffers() {
    for (int f = 0; f <= kListFieldCount; ++f) list[f] = fields[f];
  }
  RecordMap map() {
    fill_shared_field_numbers();
    return RecordMap{list, kListFieldOffsets, shared_field_numbers, kListFieldCount, kListRecordLength};
  }
  void to_record(ListRecord* r) const {
    for (int f = 1; f <= kListFieldCount; ++f)
      r->fields[f] = std::string(fields[f], strnlen(fields[f], static_cast<size_t>(list_field_width(f))));
  }
  void from_record(const ListRecord& r) {
    std::memset(fields, 0, sizeof fields);
    for (int f = 1; f <= kListFieldCount; ++f)
      std::memcpy(fields[f], r.fields[f].data(), std::min(r.fields[f].size(), static_cast<size_t>(list_field_width(f))));
  }
};

bool list_open = false;

}  // namespace

const char* const kListColumnNames[kListFieldCount + 1] = {
    "",           "Symbol",       "Name",     "Type",       "Storage",         "Display",
    "Market",     "ReportCode",   "Options",  "Status",     "FirstDate",       "OptionBase",
    "DividendDate", "Dividend",   "Volatility", "OptionFirstDate", "OptionFileType",
};

bool is_list_date_field(int f) { return f == 10 || f == 12 || f == 15; }

bool open_ticker_list() {
  if (list_open) return true;
  Buffers b;
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%sTICLIST", settings.ticker_data_path);
  list_open = keyed_access(kSlot, 0, 'O', key, b.map()) == 0;
  return list_open;
}

void close_ticker_list() {
  if (!list_open) return;
  Buffers b;
  char key[kKeyBufferSize] = "TICLIST";
  keyed_access(kSlot, 0, 'C', key, b.map());
  list_open = false;
}

bool read_ticker_list(std::vector<ListRecord>* records) {
  records->clear();
  const bool was_open = list_open;
  if (!open_ticker_list()) return false;
  Buffers b;
  char key[kKeyBufferSize] = {};
  // Bounded by the largest record count a list can hold.
  for (int16_t r = keyed_access(kSlot, 0, 'F', key, b.map()); r > 0 && records->size() < 40000;
       r = keyed_access(kSlot, 0, 'N', key, b.map())) {
    ListRecord record;
    b.to_record(&record);
    records->push_back(record);
  }
  if (!was_open) close_ticker_list();
  return true;
}

bool find_list_record(const std::string& symbol, ListRecord* record) {
  if (!open_ticker_list()) return false;
  Buffers b;
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", symbol.c_str());
  if (keyed_access(kSlot, 0, 'G', key, b.map()) <= 0) return false;
  b.to_record(record);
  return true;
}

bool store_list_record(const ListRecord& record) {
  if (!open_ticker_list()) return false;
  Buffers b;
  b.from_record(record);
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s", record.fields[1].c_str());
  return keyed_access(kSlot, 0, 'S', key, b.map()) > 0;
}

}  // namespace vrn::data_io
