// Ticker data files (".DTA", one per ticker, in the ticker data directory)
// and group/sector data files (".IDD", one per group, in the group/sector
// data directory): their names, layouts, the open file descriptor, and the
// operations create, open, header synchronisation, read and write of one
// day, header rewrite, close, and the rebuild from a later first date.
//
// Both are sequences of 512-byte blocks numbered from 1: block 1 is the
// header, block 2 is unused (zero), daily records start in block 3.  A new
// file has five zero blocks before its header is written.  The record of
// day d lies at index k = weekday_number(d) - weekday_number(F), F being
// the file's first date; with s the record size and n = 512 / s records a
// block, record k is in block k / n + 3 at byte (k mod n) x s.  Every
// weekday has a slot; holidays and days without data stay zero.
//
// Ticker data file header (block 1 of a ".DTA" file):
//   offset width  content
//        0     8  symbol                      the first eleven fields
//        8    35  security or index name      of the ticker's master
//       43     1  security type code          ticker list record, at
//       44     1  storage type                the same offsets and
//       45     1  display type                widths, NUL-padded
//       46     2  market or exchange code
//       48     6  user report code
//       54     1  options flag, Y or N
//       55     1  status code, A or I
//       56     8  first data date (decimal digits of its day number)
//       64     3  option base symbol
//       67     5  "ZQORZ", written at creation
//       72     2  first date F
//       74     2  last date: the latest day with data
//       76     2  last end-of-day date: the latest day whose data is final
//       78   434  zero
//
// Group/sector data file header (block 1 of a ".IDD" file):
//        0     5  group symbol, without a leading "$"
//        5    35  name
//       40     1  type code
//       41     1  a second code
//       42     5  "ZGRPZ", written at creation
//       47     2  first date
//       49     2  last date
//       51     2  last end-of-day date
//       53    37  zero
//       90   400  member area, copied unchanged
//      490    22  zero
//
// Date words are written with put_word and read with get_word_biased (so a
// word written for day -3 reads back as 253; dates from 1980 on are
// unaffected).
//
// Daily record (by storage type t and security type y):
//   t            price field  s    s when y is 'F' or 'O'
//   'F', 'D'     3 bytes      16   20
//   '4', 'I'     4 bytes      20   24
//   other        2 bytes      12   16
// open, high, low, close packed by t (price_codes.h), the volume as an
// unsigned 32-bit number, and for y 'F' or 'O' a second unsigned 32-bit
// count carried unchanged.  Group/sector data files are written with
// 16-byte records, 32 a block: the prices packed as 'D' and the volume.
//
// Symbols are part of file names: a symbol that is empty, longer than 8
// characters, or holds "\", "/", ":" or ".." names no file; opening or
// creating by it behaves as for a file that does not exist.
//
// Result codes: 0 success; 1 a failure already shown to the user; -1 a
// missing file when the caller asked for a quiet open; write operations
// return the error number of the failed write.
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrn {

inline constexpr int kPriceBlockSize = 512;
inline constexpr uint16_t kHeaderBlock = 1;
inline constexpr uint16_t kFirstRecordBlock = 3;
inline constexpr uint16_t kNewFileBlocks = 5;
inline constexpr int kPricePathSize = 64;
inline constexpr int kSymbolWidth = 8;

inline constexpr const char* kTickerFileExtension = ".DTA";
inline constexpr const char* kGroupFileExtension = ".IDD";
inline constexpr const char* kRebuildTemporarySymbol = "QORTEMP";

// --- ticker data file header ---
inline constexpr int kTickerHeaderFieldCount = 11;
struct HeaderField {
  int16_t offset;
  int16_t width;
};
// Entry f (1 to 11) is ticker field f; entry 0 is not used.
inline constexpr HeaderField kTickerHeaderFields[kTickerHeaderFieldCount + 1] = {
    {0, 0},   {0, 8},  {8, 35}, {43, 1}, {44, 1}, {45, 1},
    {46, 2},  {48, 6}, {54, 1}, {55, 1}, {56, 8}, {64, 3},
};
inline constexpr int kTickerSignatureOffset = 67;
inline constexpr const char* kTickerSignature = "ZQORZ";
inline constexpr int kTickerFirstDateOffset = 72;
inline constexpr int kTickerLastDateOffset = 74;
inline constexpr int kTickerLastFinalDateOffset = 76;
// Ticker field numbers used by the price files.
inline constexpr int kFieldSymbol = 1, kFieldName = 2, kFieldSecurityType = 3,
                     kFieldStorageType = 4, kFieldDisplayType = 5, kFieldFirstDataDate = 10;

// --- group/sector data file header ---
inline constexpr HeaderField kGroupSymbolField = {0, 5};
inline constexpr HeaderField kGroupNameField = {5, 35};
inline constexpr HeaderField kGroupTypeField = {40, 1};
inline constexpr HeaderField kGroupSecondCodeField = {41, 1};
inline constexpr int kGroupSignatureOffset = 42;
inline constexpr const char* kGroupSignature = "ZGRPZ";
inline constexpr int kGroupFirstDateOffset = 47;
inline constexpr int kGroupLastDateOffset = 49;
inline constexpr int kGroupLastFinalDateOffset = 51;
inline constexpr int kGroupMemberOffset = 90;
inline constexpr int kGroupMemberBytes = 400;
inline constexpr int kGroupRecordSize = 16;
// Group field buffers: 1 symbol, 2 name, 3 type code, 4 second code,
// 5 first date (decimal digits), 7 the 400-byte member area.
inline constexpr int kGroupFieldSymbol = 1, kGroupFieldName = 2, kGroupFieldType = 3,
                     kGroupFieldSecondCode = 4, kGroupFieldFirstDate = 5, kGroupFieldMembers = 7;

// The header fields of an open ".DTA" file: the eleven text fields, each
// with its terminator (fields[f] is ticker field f), the three date words
// and the previous last date (the last date before the latest extension
// since the file was opened).
struct TickerHeader {
  char fields[kTickerHeaderFieldCount + 1][36] = {};
  DayNumber first_date = 0;
  DayNumber last_date = 0;
  DayNumber last_final_date = 0;
  DayNumber previous_last_date = 0;
};

// The header fields of an open ".IDD" file.
struct GroupHeader {
  char symbol[6] = {};
  char name[36] = {};
  char type_code[2] = {};
  char second_code[2] = {};
  DayNumber first_date = 0;
  DayNumber last_date = 0;
  DayNumber last_final_date = 0;
  DayNumber previous_last_date = 0;
  uint8_t members[kGroupMemberBytes] = {};
};

// One trading day in memory.
struct PriceRecord {
  double open = 0.0;
  double high = 0.0;
  double low = 0.0;
  double close = 0.0;
  int32_t volume = 0;        // unsigned 32-bit on disk
  int32_t second_count = 0;  // security types 'F' and 'O' only
};

inline constexpr int16_t kTickerDataFile = 0;
inline constexpr int16_t kGroupDataFile = 1;

// An open price file; the caller keeps the handle beside it.  The header
// memory belongs to the descriptor from open_price_file to close_price_file.
struct PriceFile {
  int16_t kind = kTickerDataFile;
  DayNumber first_date = 0;
  DayNumber last_date = 0;
  char symbol[9] = {};
  char name[40] = {};
  char security_type[2] = {};
  char storage_type[2] = {};  // "D" for a group file
  char display_type[2] = {};  // "D" for a group file
  TickerHeader* ticker_header = nullptr;  // kind 0
  GroupHeader* group_header = nullptr;    // kind 1
};

// --- names and placement ---

// True when the symbol may be part of a file name (see above).
bool is_file_symbol(const char* symbol);
// directory + symbol (+ "XX" for AUX, CON, PRN, NUL) + extension into
// `path` (kPricePathSize bytes).  0, or -1 when the symbol names no file
// or the name does not fit (path is then empty).
int16_t build_price_file_name(char* path, const char* directory, const char* symbol,
                              const char* extension);
// The ".DTA" name in the ticker data directory, or (group set) the ".IDD"
// name in the group/sector data directory, from Settings.
int16_t price_file_name(char* path, const char* symbol, int16_t group);

// Monday to Friday of a week count 0 to 4 above its Monday; Saturday and
// Sunday take the number of the following Monday.
int32_t weekday_number(int32_t day);
// Record size for a storage type and security type (table above).
int16_t price_record_size(char storage_type, char security_type);
// True for security types 'F' and 'O' (records carry the second count).
bool has_second_count(char security_type);

// The decimal digits of a first data date field read as a day number
// (an optional leading "-", digits up to the first other character, kept
// to 16 bits); 0 for an empty text.
DayNumber day_number_from_digits(const char* text);

struct PriceSlot {
  int32_t index = 0;   // k; negative for a day before the first date
  uint16_t block = 0;  // 0 when the day lies before the first date
  int16_t offset = 0;  // byte in the block
};
PriceSlot locate_price_day(DayNumber first_date, DayNumber day, int16_t record_size);

// --- operations ---

// Creates (truncate set: empties an existing) ".DTA" file from the
// ticker's field buffers 1 to 11 (RecordMap field buffer list) with the
// first date; the file stays open in *handle.  0, or the failure code.
int16_t create_ticker_file(int16_t truncate, char* const* field_buffers, DayNumber first_date,
                           int16_t* handle);
// Opens the ".DTA" file and reads its header.  0, -1 (absent and quiet),
// or the failure code; on success the file is open in *handle.
int16_t open_ticker_file(const char* symbol, int16_t quiet, int16_t* handle,
                         TickerHeader* header);
// Reads the header of the ".DTA" file through a read-only open and closes
// the file again, so a read-only file reads as well as any other.  0, -1
// (absent and quiet), or the failure code.
int16_t read_ticker_file_header(const char* symbol, int16_t quiet, TickerHeader* header);
// Writes fields 1 to 11 from the buffers into the header of the existing
// ".DTA" file (widths from the field offset table, never beyond the header
// fields), and closes the file.  0 or the failure code.
int16_t sync_ticker_file_header(char* const* field_buffers, const uint16_t* field_offsets);
// Moves the ".DTA" file of a ticker without data to a new first date: when
// its header's last date is not after its first date and every byte after
// the header block is zero, the three date words become `first_date`, as a
// file created with that date has them; every other byte stays.  A file
// that holds data is left as it is (a later first date reaches it through
// rebuild_price_file).  The file is closed again; 0, or the failure code.
int16_t restart_empty_ticker_file(const char* symbol, DayNumber first_date);
// True when the ".DTA" file holds anything but zeros after its header
// block (a day stored on its first date, which the header's dates alone do
// not show, included), or cannot be read to its end; false for a missing
// file.
bool ticker_file_holds_records(const char* symbol);
// What is unsound in block 1 of a ticker data file of which `count` bytes
// were read: shorter than the block, no "ZQORZ", a storage type other than
// F, I, D and 4, or a first date after the last date (unless the first data
// date field names that first date, as a reduce past the last day with
// data leaves it); nullptr for a sound header.  The opens for writing (open_ticker_file and the header updates)
// refuse such a file with the damaged file box and leave it as it is.
const char* ticker_header_damage(const uint8_t* block, int32_t count);
// Creates the ".IDD" file from the group's field buffers; open in *handle.
int16_t create_group_file(char* const* field_buffers, int16_t* handle);
int16_t open_group_file(const char* symbol, int16_t quiet, int16_t* handle, GroupHeader* header);
// The ticker data file of the symbol, else its group/sector data file.
// 0, -1 (neither exists; reported unless quiet), or the failure code.
int16_t open_price_file(const char* symbol, int16_t quiet, PriceFile* file, int16_t* handle);

// Reads day `day` into *record.  Handle 0 only forgets the cached block.
// A day beyond the end of the file grows the file with zero blocks up to
// that day's block and reads zeros.  0, or a failure code.
int16_t read_price_day(int16_t reload, int16_t handle, char security_type, char storage_type,
                       DayNumber first_date, DayNumber day, PriceRecord* record);
// Writes day `day` of the file; a day after the last date extends it (in
// memory).  Handle 0 only forgets the cached block.  0, or the failure code;
// -2 for a day before the first date (nothing written).
int16_t write_price_day(PriceFile* file, int16_t reload, int16_t handle, DayNumber day,
                        const PriceRecord& record);
// Puts the header fields and dates back into block 1 (last end-of-day date:
// the last date when `final` is set or the last date is before the working
// date, else the previous last date) and closes the file.
int16_t rewrite_price_header(PriceFile* file, int16_t handle, DayNumber working_date,
                             int16_t final);
// Closes the file (update 1: rewrite_price_header with final set first) and
// releases the header memory.
int16_t close_price_file(PriceFile* file, int16_t handle, DayNumber working_date, int16_t update);

// Rebuilds the ticker's file (group set: the group's file) so that it
// starts at the later first date, copying the trading days from it through
// the temporary file "QORTEMP"; shows the ticker's name at (row,
// name_column) and each copied date at (row, date_column).  0 on success,
// 1 on failure, after which the ticker's file is back under its name with
// its original bytes.
int16_t rebuild_price_file(int16_t row, int16_t name_column, int16_t date_column,
                           DayNumber new_first_date, int16_t group, char* const* field_buffers);

}  // namespace vrn
