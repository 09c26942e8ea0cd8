// The master ticker list "TICLIST" (keyed pair in the ticker data
// directory) as the data subcommands read and add to it: 128-byte records
// of sixteen fields (the layout is in vrnmod1/ticker_record.h), key 0 the
// symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::data_io {

inline constexpr int kListFieldCount = 16;
inline constexpr uint16_t kListRecordLength = 128;
inline constexpr uint16_t kListFieldOffsets[19] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                                   56, 64, 67, 75, 80, 83, 91, 92, 127};
// The width of field f.
inline int list_field_width(int f) { return kListFieldOffsets[f + 1] - kListFieldOffsets[f]; }

// Column names of the fields 1 to 16, as `vrn export tickers` writes them.
extern const char* const kListColumnNames[kListFieldCount + 1];
// Date fields (the decimal digits of a day number), exported as ISO dates.
bool is_list_date_field(int f);

struct ListRecord {
  std::string fields[kListFieldCount + 1];  // fields 1 to 16, up to their first NUL
};

// Every record of the list, in symbol order.  False when the list cannot
// be opened (missing or damaged).
bool read_ticker_list(std::vector<ListRecord>* records);

// The list is opened in keyed slot 0 for the stores below.
bool open_ticker_list();
void close_ticker_list();
// The record of the symbol; false when it is not there.
bool find_list_record(const std::string& symbol, ListRecord* record);
// Stores the record (new or replacing the one of its symbol); false when
// the store failed or found no room.
bool store_list_record(const ListRecord& record);

}  // namespace vrn::data_io
