// Market data maintenance (VRNMOD2 function 578); see market_data_screen.h.
//
// The run: date step -> field loop -> checks, END OF DAY question, save
// (or nothing after a failed Dow Jones row) -> date step with the next
// trading day, until Esc on the date field.  Then the set is closed with
// the end-of-day flag, which only ever goes from 1 to 0 within a run.
#include "vrnmod2/market_data_screen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_moves.h"
#include "vrnlib/forms/number_forms.h"
#include "vrnlib/help/help.h"
#include "vrnlib/prices/date_words.h"
#include "vrnlib/prices/price_text.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod2/market_balance.h"

namespace vrnmod2 {

namespace {

using vrn::DayNumber;

static_assert(vrn::links_inside(kMarketDataFields));

constexpr const char* kScreenTitle = " Market Data Maintenance ";
constexpr const char* kEndOfDayQuestion = "Is this END OF DAY data Y/N?";
constexpr int16_t kQuestionRow = 20, kQuestionColumn = 23, kQuestionCells = 35;

// The earliest day the function edits: Monday 1970-01-05.
constexpr DayNumber kEarliestMarketDay = -3647;

// Help pages of the three index checks.
constexpr int16_t kDowJonesHelp = 15;
constexpr int16_t kNyseIndexHelp = 16;
constexpr int16_t kSp500Help = 17;

// Trading-day steps look at most this many days ahead or back; a run of
// non-trading days is never longer than a long weekend with holidays.
constexpr int kMaximumDayStep = 14;

struct Label {
  int16_t row, column;
  const char* text;
};
constexpr Label kLabels[] = {
    {.row = 4, .column = 4, .text = "Date"},
    {.row = 5, .column = 40, .text = "open"},
    {.row = 5, .column = 50, .text = "high"},
    {.row = 5, .column = 60, .text = "low"},
    {.row = 5, .column = 70, .text = "close"},
    {.row = 6, .column = 4, .text = "Dow Jones Industrial Average"},
    {.row = 7, .column = 4, .text = "New York Stock Exchange Index"},
    {.row = 8, .column = 4, .text = "Standard & Poor's 500 Index"},
    {.row = 11, .column = 4, .text = "New York Stock Exchange:"},
    {.row = 11, .column = 39, .text = "number"},
    {.row = 11, .column = 50, .text = "volume"},
    {.row = 12, .column = 4, .text = "Advancing Issues"},
    {.row = 13, .column = 4, .text = "Declining Issues"},
    {.row = 14, .column = 4, .text = "Unchanged Issues"},
    {.row = 15, .column = 4, .text = "Total Issues"},
    {.row = 17, .column = 4, .text = "Issues Making New Highs"},
    {.row = 18, .column = 4, .text = "Issues Making New Lows"},
};

// The field number of count i (advancing, declining, unchanged, total,
// new highs, new lows) and of volume i (advancing ... total).
constexpr int16_t kCountFields[6] = {kAdvancingField, kDecliningField, kUnchangedField,
                                     kTotalField,     kNewHighsField,  kNewLowsField};
constexpr int16_t kVolumeFields[4] = {kAdvancingVolumeField, kDecliningVolumeField,
                                      kUnchangedVolumeField, kTotalVolumeField};

void set_text(MarketForm* form, int16_t field, const char* text) {
  std::snprintf(form->texts[field], form->fields[field].length, "%s", text);
}

void set_number(MarketForm* form, int16_t field, uint64_t value) {
  std::snprintf(form->texts[field], form->fields[field].length, "%llu",
                static_cast<unsigned long long>(value));
}

void set_initial_value(vrn::FieldDef* field, const char* text) {
  std::snprintf(field->initial_value, field->length, "%s", text);
}

uint64_t limited(int64_t value, uint64_t limit) {
  if (value < 0) return 0;
  return static_cast<uint64_t>(value) > limit ? limit : static_cast<uint64_t>(value);
}

void show_all_texts(const MarketForm& form) {
  for (int16_t i = 0; i < kMarketTextFieldCount; ++i) show_right_aligned(form.fields[i], form.texts[i]);
}

// Edits one field from its text; the text takes the edited value.
// Returns the extended flag; the key goes to *key.
int16_t edit_form_field(MarketForm* form, int16_t field, uint16_t* key) {
  vrn::FieldDef& def = form->fields[field];
  set_initial_value(&def, form->texts[field]);
  const int16_t extended = vrn::edit_field(&def, key);
  if (std::strcmp(def.value_text, form->texts[field]) != 0) form->edited[field] = true;
  set_text(form, field, def.value_text);
  return extended;
}

bool is_esc(int16_t extended, uint16_t key) { return extended == 0 && key == vrn::keys::esc; }

// The field loop from field 0 until a key leaves it.  The links move
// between the fields; Up where nothing lies above and Down on the new lows
// leave the loop, PgUp and PgDn go to the first figure and the new lows,
// and Enter balances the figures and goes on by the right link, leaving
// on the new lows.
void run_field_loop(MarketForm* form) {
  const std::span<const vrn::FieldDef> links(form->fields, kMarketFieldCount);
  int16_t current = kFirstPriceField;
  for (;;) {
    uint16_t key = 0;
    const int16_t extended = edit_form_field(form, current, &key);
    const vrn::FieldMove move = vrn::field_move_of(extended, key);
    bool leave = false;
    switch (move) {
      case vrn::FieldMove::up: {
        const int16_t above = vrn::next_field(links, current, move);
        if (above == current) leave = true;
        else current = above;
        break;
      }
      case vrn::FieldMove::left:
      case vrn::FieldMove::right:
        current = vrn::next_field(links, current, move);
        break;
      case vrn::FieldMove::down:
        if (current == kNewLowsField) leave = true;
        else current = vrn::next_field(links, current, move);
        break;
      case vrn::FieldMove::none:
        if (key == vrn::keys::page_up) current = kFirstPriceField;
        else if (key == vrn::keys::page_down) current = kNewLowsField;
        break;
      case vrn::FieldMove::esc:
        leave = true;
        break;
      case vrn::FieldMove::next:
        balance_after_field(form, current);
        if (current == kNewLowsField) leave = true;
        else current = vrn::next_field(links, current, vrn::FieldMove::right);
        break;
    }
    if (current > 3) {
      const int16_t result = check_index_row(*form, kFirstPriceField);
      if (result != 0) {
        if (!is_esc(extended, key)) {
          vrn::show_help(kDowJonesHelp);
          vrn::error_beep();
        }
        current = static_cast<int16_t>(result - 1);
      }
    }
    if (leave) return;
  }
}

// Blanks the figures and the question after a day (the colours stay).
void blank_day_figures() {
  for (int16_t row = 18; row >= 12; --row) vrn::blank_cells(row, 35, 41);
  for (int16_t row = 8; row >= 6; --row) vrn::blank_cells(row, 35, 41);
  vrn::blank_cells(kQuestionRow, kQuestionColumn, kQuestionCells);
}

// Asks whether the current date's figures are final; true for "N".
bool answered_not_end_of_day(MarketForm* form) {
  vrn::write_text_at(kQuestionRow, kQuestionColumn, vrn::settings.field_colours, kEndOfDayQuestion);
  vrn::FieldDef& field = form->fields[kEndOfDayField];
  set_initial_value(&field, "N");
  uint16_t key = 0;
  vrn::edit_field(&field, &key);
  return field.value_text[0] == 'N';
}

}  // namespace

void draw_market_screen() {
  const vrn::Settings& s = vrn::settings;
  vrn::clear_screen_coloured(s.screen_colours);
  const vrn::WindowColours& w = s.window_colours;
  vrn::draw_box(3, 21, 1, 78, 3, w.frame_foreground, w.background, w.title_foreground, kScreenTitle);
  vrn::draw_divider(10, 1, 77, w.frame_foreground, w.background);
  for (const Label& label : kLabels)
    vrn::write_text_at(label.row, label.column, s.screen_colours, label.text);
}

int16_t check_index_row(const MarketForm& form, int16_t first_field) {
  const double open = vrn::read_decimal(form.texts[first_field]);
  const double high = vrn::read_decimal(form.texts[first_field + 1]);
  const double low = vrn::read_decimal(form.texts[first_field + 2]);
  const double close = vrn::read_decimal(form.texts[first_field + 3]);
  if (open > high || open < low) return 1;
  if (high < low || close > high) return 2;
  if (close < low) return 3;
  return 0;
}

void fill_market_texts(MarketForm* form, const vrn::MarketDay& day) {
  for (bool& edited : form->edited) edited = false;
  char price[vrn::kPriceTextSize];
  for (int i = 0; i < vrn::kIndexCount; ++i) {
    const vrn::PriceRecord& r = day.indices[i];
    const double values[4] = {r.open, r.high, r.low, r.close};
    for (int j = 0; j < 4; ++j)
      set_text(form, static_cast<int16_t>(4 * i + j), vrn::price_text(values[j], 'D', price));
  }
  const vrn::Breadth& b = day.breadth;
  // Figures from a damaged file are kept to what their fields can hold.
  uint64_t advancing = limited(b.advancing, kMaximumIssueCount);
  uint64_t declining = limited(b.declining, kMaximumIssueCount);
  uint64_t unchanged = limited(b.unchanged, kMaximumIssueCount);
  uint64_t total = limited(b.total, kMaximumIssueCount);
  uint64_t advancing_volume = limited(b.advancing_volume, kMaximumVolume);
  uint64_t declining_volume = limited(b.declining_volume, kMaximumVolume);
  uint64_t unchanged_volume = limited(b.unchanged_volume, kMaximumVolume);
  uint64_t total_volume = limited(b.total_volume, kMaximumVolume);

  // Missing totals are completed from what is there.
  if (unchanged == 0 && advancing + declining < total) unchanged = total - advancing - declining;
  if (unchanged_volume == 0 && advancing_volume + declining_volume < total_volume)
    unchanged_volume = total_volume - advancing_volume - declining_volume;
  if (total == 0) total = limited(static_cast<int64_t>(advancing + declining + unchanged), kMaximumIssueCount);
  if (total_volume == 0)
    total_volume = limited(static_cast<int64_t>(advancing_volume + declining_volume + unchanged_volume),
                           kMaximumVolume);

  set_number(form, kAdvancingField, advancing);
  set_number(form, kDecliningField, declining);
  set_number(form, kUnchangedField, unchanged);
  set_number(form, kTotalField, total);
  set_number(form, kNewHighsField, limited(b.new_highs, kMaximumIssueCount));
  set_number(form, kNewLowsField, limited(b.new_lows, kMaximumIssueCount));
  set_number(form, kAdvancingVolumeField, advancing_volume);
  set_number(form, kDecliningVolumeField, declining_volume);
  set_number(form, kUnchangedVolumeField, unchanged_volume);
  set_number(form, kTotalVolumeField, total_volume);
}

void take_market_texts(const MarketForm& form, vrn::MarketDay* day) {
  for (int i = 0; i < vrn::kIndexCount; ++i) {
    vrn::PriceRecord& r = day->indices[i];
    double* values[4] = {&r.open, &r.high, &r.low, &r.close};
    for (int j = 0; j < 4; ++j) {
      // The text shows the value to hundredths only; an index file may
      // keep it finer ('4', 'F').
      const int field = 4 * i + j;
      if (form.edited[field]) *values[j] = vrn::parse_price(form.texts[field], nullptr);
    }
  }
  int16_t counts[6];
  for (int i = 0; i < 6; ++i) {
    const uint64_t value = figure_of_text(form.texts[kCountFields[i]]);
    counts[i] = static_cast<int16_t>(value > kMaximumIssueCount ? kMaximumIssueCount : value);
  }
  uint32_t volumes[4];
  for (int i = 0; i < 4; ++i)
    volumes[i] = static_cast<uint32_t>(figure_of_text(form.texts[kVolumeFields[i]]));
  vrn::Breadth& b = day->breadth;
  b.advancing = counts[0];
  b.declining = counts[1];
  b.unchanged = counts[2];
  b.total = counts[3];
  b.new_highs = counts[4];
  b.new_lows = counts[5];
  b.advancing_volume = volumes[0];
  b.declining_volume = volumes[1];
  b.unchanged_volume = volumes[2];
  b.total_volume = volumes[3];
}

bool is_empty_market_entry(const MarketForm& form) {
  for (int16_t i = kFirstPriceField; i <= kLastPriceField; ++i)
    if (vrn::read_price_text(form.texts[i], nullptr) > 0.0) return false;
  for (int16_t field : kVolumeFields)
    if (figure_of_text(form.texts[field]) != 0) return false;
  for (int16_t field : kCountFields)
    if (vrn::read_decimal(form.texts[field]) >= 1.0) return false;
  return true;
}

namespace {

// What a market data day changes in the set's memory: its dates and the
// index files' headers, put back when the day's change cannot land.
struct KeptMarketSet {
  vrn::MarketDataSet set;
  vrn::TickerHeader headers[vrn::kIndexCount];
};

void keep_market_set(const vrn::MarketDataSet& set, KeptMarketSet* kept) {
  kept->set = set;
  for (int i = 0; i < vrn::kIndexCount; ++i)
    if (set.index_files[i].ticker_header != nullptr) kept->headers[i] = *set.index_files[i].ticker_header;
}

void put_market_set_back(const KeptMarketSet& kept, vrn::MarketDataSet* set) {
  *set = kept.set;
  for (int i = 0; i < vrn::kIndexCount; ++i)
    if (set->index_files[i].ticker_header != nullptr) *set->index_files[i].ticker_header = kept.headers[i];
}

// The day in the three index files (with their header dates) and in the
// market data file, as one change.  0, -2 for a day before the index
// files' first date, or a failure that has been shown.
int16_t save_market_day(vrn::MarketDataSet* set, DayNumber day, const vrn::MarketDay& market_day) {
  KeptMarketSet kept;
  keep_market_set(*set, &kept);
  vrn::PackageChange change;
  change.begin();
  int16_t written = vrn::write_market_day(set, day, 1, market_day);
  if (written == 0) {
    if (const int error = change.commit(); error != 0) {
      vrn::write_price_day(nullptr, 0, 0, 0, vrn::PriceRecord{});
      put_market_set_back(kept, set);
      char path[80];
      vrn::market_data_path(path, sizeof path);
      vrn::report_change_failure(error, path);
      written = static_cast<int16_t>(error);
    }
  }
  return written;
}

// The headers of the market data file and the three index files, as one
// change.
void close_market_set(vrn::MarketDataSet* set, DayNumber working_date, int16_t final) {
  vrn::PackageChange change;
  change.begin();
  vrn::close_market_data(set, working_date, final);
  if (const int error = change.commit(); error != 0) {
    char path[80];
    vrn::market_data_path(path, sizeof path);
    vrn::report_change_failure(error, path);
  }
}

}  // namespace

void market_data_maintenance() {
  draw_market_screen();
  void* memory = vrn::allocate(sizeof(vrn::MarketDataSet), 0);
  auto* set = new (memory) vrn::MarketDataSet();
  if (vrn::open_market_data(set, 0) != 0) {
    vrn::release_memory(memory, 0);
    return;
  }
  MarketForm form;
  set_up_market_form(&form);

  const DayNumber current = vrn::settings.current_date;
  DayNumber day = current;
  int16_t end_of_day = 1;
  const char* offer = vrn::format_date(current);
  char offered[9] = {};
  std::snprintf(offered, sizeof offered, "%s", offer);

  for (;;) {
    // Date step.
    vrn::FieldDef& date_field = form.fields[kMarketDateField];
    set_initial_value(&date_field, offered);
    uint16_t key = 0;
    const int16_t extended = vrn::edit_field(&date_field, &key);
    if (is_esc(extended, key)) break;
    const int32_t typed = vrn::parse_date(date_field.value_text);
    if (typed < set->first_date || typed > current) continue;  // offered again
    day = static_cast<DayNumber>(typed < kEarliestMarketDay ? kEarliestMarketDay : typed);
    day = static_cast<DayNumber>(vrn::trading_day_on_or_before(day, kMaximumDayStep));
    // The day may become the last date of the market and index files.
    if (vrn::refuse_unstorable_date(day)) continue;  // offered again
    vrn::write_text_at(date_field.row, date_field.column, vrn::settings.field_colours,
                       vrn::format_date(day));

    vrn::MarketDay market_day;
    if (vrn::read_market_day(set, day, 1, &market_day) != 0) break;
    fill_market_texts(&form, market_day);
    show_all_texts(form);

    run_field_loop(&form);

    // Checks after the loop: the Dow Jones row must fit; the other two
    // rows are only reported.
    if (check_index_row(form, 0) != 0) {
      vrn::show_help(kDowJonesHelp);
    } else {
      if (check_index_row(form, 4) != 0) vrn::show_help(kNyseIndexHelp);
      if (check_index_row(form, 8) != 0) vrn::show_help(kSp500Help);
      if (day == current) {
        if (is_empty_market_entry(form) || answered_not_end_of_day(&form)) end_of_day = 0;
      }
      take_market_texts(form, &market_day);
      const int16_t written = save_market_day(set, day, market_day);
      // A failed block write has been shown; the function ends.  A day
      // before the index files' first date (-2) is simply not written.
      if (written != 0 && written != -2) break;
    }
    blank_day_figures();

    // The next offer: the next trading day, until the current date.
    if (day < current) day = static_cast<DayNumber>(vrn::next_trading_day(day, kMaximumDayStep));
    std::snprintf(offered, sizeof offered, "%s", vrn::format_date(day));
  }

  close_market_set(set, current, end_of_day);
  release_market_form(&form);
  vrn::release_memory(memory, 0);
}

}  // namespace vrnmod2
