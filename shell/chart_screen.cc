// The shell's Charts; see chart_screen.h.
#include "shell/chart_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "charts/chart_choice_files.h"
#include "charts/chart_data.h"
#include "charts/chart_page.h"
#include "charts/chart_picture.h"
#include "host/print_spool.h"
#include "host/shell_services.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_def.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {
namespace {

using charts::Bar;
using charts::ChartColumn;
using charts::ChartPicture;
using charts::ChartView;

constexpr int kPerColumnSteps[] = {1, 2, 3, 5, 10, 20};
constexpr int16_t kTop = 8, kBottom = 13, kLeft = 14, kRight = 65;

// The symbol typed, upper case; false for Esc.
bool ask_symbol(std::string* symbol) {
  const Settings& s = settings;
  clear_screen_coloured(s.screen_colours);
  draw_box(kTop, kBottom, kLeft, kRight, 2, s.window_colours.frame_foreground, s.window_colours.background,
           s.window_colours.title_foreground, " Charts ");
  scroll_window(0, s.window_colours.title_foreground, s.window_colours.background, kTop + 1, kLeft + 1, kBottom - 1,
                kRight - 1, 0);
  const ColourPair plain{s.window_colours.title_foreground, s.window_colours.background};
  write_text_at(kTop + 2, kLeft + 3, plain, "Ticker, index or group, or MARKET:");
  char value[9] = {}, initial[9] = {};
  FieldDef field{.row = kTop + 2, .column = kLeft + 39, .required = 1, .length = 8,
                 .type_letter = field_type::free_text, .value_text = value, .initial_value = initial,
                 .prompt = "The symbol to chart; Enter shows it, Esc goes back."};
  uint16_t key = 0;
  const bool extended = edit_field(&field, &key) != 0;
  if (!extended && key == keys::esc) return false;
  symbol->clear();
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c != ' ') symbol->push_back(static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 32 : *c));
  }
  return !symbol->empty();
}

void show_picture(const ChartPicture& picture) {
  for (int r = 0; r < charts::kChartRows; ++r) {
    set_cursor(static_cast<int16_t>(r), 0);
    for (int c = 0; c < charts::kChartColumns; ++c) {
      const charts::ChartCell& cell = picture.cells[r][c];
      write_cell_advance(cell.character, ColourPair{static_cast<int16_t>(cell.attribute & 0x0F),
                                                    static_cast<int16_t>(cell.attribute >> 4)});
    }
  }
}

// The column holding `day` (the first one ending on or after it).
int column_of_day(const std::vector<ChartColumn>& columns, int32_t day) {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].bar.day >= day) return static_cast<int>(i);
  return static_cast<int>(columns.size()) - 1;
}

// "P": the printed chart (the period and indicators of the chart choice
// files) saved as CHART_<symbol>.PDF in the package directory, and a page
// in the printer's spool that names the file, so Printed Output lists it.
// Returns the message for the message line.
std::string print_chart(const std::string& symbol, bool market) {
  charts::PrintedChart chart;
  std::string message;
  if (!charts::load_printed_chart(market ? "market" : symbol, "", "", &chart, &message)) {
    return "Not printed: " + message + ".";
  }
  std::string name = "CHART_";
  for (const char c : market ? std::string("MARKET") : symbol) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  name += ".PDF";
  if (host::write_whole_file(name.c_str(), charts::chart_page_pdf(chart)) != 0) {
    return "Not printed: " + name + " cannot be written in the package directory.";
  }
  const std::string page = "PRINTED CHART\r\n\r\n" + charts::chart_title(chart) + "\r\nPDF file: " +
                           host::absolute_path(name) + "\r\n\f";
  bool spooled = host::spool_writable();
  for (size_t i = 0; spooled && i < page.size(); ++i) spooled = host::spool_append(static_cast<uint8_t>(page[i]));
  host::spool_close();
  return "Printed as " + name + " in the package directory" + (spooled ? "; see Printed Output." : ".");
}

constexpr char kChartPlaceVariable[] = "VRN_CHART_PLACE";

}  // namespace

void keep_chart_place(const ChartPlace& place) {
  char text[64];
  std::snprintf(text, sizeof text, "%.8s %ld %c %d", place.symbol.c_str(), static_cast<long>(place.day),
                place.weekly ? 'W' : 'D', place.step);
  host::set_environment_value(kChartPlaceVariable, text);
}

bool take_chart_place(ChartPlace* place) {
  const std::string text = host::environment_value(kChartPlaceVariable);
  if (text.empty()) return false;
  host::set_environment_value(kChartPlaceVariable, "");
  char symbol[9] = {}, period = 0;
  long day = 0;
  int step = 0;
  if (std::sscanf(text.c_str(), "%8s %ld %c %d", symbol, &day, &period, &step) != 4) return false;
  if ((period != 'D' && period != 'W') || step < 0 || step >= static_cast<int>(std::size(kPerColumnSteps)) ||
      day < INT16_MIN || day > INT16_MAX) {
    return false;
  }
  *place = ChartPlace{symbol, static_cast<int32_t>(day), period == 'W', step};
  return true;
}

ChartExit run_chart_screen(const ChartPlace* resume) {
  ChartExit exit;
  std::string symbol;
  if (resume != nullptr) {
    symbol = resume->symbol;
  } else if (!ask_symbol(&symbol)) {
    return exit;
  }
  // The market chart: the index and the period chosen for the printed
  // market chart (DMARKET.CTR or WMARKET.CTR, whichever is current), with
  // the advance-decline line of the market data file under it.
  const bool market = symbol == "MARKET";
  bool market_weekly = false;
  std::string title = symbol;
  if (market) {
    const charts::ChartChoices choices = charts::current_chart_choices(charts::ChoiceKind::market);
    market_weekly = choices.weekly;
    symbol = charts::index_symbol_of(choices.index);
    title = symbol + " (" + charts::index_name_of(choices.index) + ")";
  }
  std::vector<Bar> daily;
  char storage = 'D';
  if (const int loaded = charts::load_ticker_bars(symbol.c_str(), &daily, &storage); loaded != 0) {
    if (market) {
      char text[96];
      std::snprintf(text, sizeof text, "%s the index chosen for the market chart (%s).",
                    loaded < 0 ? "There is no ticker data file for" : "Cannot read the ticker data file of",
                    symbol.c_str());
      show_notice(" CHARTS ", text);
    } else {
      show_notice(" CHARTS ", loaded < 0 ? "There is no ticker data file for that symbol."
                                         : "The ticker data file of that symbol cannot be read.");
    }
    return exit;
  }
  std::vector<charts::BreadthDay> breadth;
  charts::Series advance_decline;
  if (market && charts::load_breadth_days(&breadth)) advance_decline = charts::advance_decline_line(breadth);
  charts::LowerLine lower{"A-D line", {}};
  const std::vector<Bar> weekly = charts::weekly_bars(daily);
  ChartView view;
  view.symbol = title;
  view.weekly = market_weekly;
  int step = 0;
  if (resume != nullptr) {
    view.weekly = resume->weekly;
    step = resume->step;
  }
  std::vector<ChartColumn> columns;
  charts::Series average;
  const auto rebuild = [&](int32_t keep_day) {
    view.per_column = kPerColumnSteps[step];
    columns = charts::chart_columns(view.weekly ? weekly : daily, view.per_column, !view.weekly);
    average = charts::column_average(columns);
    if (!advance_decline.empty()) lower.values = charts::breadth_by_column(columns, breadth, advance_decline);
    view.cursor = keep_day < 0 ? static_cast<int>(columns.size()) - 1 : column_of_day(columns, keep_day);
    view.right = view.cursor;
    charts::clamp_view(&view, static_cast<int>(columns.size()));
  };
  rebuild(resume != nullptr ? resume->day : -1);
  ChartPicture picture;
  std::string message;  // shown on the keys' row until the next key
  set_cursor_shape(1, 6, 7);
  for (;;) {
    charts::clamp_view(&view, static_cast<int>(columns.size()));
    charts::draw_chart(columns, average, view, storage, &picture, advance_decline.empty() ? nullptr : &lower);
    show_picture(picture);
    if (!message.empty()) write_text_at(23, 0, settings.input_colours, (message + std::string(80, ' ')).substr(0, 80).c_str());
    message.clear();
    uint16_t code = 0;
    const bool extended = read_key(&code) != 0;
    const int last = static_cast<int>(columns.size()) - 1;
    const int32_t day = columns.empty() ? -1 : columns[view.cursor].bar.day;
    if (extended) {
      if (code == keys::left) --view.cursor;
      else if (code == keys::right) ++view.cursor;
      else if (code == keys::page_up) view.cursor -= charts::kPlotColumns, view.right -= charts::kPlotColumns;
      else if (code == keys::page_down) view.cursor += charts::kPlotColumns, view.right += charts::kPlotColumns;
      else if (code == keys::home) view.cursor = 0, view.right = 0;
      else if (code == keys::end) view.cursor = view.right = last;
      else short_beep();
      continue;
    }
    if (code == keys::esc) return exit;
    if (code == keys::enter && !columns.empty()) {
      exit.edit = true;
      exit.symbol = symbol;
      exit.day = day;
      exit.place = ChartPlace{market ? "MARKET" : symbol, day, view.weekly, step};
      return exit;
    }
    if (code == 'p' || code == 'P') {
      message = print_chart(symbol, market);
    } else if (code == 'd' || code == 'D' || code == 'w' || code == 'W') {
      view.weekly = code == 'w' || code == 'W';
      rebuild(day);
    } else if (code == '+' && step > 0) {
      --step;
      rebuild(day);
    } else if (code == '-' && step + 1 < static_cast<int>(std::size(kPerColumnSteps))) {
      ++step;
      rebuild(day);
    } else {
      short_beep();
    }
  }
}

}  // namespace vrn::shell
