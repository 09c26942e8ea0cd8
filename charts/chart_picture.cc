// Drawing a chart into cells; see chart_picture.h.
#include "charts/chart_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data_io/price_image.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {
namespace {

// CP437 characters.
constexpr uint8_t kFullBlock = 0xDB, kLowerHalf = 0xDC, kUpperHalf = 0xDF, kShade = 0xB0, kVertical = 0xB3, kHorizontal = 0xC4,
                  kTick = 0xC2, kDot = 0xF9, kCursorMark = 0x1E;
// Attributes: background x 16 + foreground, CGA colours.
constexpr uint8_t kUp = 0x0A, kDown = 0x0C, kZero = 0x4F, kAverage = 0x0E, kGapShade = 0x08, kText = 0x07,
                  kTitle = 0x1F, kKeys = 0x30, kValues = 0x70, kCursorBackground = 0x10, kLowerLine = 0x0B;
constexpr int kPriceTop = 1, kPriceRows = 15, kRuleRow = 16, kVolumeTop = 17, kVolumeRows = 4, kTickRow = 21,
              kLabelRow = 22, kKeysRow = 23, kValuesRow = 24;

void put(ChartPicture* p, int row, int column, uint8_t character, uint8_t attribute) {
  if (row < 0 || row >= kChartRows || column < 0 || column >= kChartColumns) return;
  p->cells[row][column] = ChartCell{character, attribute};
}

void put_text(ChartPicture* p, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) put(p, row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
}

void fill_row(ChartPicture* p, int row, uint8_t attribute) {
  for (int c = 0; c < kChartColumns; ++c) put(p, row, c, ' ', attribute);
}

std::string scale_text(double v) {
  char text[32];
  if (std::fabs(v) >= 100000) {
    std::snprintf(text, sizeof text, "%8.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%8.2f", v);
  }
  return std::string(text).substr(0, 8);
}

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string ChartPicture::row_text(int row) const {
  std::string text;
  for (int c = 0; c < kChartColumns; ++c) text += static_cast<char>(cells[row][c].character);
  return text;
}

std::vector<ChartColumn> chart_columns(std::span<const Bar> bars, int per_column, bool with_gaps) {
  // The slots: a bar, or a missing trading day (bar index -1).
  struct Slot {
    int bar;
    int32_t day;
  };
  std::vector<Slot> slots;
  slots.reserve(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    if (with_gaps && i > 0) {
      // Bounded: a run longer than a screen of missing days is shown as one screen of them.
      int run = 0;
      for (int32_t d = bars[i - 1].day + 1; d < bars[i].day && run < kPlotColumns; ++d) {
        if (is_exchange_closed(d)) continue;
        slots.push_back(Slot{-1, d});
        ++run;
      }
    }
    slots.push_back(Slot{static_cast<int>(i), bars[i].day});
  }
  if (per_column < 1) per_column = 1;
  std::vector<ChartColumn> columns;
  columns.reserve(slots.size() / per_column + 1);
  // Gathered from the end, so the last column ends on the last bar.
  const size_t lead = slots.size() % per_column;
  for (size_t start = 0; start < slots.size();) {
    const size_t end = start == 0 && lead != 0 ? lead : start + per_column;
    ChartColumn c;
    c.first_day = slots[start].day;
    c.gap = true;
    for (size_t s = start; s < end; ++s) {
      c.bar.day = slots[s].day;
      if (slots[s].bar < 0) continue;
      const Bar& b = bars[slots[s].bar];
      if (c.gap) {
        c.bar = b;
        c.gap = false;
      } else {
        c.bar.day = b.day;
        c.bar.high = std::max(c.bar.high, b.high);
        c.bar.low = std::min(c.bar.low, b.low);
        c.bar.close = b.close;
        c.bar.volume += b.volume;
      }
      c.zero = c.zero || b.open == 0 || b.high == 0 || b.low == 0 || b.close == 0;
    }
    columns.push_back(c);
    start = end;
  }
  return columns;
}

Series column_average(const std::vector<ChartColumn>& columns) {
  std::vector<double> closes;
  for (const ChartColumn& c : columns)
    if (!c.gap) closes.push_back(c.bar.close);
  const Series compact = simple_average(closes, kMovingAverageDays);
  Series average(columns.size(), std::nan(""));
  size_t k = 0;
  for (size_t i = 0; i < columns.size(); ++i)
    if (!columns[i].gap) average[i] = compact[k++];
  return average;
}

Series breadth_by_column(const std::vector<ChartColumn>& columns, std::span<const BreadthDay> days,
                         const Series& line) {
  Series out(columns.size(), std::nan(""));
  size_t j = 0;  // the first breadth day after the previous column
  for (size_t i = 0; i < columns.size(); ++i) {
    // A column's days run from the day after the previous column's (a
    // weekly column gathers whole weeks, though it is dated by their last
    // trading days).
    const int32_t from = i > 0                        ? columns[i - 1].bar.day + 1
                         : columns[i].first_day != 0 ? columns[i].first_day
                                                     : columns[i].bar.day;
    while (j < days.size() && days[j].day < from) ++j;
    size_t last = days.size();
    while (j < days.size() && days[j].day <= columns[i].bar.day) last = j++;
    if (last < days.size() && last < line.size()) out[i] = line[last];
  }
  return out;
}

void clamp_view(ChartView* view, int column_count) {
  if (column_count <= 0) {
    view->right = view->cursor = 0;
    return;
  }
  view->cursor = std::clamp(view->cursor, 0, column_count - 1);
  view->right = std::clamp(view->right, 0, column_count - 1);
  if (view->cursor > view->right) view->right = view->cursor;
  if (view->cursor < view->right - (kPlotColumns - 1)) view->right = view->cursor + kPlotColumns - 1;
  view->right = std::min(view->right, column_count - 1);
  // A chart shorter than the screen starts at the left edge.
  if (view->right < kPlotColumns - 1) view->right = std::min(column_count - 1, kPlotColumns - 1);
}

void draw_chart(const std::vector<ChartColumn>& columns, const Series& average, const ChartView& view,
                char storage_type, ChartPicture* picture, const LowerLine* lower) {
  *picture = ChartPicture{};
  const int count = static_cast<int>(columns.size());
  const int first = std::max(0, view.right - (kPlotColumns - 1));
  const int shown = count == 0 ? 0 : view.right - first + 1;

  // The scale: the range of the bars shown (and of the average where drawn).
  double top = -1, bottom = -1, volume_top = 0;
  for (int i = first; i < first + shown; ++i) {
    const ChartColumn& c = columns[i];
    if (c.gap) continue;
    if (top < 0 || c.bar.high > top) top = c.bar.high;
    if (bottom < 0 || c.bar.low < bottom) bottom = c.bar.low;
    volume_top = std::max(volume_top, c.bar.volume);
  }
  // The lower line's range over the columns shown.
  double lower_top = NAN, lower_bottom = NAN;
  const auto lower_value = [&](int i) {
    return lower != nullptr && i < static_cast<int>(lower->values.size()) ? lower->values[i] : NAN;
  };
  for (int i = first; i < first + shown; ++i) {
    const double v = lower_value(i);
    if (is_missing(v)) continue;
    if (is_missing(lower_top) || v > lower_top) lower_top = v;
    if (is_missing(lower_bottom) || v < lower_bottom) lower_bottom = v;
  }
  if (top < 0) top = bottom = 0;
  if (top == bottom) {
    top += 1;
    bottom = std::max(0.0, bottom - 1);
  }
  const auto row_of = [&](double price) {
    const double at = (top - price) / (top - bottom) * (kPriceRows - 1);
    return kPriceTop + std::clamp(static_cast<int>(std::lround(at)), 0, kPriceRows - 1);
  };

  for (int x = 0; x < shown; ++x) {
    const int i = first + x;
    const ChartColumn& c = columns[i];
    const bool cursor = i == view.cursor;
    const uint8_t background = cursor ? kCursorBackground : 0;
    for (int r = kPriceTop; r < kPriceTop + kPriceRows; ++r) put(picture, r, x, ' ', background);
    for (int r = kVolumeTop; r < kVolumeTop + kVolumeRows; ++r) put(picture, r, x, ' ', background);
    if (lower != nullptr) {
      // The lower line: eight steps over four rows, a half block each; the
      // market data file may have a day the index lacks.
      const double v = lower_value(i);
      if (!is_missing(v)) {
        const double span = lower_top - lower_bottom;
        const int step = span > 0 ? std::clamp(static_cast<int>(std::lround((v - lower_bottom) / span * (kVolumeRows * 2 - 1))), 0, kVolumeRows * 2 - 1)
                                  : kVolumeRows - 1;
        put(picture, kVolumeTop + kVolumeRows - 1 - step / 2, x, step % 2 == 1 ? kUpperHalf : kLowerHalf,
            kLowerLine | background);
      }
    }
    if (c.gap) {
      for (int r = kPriceTop; r < kPriceTop + kPriceRows; ++r) put(picture, r, x, kShade, kGapShade | background);
      continue;
    }
    const Bar& b = c.bar;
    const uint8_t colour = (c.zero ? kZero : (b.close >= b.open ? kUp : kDown)) | (c.zero ? 0 : background);
    const int high_row = row_of(b.high), low_row = row_of(b.low);
    const int body_top = row_of(std::max(b.open, b.close)), body_bottom = row_of(std::min(b.open, b.close));
    if (i < static_cast<int>(average.size()) && !is_missing(average[i]) && average[i] >= bottom && average[i] <= top) {
      put(picture, row_of(average[i]), x, kDot, kAverage | background);
    }
    for (int r = high_row; r <= low_row; ++r) {
      put(picture, r, x, r >= body_top && r <= body_bottom ? kFullBlock : kVertical, colour);
    }
    if (lower == nullptr && volume_top > 0) {
      // Volume: eight steps over four rows.
      const int steps = static_cast<int>(std::lround(b.volume / volume_top * kVolumeRows * 2));
      for (int s = 0; s < steps; s += 2) {
        const int r = kVolumeTop + kVolumeRows - 1 - s / 2;
        put(picture, r, x, s + 1 < steps ? kFullBlock : kLowerHalf, (b.close >= b.open ? kUp : kDown) | background);
      }
    }
  }

  // Title.
  fill_row(picture, 0, kTitle);
  char title[96];
  const std::string from = count ? iso_date_text(columns[first].first_day) : "", to = count ? iso_date_text(columns[view.right].bar.day) : "";
  std::snprintf(title, sizeof title, " %s  %s  %d %s a column   %s to %s", view.symbol.c_str(),
                view.weekly ? "Weekly" : "Daily", view.per_column, view.weekly ? (view.per_column == 1 ? "week" : "weeks") : (view.per_column == 1 ? "day" : "days"),
                from.c_str(), to.c_str());
  put_text(picture, 0, 0, title, kTitle);

  // Price scale.
  for (int r = kPriceTop; r < kPriceTop + kPriceRows; r += 2) {
    const double price = top - (top - bottom) * (r - kPriceTop) / (kPriceRows - 1);
    put_text(picture, r, kPlotColumns, scale_text(price), kText);
  }
  // The rule with the moving average's name, and the volume's top.
  for (int c = 0; c < kPlotColumns; ++c) put(picture, kRuleRow, c, kHorizontal, kText);
  char name[16];
  std::snprintf(name, sizeof name, " \xF9 MA %d ", kMovingAverageDays);
  put_text(picture, kRuleRow, 2, name, kAverage);
  if (lower != nullptr) {
    // Its name and the value under the cursor (the bottom row is full with
    // an index's prices and volume).
    char label[64];
    const double at = count > 0 ? lower_value(view.cursor) : NAN;
    if (is_missing(at)) {
      std::snprintf(label, sizeof label, " %s ", lower->name.c_str());
    } else {
      std::snprintf(label, sizeof label, " %s %.0f ", lower->name.c_str(), at);
    }
    put_text(picture, kRuleRow, 14, label, kLowerLine);
    if (!is_missing(lower_top)) {
      put_text(picture, kVolumeTop, kPlotColumns, scale_text(lower_top), kText);
      put_text(picture, kVolumeTop + kVolumeRows - 1, kPlotColumns, scale_text(lower_bottom), kText);
    }
  } else {
    char volume[16];
    std::snprintf(volume, sizeof volume, "%8.0f", volume_top);
    put_text(picture, kVolumeTop, kPlotColumns, std::string(volume).substr(0, 8), kText);
    put_text(picture, kVolumeTop + 1, kPlotColumns, "  volume", kText);
  }

  // Date axis: a tick where a month begins (a year for weekly charts over
  // a long span reads the same way: January's tick is labelled with the year).
  for (int c = 0; c < kPlotColumns; ++c) put(picture, kTickRow, c, kHorizontal, kText);
  int free_from = 0;  // the first label column not yet written
  for (int x = 0; x < shown; ++x) {
    const int i = first + x;
    const CivilDate d = civil_date_of_day(columns[i].bar.day);
    const CivilDate before = i > 0 ? civil_date_of_day(columns[i - 1].bar.day) : CivilDate{};
    const bool new_month = i == 0 || d.month != before.month || d.year != before.year;
    if (i == view.cursor) put(picture, kTickRow, x, kCursorMark, kText);
    if (!new_month) continue;
    if (i != view.cursor) put(picture, kTickRow, x, kTick, kText);
    char label[8];
    if (d.month == 1) {
      std::snprintf(label, sizeof label, "%04d", static_cast<int>(d.year));
    } else {
      std::snprintf(label, sizeof label, "%s", kMonths[(d.month - 1) % 12]);
    }
    if (x >= free_from && x + static_cast<int>(std::strlen(label)) <= kPlotColumns) {
      put_text(picture, kLabelRow, x, label, kText);
      free_from = x + static_cast<int>(std::strlen(label)) + 1;
    }
  }

  fill_row(picture, kKeysRow, kKeys);
  put_text(picture, kKeysRow, 0,
           " \x1B\x1A day  PgUp/PgDn  Home/End  D/W  +/- per column  P print  Enter edit day  Esc",
           kKeys);

  fill_row(picture, kValuesRow, kValues);
  if (count == 0) {
    put_text(picture, kValuesRow, 1, "No stored days to chart.", kValues);
    return;
  }
  const ChartColumn& c = columns[view.cursor];
  std::string line = " " + iso_date_text(c.bar.day);
  if (c.gap) {
    line += "  no data stored for this trading day";
  } else {
    line += "  O " + data_io::price_text(c.bar.open, storage_type) + "  H " + data_io::price_text(c.bar.high, storage_type) +
            "  L " + data_io::price_text(c.bar.low, storage_type) + "  C " + data_io::price_text(c.bar.close, storage_type) +
            "  V " + std::to_string(static_cast<unsigned long long>(c.bar.volume));
    if (view.cursor < static_cast<int>(average.size()) && !is_missing(average[view.cursor])) {
      char ma[32];
      std::snprintf(ma, sizeof ma, "  MA %.2f", average[view.cursor]);
      line += ma;
    }
  }
  put_text(picture, kValuesRow, 0, line.substr(0, kChartColumns), kValues);
}

}  // namespace vrn::charts
