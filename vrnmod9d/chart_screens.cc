// The driver of the two chart indicator forms: one record in memory, one
// field edited at a time, moves by the key the field editor hands back.
#include "vrnmod9d/chart_screens.h"

#include <algorithm>
#include <array>
#include <span>

#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_moves.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod9d/chart_choices.h"
#include "vrnmod9d/chart_forms.h"

namespace vrnmod9d {

namespace {

using vrn::FieldDef;
using vrn::settings;

// One run of a chart form.
struct ChartRun {
  const ChartScreen* screen = nullptr;
  std::array<FieldDef, kMarketFieldCount> fields{};
  int16_t count = 0;
  ChoiceRecord record;
  int16_t cycle_counter = 0;  // market index cycling, 0 when the function starts
};

char& choice_of(ChartRun& run, int16_t field) { return run.record.text[field + 1]; }

void draw_chart_screen(const ChartScreen& screen) {
  vrn::clear_screen_coloured(settings.screen_colours);
  const vrn::WindowColours& w = settings.window_colours;
  vrn::draw_box(kWindowTop, screen.window_bottom, kWindowLeft, kWindowRight, kFrameStyle,
                w.frame_foreground, w.background, w.title_foreground, screen.title);
  for (const ChartLabel& label : screen.labels) {
    vrn::write_text_at(label.row, label.column, settings.screen_colours, label.text);
  }
}

// Shows the index by its name, ending in column 38, and puts the field on
// the name's first letter.
void show_index_name(FieldDef* field, char code) {
  vrn::set_cursor(kIndexRow, kIndexNameFirstColumn);
  vrn::write_cells(kIndexNameCells, ' ', settings.screen_colours);
  char name[kIndexNameCells + 1];
  index_name_of(code, name, sizeof name);
  field->column = index_name_column(code);
  vrn::write_text_at(kIndexRow, field->column, settings.field_colours, name);
}

// The field's initial value becomes its record character, shown in the
// field colours (the index field by its name).
void show_field(ChartRun& run, int16_t i) {
  FieldDef& field = run.fields[i];
  field.initial_value[0] = choice_of(run, i);
  field.initial_value[1] = '\0';
  if (i == run.screen->index_field) {
    show_index_name(&field, field.initial_value[0]);
    return;
  }
  vrn::show_field_value(field.row, field.column, settings.field_colours.foreground,
                        settings.field_colours.background, field.length, "",
                        field.initial_value);
}

void show_all_fields(ChartRun& run) {
  for (int16_t i = 0; i < run.count; ++i) show_field(run, i);
}

// The old period's choices go to its own file, marked not current; the
// new period's come from its file or its default.
void switch_period(ChartRun& run, char old_period) {
  const int16_t ticker = run.screen->ticker_flag;
  char& period = choice_of(run, run.screen->period_field);
  const int16_t daily = period == 'D' ? 1 : 0;
  period = old_period;
  write_choice_file(&run.record, 0, ticker);
  if (read_choice_file(daily, ticker, &run.record) == 0) default_choices(&run.record, ticker, daily);
  show_all_fields(run);
}

void run_chart_form(const ChartScreen& screen) {
  ChartRun run;
  run.screen = &screen;
  run.count = static_cast<int16_t>(std::min(screen.fields.size(), run.fields.size()));
  std::copy_n(screen.fields.begin(), run.count, run.fields.begin());
  const int16_t last = static_cast<int16_t>(run.count - 1);
  const std::span<const FieldDef> form(run.fields.data(), static_cast<size_t>(run.count));

  draw_chart_screen(screen);
  load_choices(&run.record, screen.ticker_flag);
  vrn::allocate_field_buffers(run.fields.data(), run.count);
  show_all_fields(run);

  int16_t current = 0;
  for (;;) {
    FieldDef& field = run.fields[current];
    const char before = choice_of(run, current);
    uint16_t key = 0;
    const int16_t extended = vrn::edit_field(&field, &key);
    // Only Esc leaves a required field empty; the choice then stays as it
    // was rather than putting a NUL into the record (and into the name of
    // the file the record is written to).
    if (field.value_text[0] != '\0') {
      choice_of(run, current) = field.value_text[0];
    } else {
      show_field(run, current);
    }
    field.initial_value[0] = choice_of(run, current);
    field.initial_value[1] = '\0';

    if (current == screen.period_field && choice_of(run, current) != before) {
      switch_period(run, before);
    }
    bool cycled = false;
    if (current == screen.index_field) {
      if (choice_of(run, current) == ' ') {
        choice_of(run, current) = cycle_index(&run.cycle_counter, before);
        field.initial_value[0] = choice_of(run, current);
        cycled = true;
      }
      show_index_name(&field, choice_of(run, current));
    }

    // The links move between the fields; PgUp and PgDn go to the first and
    // the last field, and Down or Enter on the last field ends the form.
    const vrn::FieldMove move = vrn::field_move_of(extended, key);
    if (extended == 1) {
      if (key == vrn::keys::page_up) {
        current = 0;
      } else if (key == vrn::keys::page_down) {
        current = last;
      } else {
        if (move == vrn::FieldMove::down && current == last) break;
        current = vrn::next_field(form, current, move);
      }
      continue;
    }
    if (key == vrn::keys::esc) break;
    if (cycled) continue;
    if (current == last) break;
    current = vrn::next_field(form, current, vrn::FieldMove::next);
  }

  write_choice_file(&run.record, 1, screen.ticker_flag);
  vrn::free_field_buffers(run.fields.data(), run.count);
}

}  // namespace

void choose_ticker_chart_indicators() { run_chart_form(kTickerScreen); }
void choose_market_chart_indicators() { run_chart_form(kMarketScreen); }

}  // namespace vrnmod9d
