// Ticker data maintenance: the screen, the symbol loop, the day loop and
// the day list.
#include "vrnmod2/ticker_data_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <span>

#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_moves.h"
#include "vrnlib/frame/module_main.h"
#include "vrnlib/prices/date_words.h"
#include "vrnlib/prices/edit_price_field.h"
#include "vrnlib/prices/price_text.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod2/ticker_report.h"

namespace vrnmod2 {

using vrn::DayNumber;
using vrn::FieldDef;
using vrn::settings;

// The symbol field and the six fields of the entry row.
constexpr FieldDef kTickerFields[kTickerFieldCount] = {
    {.row = 1, .column = 9, .up_link = 0, .right_link = 0, .down_link = 0, .left_link = 0,
     .length = 9, .type_letter = 'T', .help_number = 1,
     .prompt = "Enter ticker symbol for security or ESC to exit."},
    {.row = 21, .column = 2, .up_link = 1, .right_link = 2, .down_link = 1, .left_link = 1,
     .length = 9, .type_letter = 'D', .help_number = 2,
     .prompt = "Enter date of price change or press the CTRL P keys to print report."},
    {.row = 21, .column = 13, .up_link = 2, .right_link = 3, .down_link = 2, .left_link = 1,
     .length = 11, .type_letter = 'A', .help_number = 3,
     .prompt = "Enter the day's Opening Price."},
    {.row = 21, .column = 27, .up_link = 3, .right_link = 4, .down_link = 3, .left_link = 2,
     .length = 11, .type_letter = 'A', .help_number = 3, .prompt = "Enter the day's High Price."},
    {.row = 21, .column = 41, .up_link = 4, .right_link = 5, .down_link = 4, .left_link = 3,
     .length = 11, .type_letter = 'A', .help_number = 3, .prompt = "Enter the day's Low Price."},
    {.row = 21, .column = 55, .up_link = 5, .right_link = 6, .down_link = 5, .left_link = 4,
     .length = 11, .type_letter = 'A', .help_number = 3,
     .prompt = "Enter the day's Closing Price."},
    {.row = 21, .column = 69, .up_link = 6, .right_link = 1, .down_link = 6, .left_link = 5,
     .length = 9, .type_letter = 'I', .help_number = 4, .minimum = "0",
     .prompt = "Enter volume in hundreds."},
};

static_assert(vrn::links_inside(kTickerFields));

namespace {

constexpr int16_t kListLastRow = kListFirstRow + kListRows - 1;
constexpr int16_t kListLeft = 1, kListRight = 78;
DayNumber parse_day(const char* text) {
  return static_cast<DayNumber>(static_cast<uint32_t>(vrn::parse_date(text)) & 0xFFFF);
}

void copy_text(char* to, const char* from, uint16_t size) {
  std::snprintf(to, size, "%s", from == nullptr ? "" : from);
}

void write_cells_at(int16_t row, int16_t column, int16_t count, vrn::ColourPair colours) {
  vrn::set_cursor(row, column);
  vrn::write_cells(count, ' ', colours);
}

void blank_list(vrn::ColourPair colours) {
  vrn::scroll_window(0, colours.foreground, colours.background, kListFirstRow, kListLeft,
                     kListLastRow, kListRight, 0);
}

void scroll_list(bool down) {
  const vrn::ColourPair s = settings.screen_colours;
  vrn::scroll_window(1, s.foreground, s.background, kListFirstRow, kListLeft, kListLastRow,
                     kListRight, down ? 1 : 0);
}

int16_t read_day(TickerDataState& state, int16_t reload, int32_t day, vrn::PriceRecord* record) {
  const vrn::PriceFile& f = state.file;
  state.last_file_result =
      vrn::read_price_day(reload, state.handle, f.security_type[0], f.storage_type[0],
                          f.first_date, static_cast<DayNumber>(day), record);
  return state.last_file_result;
}

void write_record_row(int16_t row, DayNumber day, const TickerDataState& state,
                      const vrn::PriceRecord& r) {
  const double prices[4] = {r.open, r.high, r.low, r.close};
  write_day_row(row, day, state.file.display_type[0], prices, r.volume);
}

void volume_text(int32_t volume, char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%u",
                static_cast<unsigned>(static_cast<uint32_t>(volume)));
}

// The volume field's text read as an unsigned decimal number; a number
// beyond 32 bits reads as 4294967295.
uint32_t volume_of_text(const char* text, bool* overflow) {
  uint64_t v = 0;
  *overflow = false;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > UINT32_MAX) {
      *overflow = true;
      return UINT32_MAX;
    }
  }
  return static_cast<uint32_t>(v);
}

// The entry row's buffers from the current day.
void fill_buffers_from_day(TickerDataState& state) {
  const vrn::PriceRecord& r = state.record;
  const double prices[4] = {r.open, r.high, r.low, r.close};
  copy_text(state.texts[kDateField], vrn::format_date(state.day),
            state.fields[kDateField].length);
  char text[vrn::kPriceTextSize];
  for (int i = 0; i < 4; ++i) {
    copy_text(state.texts[kOpenField + i],
              vrn::price_text(prices[i], state.file.display_type[0], text),
              state.fields[kOpenField + i].length);
  }
  volume_text(r.volume, text, sizeof text);
  copy_text(state.texts[kVolumeField], text, state.fields[kVolumeField].length);
}

double& price_of_field(vrn::PriceRecord& r, int16_t field) {
  switch (field) {
    case 2: return r.open;
    case 3: return r.high;
    case 4: return r.low;
    default: return r.close;
  }
}

// The list row (1 to rows in use) whose slot holds the text, or 0.
int16_t list_row_of(TickerDataState& state, const char* date_text) {
  for (int16_t i = 1; i <= state.rows_in_use; ++i) {
    if (std::strncmp(date_slot(state, state.row_map[i]), date_text, kDateSlotBytes) == 0) return i;
  }
  return 0;
}

// The date field's result: the corrected date, its record and the buffers.
// False when the date is refused and the field is edited again.
bool take_date(TickerDataState& state, int16_t extended, uint16_t key) {
  FieldDef& field = state.fields[kDateField];
  if (field.value_text[0] == '\0') return true;
  const DayNumber typed = parse_day(field.value_text);
  int32_t d = vrn::trading_day_on_or_before(typed);
  if (d > settings.current_date) d = settings.current_date;
  if (d < state.file.first_date) d = state.file.first_date;
  // The day may become the last date of the file's header.
  if (vrn::refuse_unstorable_date(static_cast<DayNumber>(d))) return false;
  if (d != typed) {
    const vrn::ColourPair fc = settings.field_colours;
    vrn::write_field_text(kEntryRow, field.column, fc.foreground, fc.background, field.length,
                          vrn::format_date(static_cast<DayNumber>(d)));
  }
  vrn::PriceRecord record;
  if (read_day(state, 1, d, &record) != 0) return true;
  state.day = static_cast<DayNumber>(d);
  state.record = record;
  fill_buffers_from_day(state);
  if (extended == 0 || key == vrn::keys::right) {
    write_record_row(kEntryRow, state.day, state, state.record);
    const int16_t row = list_row_of(state, state.texts[kDateField]);
    if (row != 0) {
      state.list_row = row;
    } else {
      state.list_row = 1;
      show_days_ending(state, state.day);
    }
  }
  return true;
}

// The result of the field just edited (not after Esc); false when the
// field is edited again.
bool take_field_result(TickerDataState& state, int16_t extended, uint16_t key) {
  const int16_t f = state.current_field;
  FieldDef& field = state.fields[f];
  if (f == kDateField) {
    return take_date(state, extended, key);
  } else if (f >= kOpenField && f <= kCloseField) {
    price_of_field(state.record, f) = field.numeric_value;
    copy_text(state.texts[f], field.value_text, field.length);
  } else if (f == kVolumeField) {
    bool overflow = false;
    const uint32_t volume = volume_of_text(field.value_text, &overflow);
    state.record.volume = static_cast<int32_t>(volume);
    if (overflow) {
      volume_text(state.record.volume, state.texts[f], field.length);
    } else {
      copy_text(state.texts[f], field.value_text, field.length);
    }
  }
  return true;
}

void move_on(TickerDataState& state) {
  const int16_t f = state.current_field;
  if (f != kDateField || state.texts[kDateField][0] != '\0') {
    state.current_field = vrn::next_field(state.fields, f, vrn::FieldMove::right);
    if (state.current_field == kVolumeField &&
        std::strcmp(state.file.symbol, kVolumelessSymbol) == 0) {
      state.current_field = kDateField;
    }
  }
}

// Writes the whole day after a field left with an ordinary key, and shows
// the field's new text on the day's list row.
void write_current_day(TickerDataState& state) {
  // The day's block and the header's last date land together.  A change
  // that cannot land leaves the file, and so the dates kept here, as they
  // were.
  vrn::PriceFile kept_file = state.file;
  vrn::TickerHeader kept_ticker;
  vrn::GroupHeader kept_group;
  if (state.file.ticker_header != nullptr) kept_ticker = *state.file.ticker_header;
  if (state.file.group_header != nullptr) kept_group = *state.file.group_header;
  vrn::PackageChange change;
  change.begin();
  state.last_file_result =
      vrn::write_price_day(&state.file, 1, state.handle, state.day, state.record);
  if (state.last_file_result != 0) return;
  if (const int error = change.commit(); error != 0) {
    vrn::write_price_day(nullptr, 0, 0, 0, vrn::PriceRecord{});
    state.file = kept_file;
    if (state.file.ticker_header != nullptr) *state.file.ticker_header = kept_ticker;
    if (state.file.group_header != nullptr) *state.file.group_header = kept_group;
    vrn::report_change_failure(error, state.file.name);
    state.last_file_result = static_cast<int16_t>(error);
    return;
  }
  const FieldDef& field = state.fields[state.current_field];
  if (state.list_row < 1 || state.list_row > kListRows) return;
  const auto row = static_cast<int16_t>(kListFirstRow + state.list_row - 1);
  vrn::blank_cells(row, field.column, static_cast<int16_t>(field.length - 1));
  const vrn::ColourPair fc = settings.field_colours;
  vrn::write_field_text(row, field.column, fc.foreground, fc.background, field.length,
                        state.texts[state.current_field]);
}

// Acts on the key that ended the edit; false when the day loop is left.
bool act_on_key(TickerDataState& state, int16_t extended, uint16_t key) {
  namespace k = vrn::keys;
  if (extended != 0) {
    switch (key) {
      case k::up:
        state.current_field = kDateField;
        show_newer_day(state);
        break;
      case k::page_up:
      case k::ctrl_page_up:
        state.current_field = kDateField;
        for (int i = 0; i < kListRows && state.last_file_result == 0; ++i) show_newer_day(state);
        break;
      case k::down:
        state.current_field = kDateField;
        show_older_day(state);
        break;
      case k::page_down:
      case k::ctrl_page_down:
        state.current_field = kDateField;
        for (int i = 0; i < kListRows && state.last_file_result == 0; ++i) show_older_day(state);
        break;
      case k::ctrl_end:
        state.current_field = kDateField;
        show_first_days(state);
        break;
      case k::ctrl_home:
        state.current_field = kDateField;
        show_days_ending(state, settings.current_date);
        break;
      case k::left:
        state.current_field =
            vrn::next_field(state.fields, state.current_field, vrn::FieldMove::left);
        break;
      case k::right:
        move_on(state);
        break;
      default:
        break;
    }
    return true;
  }
  if (key == k::ctrl_p) {
    print_ticker_data_report(state.handle, state.file);
    return true;
  }
  if (key == k::esc) {
    if (state.current_field == kDateField) return false;
    state.current_field = kDateField;
    return true;
  }
  if (state.current_field >= kOpenField && state.current_field <= kVolumeField) {
    write_current_day(state);
  }
  move_on(state);
  return true;
}

// Moves the date on to the next trading day, at most the current date.
void advance_date(TickerDataState& state) {
  char* text = state.texts[kDateField];
  int32_t d = vrn::next_trading_day(parse_day(text));
  if (d > settings.current_date) d = settings.current_date;
  copy_text(text, vrn::format_date(static_cast<DayNumber>(d)), state.fields[kDateField].length);
}

int16_t edit_current_field(TickerDataState& state, uint16_t* key) {
  FieldDef& field = state.fields[state.current_field];
  copy_text(field.initial_value, state.texts[state.current_field], field.length);
  if (state.current_field >= kOpenField && state.current_field <= kCloseField) {
    // The day's price as read or entered: a price the user leaves alone
    // goes back to the file exactly, not as its display text reads.
    const double stored = price_of_field(state.record, state.current_field);
    return vrn::edit_price_field(&field, state.file.storage_type[0], state.file.display_type[0],
                                 key, &stored);
  }
  return vrn::edit_field(&field, key);
}

void run_day_loop(TickerDataState& state) {
  bool refused = false;
  for (;;) {
    if (state.current_field == kDateField) {
      vrn::blank_cells(kEntryRow, 1, 78);
      // A refused date is offered again as it was, not moved on.
      if (state.texts[kDateField][0] != '\0' && state.last_extended == 0 && !refused)
        advance_date(state);
    }
    uint16_t key = 0;
    const int16_t extended = edit_current_field(state, &key);
    state.last_extended = extended;
    refused = !(extended == 0 && key == vrn::keys::esc) && !take_field_result(state, extended, key);
    if (refused) continue;
    if (!act_on_key(state, extended, key)) return;
  }
}

void draw_ticker_screen() {
  const vrn::WindowColours& w = settings.window_colours;
  vrn::clear_screen_coloured(settings.screen_colours);
  vrn::draw_box(0, 18, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground,
                kTickerScreenTitle);
  vrn::draw_box(20, 22, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground, "");
  vrn::draw_divider(2, 0, 79, w.frame_foreground, w.background);
  vrn::draw_divider(4, 0, 79, w.frame_foreground, w.background);
  vrn::write_text_at(1, 2, settings.screen_colours, kSymbolLabel);
  vrn::write_text_at(3, 2, settings.screen_colours, kColumnHeading);
}

void leave_security(TickerDataState& state) {
  vrn::close_price_file(&state.file, state.handle, settings.current_date, 0);
  state.handle = 0;
  const vrn::ColourPair s = settings.screen_colours;
  write_cells_at(1, 8, 8, s);
  write_cells_at(1, 28, 36, s);
  write_cells_at(kEntryRow, 1, 78, s);
  blank_list(s);
  for (int16_t f = kDateField; f < kTickerFieldCount; ++f) state.texts[f][0] = '\0';
}

}  // namespace

char* date_slot(TickerDataState& state, int16_t slot) {
  if (slot < 1 || slot >= kDateSlots) slot = 1;
  return state.slots + slot * kDateSlotBytes;
}

void write_day_row(int16_t row, DayNumber day, char display_type, const double prices[4],
                   int32_t volume) {
  const vrn::ColourPair fc = settings.field_colours;
  vrn::write_text_at(row, kTickerFields[kDateField].column, fc, vrn::format_date(day));
  char text[vrn::kPriceTextSize];
  for (int i = 0; i < 4; ++i) {
    vrn::write_text_at(row, kTickerFields[kOpenField + i].column, fc,
                       vrn::price_text(prices[i], display_type, text));
  }
  volume_text(volume, text, sizeof text);
  vrn::write_text_at(row, kTickerFields[kVolumeField].column, fc, text);
}

int16_t show_days_ending(TickerDataState& state, DayNumber e) {
  state.rows_in_use = 0;
  if (e < state.file.first_date) return 0;
  vrn::PriceRecord record;
  if (read_day(state, 1, e, &record) != 0) return state.last_file_result;
  blank_list(settings.screen_colours);
  int32_t day = e;
  int16_t result = 0;
  for (int16_t i = 1; i <= kListRows && day >= state.file.first_date && result == 0; ++i) {
    state.row_map[i] = i;
    state.rows_in_use = i;
    copy_text(date_slot(state, i), vrn::format_date(static_cast<DayNumber>(day)), kDateSlotBytes);
    write_record_row(static_cast<int16_t>(kListFirstRow + i - 1), static_cast<DayNumber>(day),
                     state, record);
    day = vrn::previous_trading_day(day);
    // A day before the first date has no slot in the file: not read.
    if (day >= state.file.first_date) result = read_day(state, 0, day, &record);
  }
  return result;
}

int16_t show_newer_day(TickerDataState& state) {
  if (state.rows_in_use == 0) return 0;
  int32_t t = parse_day(date_slot(state, state.row_map[1]));
  if (t >= settings.current_date) return 0;
  t = vrn::next_trading_day(t);
  vrn::PriceRecord record;
  if (read_day(state, 0, t, &record) != 0) return state.last_file_result;
  scroll_list(true);
  write_record_row(kListFirstRow, static_cast<DayNumber>(t), state, record);
  int16_t slot = 0;
  if (state.rows_in_use < kListRows) {
    ++state.rows_in_use;
    slot = state.rows_in_use;
  } else {
    slot = state.row_map[kListRows];
  }
  for (int16_t k = state.rows_in_use; k >= 2; --k) state.row_map[k] = state.row_map[k - 1];
  state.row_map[1] = slot;
  copy_text(date_slot(state, slot), vrn::format_date(static_cast<DayNumber>(t)), kDateSlotBytes);
  return 0;
}

int16_t show_older_day(TickerDataState& state) {
  if (state.rows_in_use < kListRows) return 0;
  int32_t t = parse_day(date_slot(state, state.row_map[kListRows]));
  if (state.file.first_date >= t) return 0;
  t = vrn::previous_trading_day(t);
  if (t < state.file.first_date) return 0;
  vrn::PriceRecord record;
  if (read_day(state, 0, t, &record) != 0) return state.last_file_result;
  scroll_list(false);
  write_record_row(kListLastRow, static_cast<DayNumber>(t), state, record);
  const int16_t slot = state.row_map[1];
  for (int16_t k = 1; k < kListRows; ++k) state.row_map[k] = state.row_map[k + 1];
  state.row_map[kListRows] = slot;
  copy_text(date_slot(state, slot), vrn::format_date(static_cast<DayNumber>(t)), kDateSlotBytes);
  return 0;
}

int16_t show_first_days(TickerDataState& state) {
  state.rows_in_use = 0;
  blank_list(settings.screen_colours);
  int32_t day = state.file.first_date;
  int16_t result = 0;
  for (int16_t j = 1; j <= kListRows; ++j) {
    if (day > state.file.last_date) break;
    vrn::PriceRecord record;
    result = read_day(state, j == 1 ? 1 : 0, day, &record);
    if (result != 0) break;
    scroll_list(true);
    state.row_map[j] = j;
    state.rows_in_use = j;
    copy_text(date_slot(state, j), vrn::format_date(static_cast<DayNumber>(day)), kDateSlotBytes);
    write_record_row(kListFirstRow, static_cast<DayNumber>(day), state, record);
    day = vrn::next_trading_day(day);
  }
  const int16_t n = state.rows_in_use;
  for (int16_t k = 1; k <= n / 2; ++k) {
    const int16_t other = static_cast<int16_t>(n + 1 - k);
    const int16_t slot = state.row_map[k];
    state.row_map[k] = state.row_map[other];
    state.row_map[other] = slot;
  }
  return result;
}

void ticker_data_maintenance() {
  draw_ticker_screen();
  TickerDataState state;
  for (int16_t f = 0; f < kTickerFieldCount; ++f) state.fields[f] = kTickerFields[f];
  vrn::allocate_field_buffers(state.fields, kTickerFieldCount);
  for (int16_t f = kDateField; f < kTickerFieldCount; ++f) {
    state.texts[f] = static_cast<char*>(vrn::allocate_cleared(state.fields[f].length, 1, 0));
  }
  state.slots = static_cast<char*>(vrn::allocate_cleared(kDateSlots, kDateSlotBytes, 0));

  // Started from a chart: the security and the day come with the launch
  // line, and its days are shown ending on that day, once.
  const std::span<char* const> preset = vrn::launch_extra_words();
  bool preset_pending = preset.size() >= 2 && std::strlen(preset[0]) < static_cast<size_t>(state.fields[kSymbolField].length);
  DayNumber preset_day = preset_pending ? static_cast<DayNumber>(std::atoi(preset[1])) : 0;
  for (;;) {
    FieldDef& symbol = state.fields[kSymbolField];
    symbol.initial_value[0] = '\0';
    DayNumber list_end = settings.current_date;
    if (preset_pending) {
      preset_pending = false;
      std::snprintf(symbol.value_text, symbol.length, "%s", preset[0]);
      vrn::write_field_text(symbol.row, symbol.column, settings.field_colours.foreground,
                            settings.field_colours.background, symbol.length, symbol.value_text);
      if (preset_day > 0 && preset_day <= settings.current_date) list_end = preset_day;
    } else {
      uint16_t key = 0;
      const int16_t extended = vrn::edit_field(&symbol, &key);
      if (extended == 0 && key == vrn::keys::esc) break;
    }
    state.file = vrn::PriceFile{};
    if (vrn::open_price_file(symbol.value_text, 0, &state.file, &state.handle) != 0) continue;

    vrn::write_text_at(1, 29, settings.field_colours, state.file.name);
    state.rows_in_use = 0;
    state.list_row = 1;
    state.last_extended = 1;
    state.last_file_result = 0;
    show_days_ending(state, list_end);
    state.current_field = kDateField;
    run_day_loop(state);
    leave_security(state);
  }

  vrn::free_field_buffers(state.fields, kTickerFieldCount);
  for (int16_t f = kDateField; f < kTickerFieldCount; ++f) vrn::release_memory(state.texts[f], 0);
  vrn::release_memory(state.slots, 0);
}

}  // namespace vrnmod2
