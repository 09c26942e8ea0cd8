// The master ticker list and its rules (see ticker_list_rules.h).
#include "vrnmod1/ticker_list_rules.h"

#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/help/help.h"
#include "vrnlib/prices/date_words.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/video.h"
#include "vrnmod1/housekeeping.h"
#include "vrnmod1/list_forms.h"
#include "vrnmod1/options.h"
#include "vrnmod1/ticker_record.h"

namespace vrnmod1 {

using vrn::DayNumber;
using vrn::settings;

namespace {

// Help pages of the master ticker list.
constexpr int16_t kHelpNewList = 1;
constexpr int16_t kHelpShortHistory = 30;   // first data date within ten months
constexpr int16_t kHelpEarlierDate = 31;    // a ticker with data cannot start earlier
constexpr int16_t kHelpWarrantOptions = 32; // a warrant has no options
constexpr int16_t kHelpIndexKept = 33;      // market indexes are not deleted
constexpr int16_t kHelpOptionsNoData = 34;
constexpr int16_t kHelpOptionsShortHistory = 35;
constexpr int16_t kHelpOptionsBeforeData = 36;

constexpr int kMonthsOfHistory = 10;
constexpr int16_t kOptionsFlagColumn = 66;

bool buffer_is(const ListSession& s, int f, const char* text) {
  return std::strcmp(s.buffers[f], text) == 0;
}

char security_type(const ListSession& s) { return s.buffers[kTickerTypeField][0]; }

DayNumber buffer_day(const ListSession& s, int f) {
  return vrn::day_number_from_digits(s.buffers[f]);
}

void set_day_buffer(ListSession& s, int f, DayNumber d) {
  char text[12];
  std::snprintf(text, sizeof text, "%d", d);
  set_field_buffer(s, f, text);
}

void show_first_date(ListSession& s, DayNumber d) {
  const vrn::FieldDef& f = s.form[kTickerFirstDateField - 1];
  const vrn::ColourPair c = settings.field_colours;
  vrn::write_field_text(kEditRow, f.column, c.foreground, c.background, f.length,
                        vrn::format_date(d));
}

// The header of the ticker's data file, when it can be read (quietly
// when the file is missing).  The file is only read, so a read-only data
// file (copied from a CD, say) reads as well as any other.
bool read_ticker_header(const char* symbol, vrn::TickerHeader* header) {
  return vrn::read_ticker_file_header(symbol, 1, header) == 0;
}

bool ticker_file_exists(const char* symbol, char* path) {
  if (vrn::price_file_name(path, symbol, 0) != 0) return false;
  return host::dos_exists(path);
}

// Field 10 after its edit.
FieldCheck check_first_date(ListSession& s) {
  const vrn::FieldDef& field = s.form[kTickerFirstDateField - 1];
  DayNumber d =
      static_cast<DayNumber>(static_cast<uint32_t>(vrn::parse_date(field.value_text)) & 0xFFFF);
  if (d > settings.current_date) return FieldCheck::edit_again;
  const DayNumber old = buffer_day(s, kTickerFirstDateField);
  const bool was_empty = s.buffers[kTickerFirstDateField][0] == '\0';
  if (was_empty || d != old) {
    const DayNumber typed = d;
    d = static_cast<DayNumber>(vrn::trading_day_on_or_after(d));
    if (d != typed) show_first_date(s, d);
    // The date goes into the data file's date word.
    if (vrn::refuse_unstorable_date(d)) return FieldCheck::edit_again;
    if (months_before(vrn::latest_trading_day(), kMonthsOfHistory) < d)
      vrn::show_help(kHelpShortHistory);
    if (!was_empty && d != old && s.has_data && buffer_is(s, kTickerStatusField, "A")) {
      if (d < old) {
        vrn::show_help(kHelpEarlierDate);
        show_first_date(s, old);
        return FieldCheck::handled;
      }
      // The new date is taken only when the file really starts there now:
      // a rebuild that failed left the file as it was.
      vrn::TickerHeader header;
      if (confirm_reduce(d, s.buffers) == 1 &&
          read_ticker_header(s.buffers[kTickerSymbolField], &header) && header.first_date == d) {
        set_day_buffer(s, kTickerFirstDateField, d);
      } else {
        show_first_date(s, old);
      }
      return FieldCheck::handled;
    }
  }
  set_day_buffer(s, kTickerFirstDateField, d);
  return FieldCheck::handled;
}

int16_t ticker_prepare_field(ListSession& s, int16_t j, bool* skip) {
  *skip = false;
  if (j == kTickerOptionsFlagField && buffer_is(s, kTickerOptionsFlagField, "Y")) {
    if (option_information(s.buffers) == 0) {
      j = kTickerStatusField;
    } else {
      j = security_type(s) == 'I' ? kTickerMarketField : kTickerReportCodeField;
    }
  }
  if (s.buffers[j][0] == '\0') {
    const bool stock_or_warrant = security_type(s) == 'S' || security_type(s) == 'W';
    switch (j) {
      case kTickerTypeField: set_field_buffer(s, j, "S"); break;
      case kTickerStorageField:
        set_field_buffer(s, j, stock_or_warrant ? settings.default_storage_type : "D");
        break;
      case kTickerDisplayField:
        set_field_buffer(s, j, stock_or_warrant ? settings.default_display_type
                                                : s.buffers[kTickerStorageField]);
        break;
      case kTickerOptionsFlagField: set_field_buffer(s, j, "N"); break;
      case kTickerStatusField: set_field_buffer(s, j, "A"); break;
      default: break;
    }
  }
  if (j == kTickerStatusField && is_market_index_symbol(s.buffers[kTickerSymbolField]))
    *skip = true;
  return j;
}

FieldCheck ticker_check_field(ListSession& s, int16_t j) {
  const char* value = s.form[j - 1].value_text;
  if (j == kTickerFirstDateField) return check_first_date(s);
  if (j == kTickerTypeField && std::strcmp(value, "W") == 0 &&
      buffer_is(s, kTickerOptionsFlagField, "Y")) {
    vrn::show_help(kHelpWarrantOptions);
    return FieldCheck::edit_again;
  }
  set_field_buffer(s, j, value);
  if (j == kTickerOptionsFlagField && std::strcmp(value, "Y") == 0 &&
      option_information(s.buffers) == 1)
    return FieldCheck::edit_again;
  return FieldCheck::handled;
}

// A symbol not in the list: its record from the header of its data file.
bool ticker_rebuild_missing(ListSession& s) {
  vrn::TickerHeader header;
  if (!read_ticker_header(s.key_text, &header)) return false;
  set_field_buffer(s, kTickerSymbolField, s.key_text);
  for (int f = kTickerNameField; f <= kTickerFirstDateField; ++f)
    set_field_buffer(s, f, header.fields[f]);
  for (int f : {kTickerTypeField, kTickerMarketField, kTickerOptionsFlagField, kTickerStatusField})
    vrn::cut_at_non_capital(s.buffers[f]);
  bool base_kept = false;
  if (buffer_is(s, kTickerOptionsFlagField, "Y") &&
      is_option_base_name(header.fields[kOptionBaseField])) {
    set_field_buffer(s, kOptionBaseField, header.fields[kOptionBaseField]);
    base_kept = check_option_base(s.buffers, false) != kOptionBaseDuplicate;
  }
  if (!base_kept) {
    for (int f = kOptionBaseField; f <= kOptionFileTypeField; ++f) s.buffers[f][0] = '\0';
    set_field_buffer(s, kTickerOptionsFlagField, "N");
  }
  show_ticker_row(s, kEditRow);
  return true;
}

void ticker_note_found(ListSession& s) {
  std::snprintf(s.previous_base, sizeof s.previous_base, "%s",
                buffer_is(s, kTickerOptionsFlagField, "Y") ? s.buffers[kOptionBaseField] : "");
  vrn::TickerHeader header;
  if (read_ticker_header(s.key_text, &header) && header.first_date < header.last_date) {
    s.has_data = true;
    set_day_buffer(s, kTickerFirstDateField, header.first_date);
  }
}

int16_t ticker_next_field(ListSession& s, int16_t j) {
  const char type = security_type(s);
  if (j == kTickerNameField && is_market_index_symbol(s.buffers[kTickerSymbolField]))
    return kTickerDisplayField;
  if (j == kTickerTypeField && s.has_data) return kTickerDisplayField;
  if (j == kTickerMarketField && type == 'I') return kTickerOptionsFlagField;
  if (j == kTickerMarketField && type == 'W') {
    if (!buffer_is(s, kTickerOptionsFlagField, "N")) {
      set_field_buffer(s, kTickerOptionsFlagField, "N");
      vrn::write_text_at(kEditRow, kOptionsFlagColumn, settings.field_colours, "N");
    }
    return kTickerStatusField;
  }
  return static_cast<int16_t>(j + 1);
}

int16_t ticker_previous_field(ListSession& s, int16_t j) {
  const char type = security_type(s);
  if (j == kTickerDisplayField && is_market_index_symbol(s.buffers[kTickerSymbolField]))
    return kTickerNameField;
  if (j == kTickerDisplayField && s.has_data) return kTickerTypeField;
  if (j == kTickerOptionsFlagField && type == 'I') return kTickerMarketField;
  if (j == kTickerStatusField && type == 'W') return kTickerMarketField;
  return static_cast<int16_t>(j - 1);
}

void ticker_delete_entry(ListSession& s) {
  if (is_market_index_symbol(s.key_text)) {
    vrn::show_help(kHelpIndexKept);
    return;
  }
  // A day stored on the first date leaves the header's dates equal: the
  // records themselves tell that the file is not empty.
  const bool holds_days = s.has_data || vrn::ticker_file_holds_records(s.key_text);
  if (holds_days && confirm_delete(kTickerListKind) != 1) return;
  // The data file, the option files and the list entry go together or
  // not at all.
  vrn::PackageChange change;
  change.begin();
  char path[vrn::kPricePathSize] = {};
  if (ticker_file_exists(s.key_text, path)) vrn::delete_file(path);
  delete_option_files(s.buffers);
  // The key goes from the list before the window closes its gap, so that
  // the row freed at the bottom is filled with the next record, never with
  // the one just deleted.
  char key[vrn::kKeyBufferSize];
  std::memcpy(key, s.key_text, sizeof key);
  access_list(s, 'D', key);
  if (const int error = change.commit(); error != 0) {
    vrn::report_change_failure(error, path[0] != '\0' ? path : s.key_text);
    return;
  }
  remove_list_row(s, s.key_text);
  if (s.rows_shown == 0) fill_list_to_last(s);
}

// The option data file follows a change of the option base, unless
// another ticker's record names the old base (the file is then its data).
void move_option_data_file(const ListSession& s) {
  const char* base = s.buffers[kOptionBaseField];
  if (s.previous_base[0] == '\0' || std::strcmp(base, s.previous_base) == 0) return;
  if (other_ticker_names_base(s.previous_base, s.buffers[kTickerSymbolField])) return;
  char old_path[80], new_path[80];
  if (!make_option_data_path(s.previous_base, old_path, sizeof old_path) ||
      !make_option_data_path(base, new_path, sizeof new_path))
    return;
  if (host::dos_exists(old_path)) host::dos_rename(old_path, new_path);
}

// Explanations when the history kept is short for the option data.
void explain_option_dates(const ListSession& s) {
  const DayNumber first = buffer_day(s, kTickerFirstDateField);
  if (first > months_before(vrn::latest_trading_day(), kMonthsOfHistory) && !s.has_data)
    vrn::show_help(kHelpOptionsShortHistory);
  const DayNumber options_first = buffer_day(s, kFirstOptionDateField);
  if (first > months_before(options_first, kMonthsOfHistory))
    vrn::show_help(s.has_data ? kHelpOptionsBeforeData : kHelpOptionsNoData);
}

int16_t store_ticker_files(ListSession& s, bool* stored);

// The data file, the option files and the list record of a stored ticker
// land together or not at all; the window shows the record once it has.
int16_t ticker_store_entry(ListSession& s) {
  // A full list takes no new ticker: its data file is not made either.
  if (!list_has_room(s, s.buffers[kTickerSymbolField])) return kStoreFailed;
  vrn::PackageChange change;
  change.begin();
  bool stored = false;
  const int16_t result = store_ticker_files(s, &stored);
  if (const int error = change.commit(); error != 0) {
    vrn::report_change_failure(error, s.buffers[kTickerSymbolField]);
    return kStoreFailed;
  }
  if (stored) update_list_after_store(s);
  return result;
}

int16_t store_ticker_files(ListSession& s, bool* stored) {
  char path[vrn::kPricePathSize];
  int16_t result = 0;
  if (!ticker_file_exists(s.buffers[kTickerSymbolField], path)) {
    int16_t handle = 0;
    result = vrn::create_ticker_file(0, s.buffers, buffer_day(s, kTickerFirstDateField), &handle);
    if (result == 0) vrn::close_checked(handle);
  } else if (!s.has_data && s.buffers[kTickerFirstDateField][0] != '\0') {
    // A data file without data starts at the first data date as the list
    // now has it, so that days are placed and bounded by that date.
    result = vrn::restart_empty_ticker_file(s.buffers[kTickerSymbolField],
                                            buffer_day(s, kTickerFirstDateField));
  }
  // Without its data file the ticker is not stored.
  if (result != 0) return result;
  if (buffer_is(s, kTickerOptionsFlagField, "Y")) {
    move_option_data_file(s);
    result = update_option_files(s.buffers);
    if (result == 0 && s.buffers[kFirstOptionDateField][0] != '\0') explain_option_dates(s);
  }
  if (result != 0) return result;
  std::snprintf(s.key_text, sizeof s.key_text, "%s", s.buffers[kTickerSymbolField]);
  if (!store_list_record(s)) return kStoreFailed;
  *stored = true;
  return vrn::sync_ticker_file_header(s.buffers, kTickerFieldOffsets);
}

}  // namespace

const ListRules kTickerRules = {
    ticker_prepare_field, ticker_check_field,  ticker_rebuild_missing, ticker_note_found,
    ticker_next_field,    ticker_previous_field, ticker_delete_entry,  ticker_store_entry,
};

bool is_market_index_symbol(const char* symbol) {
  return std::strncmp(symbol, "INDU", 4) == 0 || std::strncmp(symbol, "NYA", 3) == 0 ||
         std::strncmp(symbol, "SPX", 3) == 0;
}

DayNumber months_before(DayNumber day, int months) {
  char text[12];
  std::snprintf(text, sizeof text, "%s", vrn::format_date(day));
  int month_at = -1, year_at = -1;
  for (int i = 0; i < 3; ++i) {
    if (settings.date_order[i] == 'M') month_at = 3 * i;
    if (settings.date_order[i] == 'Y') year_at = 3 * i;
  }
  if (month_at < 0 || year_at < 0 || std::strlen(text) < 8) return day;
  int month = (text[month_at] - '0') * 10 + (text[month_at + 1] - '0');
  int year = (text[year_at] - '0') * 10 + (text[year_at + 1] - '0');
  month -= months;
  for (int i = 0; i < 100 && month <= 0; ++i) {
    month += 12;
    year = (year + 99) % 100;
  }
  text[month_at] = static_cast<char>('0' + month / 10 % 10);
  text[month_at + 1] = static_cast<char>('0' + month % 10);
  text[year_at] = static_cast<char>('0' + year / 10);
  text[year_at + 1] = static_cast<char>('0' + year % 10);
  return static_cast<DayNumber>(static_cast<uint32_t>(vrn::parse_date(text)) & 0xFFFF);
}

void show_ticker_row(ListSession& s, int16_t screen_row) {
  const vrn::ColourPair c = settings.field_colours;
  for (int f = 1; f <= kListFormRows; ++f) {
    const vrn::FieldDef& field = s.form[f - 1];
    const char* text = s.buffers[f];
    if (f == kTickerFirstDateField && text[0] != '\0')
      text = vrn::format_date(vrn::day_number_from_digits(text));
    vrn::show_field_value(screen_row, field.column, c.foreground, c.background, field.length, "",
                          text);
  }
}

void master_ticker_list() {
  draw_list_screen(kTickerListKind);
  vrn::set_cursor_shape(1, 0, 0);
  char base[vrn::kKeyBufferSize];
  std::snprintf(base, sizeof base, "%s%s", settings.ticker_data_path, kTickerListName);
  char index_name[vrn::kKeyBufferSize + 4], data_name[vrn::kKeyBufferSize + 4];
  std::snprintf(index_name, sizeof index_name, "%s.IDX", base);
  std::snprintf(data_name, sizeof data_name, "%s.DAT", base);
  // A data file without its index is a damaged list, not a new one: the
  // open says so.
  if (!host::dos_exists(index_name) && !host::dos_exists(data_name)) vrn::show_help(kHelpNewList);
  vrn::RecordMap map = list_open_map(kTickerListKind);
  if (vrn::keyed_access(kListSlot, 0, 'O', base, map) != 0) return;
  maintain_list(kTickerListKind, kTickerFormFirstRow);
}

}  // namespace vrnmod1
