// The printed chart page; see chart_page.h.
#include "charts/chart_page.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "charts/chart_data.h"
#include "charts/choice_panels.h"
#include "charts/pdf_writer.h"
#include "data_io/price_image.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {

namespace {

constexpr double kLeft = 36, kRight = kLetterWide - 72;  // the scale's text right of the plot
constexpr double kTitleBaseline = 34;
constexpr double kPanelsTop = 58, kPanelsBottom = kLetterHigh - 28;
constexpr double kPanelGap = 5;
constexpr double kPriceWeight = 4;  // the price panel's height in indicator panels
constexpr double kLabelSize = 7;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{0.55, 0.55, 0.55};
constexpr Rgb kUp{0.05, 0.55, 0.15};
constexpr Rgb kDown{0.8, 0.1, 0.1};
constexpr Rgb kUpVolume{0.6, 0.82, 0.64};
constexpr Rgb kDownVolume{0.92, 0.65, 0.65};
constexpr Rgb kLineColours[] = {{0.1, 0.3, 0.85}, {0.95, 0.5, 0.0}, {0.55, 0.2, 0.7}, {0.0, 0.6, 0.6}};

// The lines a panel draws, each with its values over the whole history.
std::vector<const Line*> lines_of(const PrintedChart& chart, int choice) {
  const ChoicePanel& p = choice_panels_of(chart.choices.kind)[static_cast<size_t>(choice)];
  std::vector<const Line*> found;
  if (p.against != nullptr) {
    for (const auto& [c, line] : chart.own_lines) {
      if (c == choice) found.push_back(&line);
    }
    return found;
  }
  for (const char* name : p.lines) {
    if (name == nullptr) break;
    for (const Line& l : chart.lines) {
      if (l.name == name) found.push_back(&l);
    }
  }
  return found;
}

bool is_drawn(const PrintedChart& chart, int choice) {
  const ChoicePanel& p = choice_panels_of(chart.choices.kind)[static_cast<size_t>(choice)];
  if (p.placement == Placement::not_drawn) return false;
  if (p.placement == Placement::volume_panel) return true;
  size_t wanted = 0;
  for (const char* name : p.lines) wanted += name != nullptr;
  return wanted > 0 && lines_of(chart, choice).size() == wanted;
}

std::string label_of(const ChoicePanel& p) { return std::string(p.label) + "  " + p.name; }

struct Window {
  size_t first = 0, count = 0;
  double x_of(size_t i) const { return kLeft + (static_cast<double>(i - first) + 0.5) * step(); }
  double step() const { return (kRight - kLeft) / static_cast<double>(std::max<size_t>(count, 1)); }
};

Window window_of(const PrintedChart& chart) {
  Window w;
  w.count = std::min<size_t>(chart.bars.size(), kPrintedBars);
  w.first = chart.bars.size() - w.count;
  return w;
}

struct Scale {
  double low = 0, high = 0;
  bool any = false;
  void take(double v) {
    if (is_missing(v) || std::isinf(v)) return;
    if (!any) low = high = v, any = true;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // y of v inside [top, top + height].
  double y(double v, double top, double height) const {
    const double span = high - low;
    if (span <= 0) return top + height / 2;
    return top + height - (v - low) / span * height;
  }
};

// Scale text: enough decimals for the span, thousands as "k"/"M" beyond.
std::string scale_text(double v, double span) {
  char text[32];
  const double a = std::fabs(v);
  if (a >= 1e7) std::snprintf(text, sizeof text, "%.1fM", v / 1e6);
  else if (a >= 1e5) std::snprintf(text, sizeof text, "%.0fk", v / 1e3);
  else std::snprintf(text, sizeof text, span < 1 ? "%.3f" : span < 100 ? "%.2f" : "%.0f", v);
  // The C library formats in the "C" locale unless a program sets one;
  // the page must not show a decimal comma either way.
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == ',') *c = '.';
  }
  return text;
}

void draw_scale(PdfPage* page, const Scale& s, double top, double height) {
  if (!s.any) return;
  pdf_fill_colour(page, kBlack);
  const double span = s.high - s.low;
  pdf_text(page, kRight + 3, top + 6, 6, PdfFont::regular, scale_text(s.high, span));
  pdf_text(page, kRight + 3, top + height, 6, PdfFont::regular, scale_text(s.low, span));
}

void draw_series(PdfPage* page, const Window& w, const Series& values, const Scale& s, double top, double height) {
  bool open = false;
  for (size_t i = w.first; i < w.first + w.count && i < values.size(); ++i) {
    const double v = values[i];
    if (is_missing(v) || std::isinf(v)) {
      if (open) pdf_stroke(page);
      open = false;
      continue;
    }
    const double x = w.x_of(i), y = s.y(v, top, height);
    if (open) {
      pdf_line_to(page, x, y);
    } else {
      pdf_move_to(page, x, y);
      open = true;
    }
  }
  if (open) pdf_stroke(page);
}

// Legend of lines after the label: each name in its colour.
void draw_legend(PdfPage* page, double x, double y, const std::vector<const Line*>& lines, size_t colour_from) {
  for (size_t i = 0; i < lines.size(); ++i) {
    pdf_fill_colour(page, kLineColours[(colour_from + i) % std::size(kLineColours)]);
    pdf_text(page, x, y, kLabelSize, PdfFont::regular, lines[i]->name);
    x += pdf_text_width(kLabelSize, PdfFont::regular, lines[i]->name) + 8;
  }
}

void draw_volume(PdfPage* page, const PrintedChart& chart, const Window& w, double top, double height) {
  double highest = 0;
  for (size_t i = w.first; i < w.first + w.count; ++i) highest = std::max(highest, chart.bars[i].volume);
  if (highest <= 0) return;
  const double width = std::max(w.step() * 0.7, 0.3);
  for (size_t i = w.first; i < w.first + w.count; ++i) {
    const Bar& b = chart.bars[i];
    const double h = b.volume / highest * height;
    pdf_fill_colour(page, b.close >= b.open ? kUpVolume : kDownVolume);
    pdf_rect_fill(page, w.x_of(i) - width / 2, top + height - h, width, h);
  }
  Scale s;
  s.take(0);
  s.take(highest);
  draw_scale(page, s, top, height);
}

void draw_price_panel(PdfPage* page, const PrintedChart& chart, const Window& w, const PagePanel& panel,
                      const std::vector<int>& overlays) {
  const double inner_top = panel.top + 12, inner_height = panel.height - 14;
  const double volume_height = inner_height / 4;
  const double price_height = inner_height - volume_height - 3;
  Scale s;
  for (size_t i = w.first; i < w.first + w.count; ++i) {
    s.take(chart.bars[i].high);
    s.take(chart.bars[i].low);
  }
  std::vector<const Line*> lines;
  for (int c : overlays) {
    for (const Line* l : lines_of(chart, c)) lines.push_back(l);
  }
  for (const Line* l : lines) {
    for (size_t i = w.first; i < w.first + w.count && i < l->values.size(); ++i) s.take(l->values[i]);
  }
  draw_volume(page, chart, w, inner_top + price_height + 3, volume_height);

  const double tick = std::max(w.step() * 0.35, 0.4);
  pdf_line_width(page, std::clamp(w.step() * 0.25, 0.3, 1.0));
  for (size_t i = w.first; i < w.first + w.count; ++i) {
    const Bar& b = chart.bars[i];
    const double x = w.x_of(i);
    pdf_stroke_colour(page, b.close >= b.open ? kUp : kDown);
    pdf_line(page, x, s.y(b.high, inner_top, price_height), x, s.y(b.low, inner_top, price_height));
    pdf_line(page, x - tick, s.y(b.open, inner_top, price_height), x, s.y(b.open, inner_top, price_height));
    pdf_line(page, x, s.y(b.close, inner_top, price_height), x + tick, s.y(b.close, inner_top, price_height));
  }
  pdf_line_width(page, 0.7);
  for (size_t i = 0; i < lines.size(); ++i) {
    pdf_stroke_colour(page, kLineColours[i % std::size(kLineColours)]);
    draw_series(page, w, lines[i]->values, s, inner_top, price_height);
  }
  draw_scale(page, s, inner_top, price_height);
  pdf_fill_colour(page, kBlack);
  pdf_text(page, kLeft + 3, panel.top + 8, kLabelSize, PdfFont::bold, panel.label);
  draw_legend(page, kLeft + 6 + pdf_text_width(kLabelSize, PdfFont::bold, panel.label), panel.top + 8, lines, 0);
}

void draw_indicator_panel(PdfPage* page, const PrintedChart& chart, const Window& w, const PagePanel& panel) {
  const ChoicePanel& p = choice_panels_of(chart.choices.kind)[static_cast<size_t>(panel.choice)];
  const double label_width = pdf_text_width(kLabelSize, PdfFont::bold, panel.label);
  pdf_fill_colour(page, kBlack);
  pdf_text(page, kLeft + 3, panel.top + 8, kLabelSize, PdfFont::bold, panel.label);
  const double inner_top = panel.top + 11, inner_height = panel.height - 13;
  if (!panel.drawn) {
    pdf_fill_colour(page, kGrey);
    const char* text = "not drawn";
    const double x = (kLeft + kRight - pdf_text_width(9, PdfFont::regular, text)) / 2;
    pdf_text(page, x, panel.top + panel.height / 2 + 3, 9, PdfFont::regular, text);
    return;
  }
  if (p.placement == Placement::volume_panel) {
    draw_volume(page, chart, w, inner_top, inner_height);
    return;
  }
  const std::vector<const Line*> lines = lines_of(chart, panel.choice);
  Scale s;
  for (const Line* l : lines) {
    for (size_t i = w.first; i < w.first + w.count && i < l->values.size(); ++i) s.take(l->values[i]);
  }
  draw_legend(page, kLeft + 6 + label_width, panel.top + 8, lines, 0);
  if (!s.any) {
    pdf_fill_colour(page, kGrey);
    pdf_text(page, kLeft + 3, inner_top + inner_height / 2 + 3, 7, PdfFont::regular, "no values in this period");
    return;
  }
  if (s.low < 0 && s.high > 0) {  // the zero line of an oscillator
    pdf_stroke_colour(page, kGrey);
    pdf_line_width(page, 0.3);
    pdf_dash(page, 2, 2);
    const double y = s.y(0, inner_top, inner_height);
    pdf_line(page, kLeft, y, kRight, y);
    pdf_dash(page, 0, 0);
  }
  pdf_line_width(page, 0.7);
  for (size_t i = 0; i < lines.size(); ++i) {
    pdf_stroke_colour(page, kLineColours[i % std::size(kLineColours)]);
    draw_series(page, w, lines[i]->values, s, inner_top, inner_height);
  }
  draw_scale(page, s, inner_top, inner_height);
}

// Month ticks and names under the last panel.
void draw_date_axis(PdfPage* page, const PrintedChart& chart, const Window& w, double y) {
  pdf_stroke_colour(page, kBlack);
  pdf_fill_colour(page, kBlack);
  pdf_line_width(page, 0.5);
  std::string last_month;
  double last_x = -100;
  for (size_t i = w.first; i < w.first + w.count; ++i) {
    const std::string date = iso_date_text(chart.bars[i].day);
    const std::string month = date.substr(0, 7);
    if (month == last_month) continue;
    last_month = month;
    const double x = w.x_of(i);
    if (x - last_x < 30) continue;
    last_x = x;
    pdf_line(page, x, y, x, y + 3);
    pdf_text(page, x + 1, y + 10, 6, PdfFont::regular, month);
  }
}

// A breadth line on the bars: a daily bar takes the value of its own day,
// a weekly bar that of the last breadth day of its week (Monday to Sunday),
// as the chart screen's weekly columns do.
Series aligned_to(const std::vector<Bar>& bars, bool weekly, const std::vector<BreadthDay>& days,
                  const Series& values) {
  auto key = [weekly](int32_t day) { return weekly ? day - weekday_of_day(day) : day; };
  std::map<int32_t, double> by_key;  // days are oldest first: the week's last wins
  for (size_t i = 0; i < days.size() && i < values.size(); ++i) by_key[key(days[i].day)] = values[i];
  Series out(bars.size(), std::nan(""));
  for (size_t i = 0; i < bars.size(); ++i) {
    const auto found = by_key.find(key(bars[i].day));
    if (found != by_key.end()) out[i] = found->second;
  }
  return out;
}

// The bars of a symbol in the period; 0, or load_ticker_bars' result.
int period_bars(const std::string& symbol, bool weekly, std::vector<Bar>* bars, char* storage) {
  const int loaded = load_ticker_bars(symbol.c_str(), bars, storage);
  if (loaded == 0 && weekly) *bars = weekly_bars(*bars);
  return loaded;
}

std::string unreadable(int loaded, const std::string& symbol) {
  return (loaded < 0 ? "no ticker data file for " : "cannot read the ticker data file of ") + symbol;
}

}  // namespace

bool load_printed_chart(const std::string& symbol, const std::string& against, const std::string& group,
                        PrintedChart* chart, std::string* message) {
  *chart = PrintedChart{};
  chart->market = symbol == "market" || symbol == "MARKET";
  chart->choices = current_chart_choices(chart->market ? ChoiceKind::market : ChoiceKind::ticker);
  const bool weekly = chart->choices.weekly;
  chart->symbol = chart->market ? index_symbol_of(chart->choices.index) : symbol;
  if (const int loaded = period_bars(chart->symbol, weekly, &chart->bars, &chart->storage_type); loaded != 0) {
    *message = unreadable(loaded, chart->symbol);
    return false;
  }
  std::vector<Bar> index, group_bars;
  for (auto [name, out] : {std::pair{&against, &index}, std::pair{&group, &group_bars}}) {
    if (name->empty()) continue;
    char storage = 'D';
    if (const int loaded = period_bars(*name, weekly, out, &storage); loaded != 0) {
      *message = unreadable(loaded, *name);
      return false;
    }
  }
  chart->lines = ticker_lines(chart->bars, index, group_bars);
  if (!chart->market) return true;

  // Breadth lines are computed over the market data file's days, then
  // taken onto the bars.
  std::vector<BreadthDay> days;
  if (!load_breadth_days(&days)) {
    *message = "cannot read the market data file";
    return false;
  }
  for (Line& l : market_lines(days)) chart->lines.push_back({l.name, aligned_to(chart->bars, weekly, days, l.values)});
  const auto& panels = choice_panels_of(ChoiceKind::market);
  for (int c = 0; c < kChoiceCount; ++c) {
    const ChoicePanel& p = panels[static_cast<size_t>(c)];
    if (p.against == nullptr || !chart->choices.chosen[static_cast<size_t>(c)]) continue;
    std::vector<Bar> other;
    char storage = 'D';
    if (period_bars(p.against, weekly, &other, &storage) != 0) continue;  // shown as not drawn
    chart->own_lines.push_back({c, Line{std::string("rel_strength_") + p.against, relative_strength(chart->bars, other)}});
  }
  return true;
}

std::string chart_title(const PrintedChart& chart) {
  std::string title = chart.market ? std::string("Market  ") + index_name_of(chart.choices.index) + " (" +
                                         chart.symbol + ")"
                                   : chart.symbol;
  title += chart.choices.weekly ? "  Weekly" : "  Daily";
  const Window w = window_of(chart);
  if (w.count > 0) {
    title += "  " + iso_date_text(chart.bars[w.first].day) + " to " +
             iso_date_text(chart.bars[w.first + w.count - 1].day);
  } else {
    title += "  no stored days";
  }
  return title;
}

std::vector<PagePanel> page_panels(const PrintedChart& chart) {
  std::vector<PagePanel> panels;
  panels.push_back({-1, chart.symbol, true, 0, 0});
  const auto& table = choice_panels_of(chart.choices.kind);
  for (int c = 0; c < kChoiceCount; ++c) {
    const ChoicePanel& p = table[static_cast<size_t>(c)];
    if (!chart.choices.chosen[static_cast<size_t>(c)] || p.placement == Placement::price_overlay) continue;
    panels.push_back({c, label_of(p), is_drawn(chart, c), 0, 0});
  }
  const double others = static_cast<double>(panels.size() - 1);
  const double unit =
      (kPanelsBottom - kPanelsTop - kPanelGap * others) / (kPriceWeight + others);
  double top = kPanelsTop;
  for (size_t i = 0; i < panels.size(); ++i) {
    panels[i].top = top;
    panels[i].height = i == 0 ? unit * kPriceWeight : unit;
    top += panels[i].height + kPanelGap;
  }
  return panels;
}

std::string chart_page_pdf(const PrintedChart& chart) {
  PdfPage page;
  const std::string title = chart_title(chart);
  pdf_fill_colour(&page, kBlack);
  pdf_text(&page, kLeft, kTitleBaseline, 14, PdfFont::bold, title);

  // Overlays drawn on the prices, and what was chosen but cannot be drawn,
  // named under the title.
  std::vector<int> overlays;
  std::string not_drawn;
  const auto& table = choice_panels_of(chart.choices.kind);
  for (int c = 0; c < kChoiceCount; ++c) {
    if (!chart.choices.chosen[static_cast<size_t>(c)]) continue;
    const ChoicePanel& p = table[static_cast<size_t>(c)];
    if (!is_drawn(chart, c)) not_drawn += std::string(not_drawn.empty() ? "" : ", ") + p.label;
    if (p.placement == Placement::price_overlay && is_drawn(chart, c)) overlays.push_back(c);
  }
  std::string note = chart.choices.from_file ? "Indicators as chosen for the printed chart"
                                             : "Indicators of the default choices (no choice file)";
  if (!not_drawn.empty()) note += ".  Not drawn: " + not_drawn;
  pdf_text(&page, kLeft, kTitleBaseline + 12, 7, PdfFont::regular, note);

  const Window w = window_of(chart);
  const std::vector<PagePanel> panels = page_panels(chart);
  for (const PagePanel& panel : panels) {
    pdf_save_clip(&page, kLeft, panel.top, kRight - kLeft + 40, panel.height);
    if (panel.choice < 0) {
      if (w.count > 0) draw_price_panel(&page, chart, w, panel, overlays);
    } else {
      draw_indicator_panel(&page, chart, w, panel);
    }
    pdf_restore(&page);
    pdf_stroke_colour(&page, kBlack);
    pdf_line_width(&page, 0.8);
    pdf_rect_stroke(&page, kLeft, panel.top, kRight - kLeft, panel.height);
  }
  if (w.count > 0) draw_date_axis(&page, chart, w, panels.back().top + panels.back().height);
  return pdf_document(page, title);
}

}  // namespace vrn::charts
