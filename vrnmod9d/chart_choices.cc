// Reading, writing and choosing the chart choice records (layout and rules
// in chart_choices.h).
#include "vrnmod9d/chart_choices.h"

#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/settings.h"

namespace vrnmod9d {

namespace {

constexpr int16_t kFirstFileHandle = 5;
constexpr char kCurrent = '1';
constexpr char kNotCurrent = '0';

// The defaults: the first six indicators of each form on, daily period,
// Dow Jones for the market chart.  The weekly market default keeps "D" in
// position 1: there it is the index, not the period.
constexpr char kTickerDaily[] = "1DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
constexpr char kTickerWeekly[] = "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
constexpr char kMarketDaily[] = "1DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN";
constexpr char kMarketWeekly[] = "1DYYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN";
static_assert(sizeof kTickerDaily - 1 == kTickerRecordLength);
static_assert(sizeof kTickerWeekly - 1 == kTickerRecordLength);
static_assert(sizeof kMarketDaily - 1 == kMarketRecordLength);
static_assert(sizeof kMarketWeekly - 1 == kMarketRecordLength);

// Characters that end the record text of a file read as text: a line end,
// the NUL that follows the record, and DOS's end-of-file mark.
bool ends_record_text(uint8_t c) { return c == '\n' || c == '\r' || c == '\0' || c == 0x1A; }

char period_letter_of(int16_t daily_flag) { return daily_flag == 1 ? 'D' : 'W'; }

void close_quietly(int16_t handle) { host::dos_close(handle); }

// Opens the file for reading and writing; creates it only when it does not
// exist, so a file that exists but will not open is never emptied.
int16_t open_for_writing(const char* path) {
  const host::FileResult opened = host::dos_open(path, host::OpenMode::read_write);
  if (opened.error == host::kDosErrorNotFound) return host::dos_create_new(path).handle();
  return opened.handle();
}

}  // namespace

int16_t record_length_of(int16_t ticker_flag) {
  return ticker_flag == 1 ? kTickerRecordLength : kMarketRecordLength;
}

int16_t period_position_of(int16_t ticker_flag) {
  return ticker_flag == 1 ? kTickerPeriodPosition : kMarketPeriodPosition;
}

void build_choice_file_path(int16_t ticker_flag, char period, char* out, int16_t size) {
  if (out == nullptr || size <= 0) return;
  const vrn::Settings& s = vrn::settings;
  const char* directory = ticker_flag == 1 ? s.ticker_data_path : s.market_data_path;
  const size_t directory_length = strnlen(directory, sizeof s.ticker_data_path);
  const char letter[2] = {period == 'W' || period == 'w' ? 'W' : 'D', '\0'};
  const char* name = ticker_flag == 1 ? "TICKER.CTR" : "MARKET.CTR";
  out[0] = '\0';
  const size_t room = static_cast<size_t>(size) - 1;
  std::strncat(out, directory, directory_length < room ? directory_length : room);
  std::strncat(out, letter, room - std::strlen(out));
  std::strncat(out, name, room - std::strlen(out));
}

void default_choices(ChoiceRecord* record, int16_t ticker_flag, int16_t daily_flag) {
  const char* source = ticker_flag == 1 ? (daily_flag == 1 ? kTickerDaily : kTickerWeekly)
                                        : (daily_flag == 1 ? kMarketDaily : kMarketWeekly);
  std::memset(record->text, 0, sizeof record->text);
  std::memcpy(record->text, source, static_cast<size_t>(record_length_of(ticker_flag)));
}

int16_t read_choice_file(int16_t daily_flag, int16_t ticker_flag, ChoiceRecord* record) {
  char path[80];
  const char period = period_letter_of(daily_flag);
  build_choice_file_path(ticker_flag, period, path, sizeof path);
  const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
  if (handle < kFirstFileHandle) return 0;
  const int16_t length = record_length_of(ticker_flag);
  uint8_t bytes[kMarketRecordLength] = {};
  const int32_t count = host::dos_read(handle, bytes, static_cast<uint32_t>(length)).count();
  close_quietly(handle);

  int16_t supplied = 0;
  while (supplied < count && supplied < length && !ends_record_text(bytes[supplied])) ++supplied;
  if (supplied == 0) return 0;

  default_choices(record, ticker_flag, daily_flag);
  char text[kMarketRecordLength + 1] = {};
  vrn::get_text(bytes, 0, text, supplied);
  std::memcpy(record->text, text, static_cast<size_t>(supplied));
  record->text[period_position_of(ticker_flag)] = period;
  return 1;
}

void write_choice_file(ChoiceRecord* record, int16_t current_flag, int16_t ticker_flag) {
  record->text[kFlagPosition] = current_flag == 1 ? kCurrent : kNotCurrent;
  char path[80];
  build_choice_file_path(ticker_flag, record->text[period_position_of(ticker_flag)], path,
                         sizeof path);
  const int16_t handle = open_for_writing(path);
  if (handle < kFirstFileHandle) return;
  const int16_t length = record_length_of(ticker_flag);
  uint8_t bytes[kMarketRecordLength + 1] = {};
  // The record and its NUL; a character the record lacks goes out as NUL.
  vrn::put_text_padded(bytes, 0, record->text, length + 1);
  bytes[length] = 0;
  host::dos_write(handle, bytes, static_cast<uint32_t>(length + 1));
  close_quietly(handle);
}

void load_choices(ChoiceRecord* record, int16_t ticker_flag) {
  if (read_choice_file(0, ticker_flag, record) == 1) {
    if (record->text[kFlagPosition] != kNotCurrent) return;
    if (read_choice_file(1, ticker_flag, record) == 0) default_choices(record, ticker_flag, 1);
    return;
  }
  if (read_choice_file(1, ticker_flag, record) == 0) {
    default_choices(record, ticker_flag, 1);
  } else if (record->text[kFlagPosition] == kNotCurrent) {
    default_choices(record, ticker_flag, 0);
  }
}

}  // namespace vrnmod9d
