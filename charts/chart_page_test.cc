// The printed chart on the demo package: rendered by pdftoppm, the page
// has one framed panel per chosen indicator that does not overlay the
// prices (and the price panel), the title names the symbol and period, a
// chosen indicator the chart does not compute says "not drawn", and the
// choice files decide all of it.
#include "charts/chart_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/chart_data.h"
#include "charts/choice_panels.h"
#include "charts/pdf_test_support.h"
#include "data_io/data_io_test_support.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::charts {
namespace {

using testing::run_capture;

// pdftotext gives a run of blanks as one.
std::string single_spaced(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  }
  return out;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A choice record with the given choices on: ticker "1" + period + 29
// positions + spare; market "1" + index + 14 + period + 15 + spare.
std::string record_of(ChoiceKind kind, char period, char index, std::vector<int> on) {
  std::string choices(kChoiceCount, 'N');
  for (int c : on) choices[static_cast<size_t>(c)] = 'Y';
  if (kind == ChoiceKind::ticker) return std::string("1") + period + choices + "N";
  return std::string("1") + index + choices.substr(0, 14) + period + choices.substr(14) + "N";
}

class ChartPageTest : public data_io::DataIoTest {
 protected:
  void put_choices(ChoiceKind kind, char period, const std::string& record) {
    std::string path = kind == ChoiceKind::ticker ? settings.ticker_data_path : settings.market_data_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    path += period;
    path += kind == ChoiceKind::ticker ? "TICKER.CTR" : "MARKET.CTR";
    testing::write_file(path, record + std::string(1, '\0'));
  }

  struct Page {
    std::vector<PagePanel> panels;
    std::string title;  // as the chart names itself
    std::string last_day;
    std::string text;
    int framed = 0;  // panels found in the rendered picture
  };
  Page printed(const std::string& symbol, const std::string& against = "") {
    Page page;
    PrintedChart chart;
    std::string message;
    EXPECT_TRUE(load_printed_chart(symbol, against, "", &chart, &message)) << message;
    page.panels = page_panels(chart);
    page.title = chart_title(chart);
    if (!chart.bars.empty()) page.last_day = iso_date_text(chart.bars.back().day);
    const std::string path = home_ + "/" + symbol + ".pdf";
    const std::string pdf = chart_page_pdf(chart);
    EXPECT_EQ(testing::xref_fault(pdf), "");
    testing::write_file(path, pdf);
    EXPECT_TRUE(run_capture("pdftotext -layout '" + path + "' - 2>&1", &page.text)) << page.text;
    testing::GreyImage image;
    if (!testing::render_grey(path, 144, &image)) return page;
    // Frames are black; bars, lines and the dashed zero lines are colours
    // or greys lighter than this, and none spans the plot.
    page.framed = testing::dark_row_runs(image, 80, 1420, 40) / 2;
    return page;
  }
};

TEST_F(ChartPageTest, OnePanelPerChosenIndicatorAsTheChoiceFilesSay) {
  ASSERT_TRUE(testing::have_poppler()) << "poppler-utils (pdfinfo, pdftotext, pdftoppm) is needed: scripts/setup.sh";
  make_package("pkg", true);

  struct Case {
    const char* what;
    ChoiceKind kind;
    char period;  // 0: no choice file
    char index;
    std::vector<int> on;
    const char* symbol;
    const char* title;
    std::vector<std::string> panel_labels;  // after the price panel
    int not_drawn;  // -1: as the table has it for the default's choices
  };
  const Case cases[] = {
      // No choice file: the default, daily, the first six.
      {"default", ChoiceKind::ticker, 0, 0, {}, "ACME", "ACME  Daily",
       {"MACDI", "Dirmov", "MnyFlw", "VApct", "OBVPct", "P-Vol"}, -1},
      // MACDI, Volume, MovAvg and B-Band over the prices, RSI.
      {"daily", ChoiceKind::ticker, 'D', 0, {0, 7, 10, 24, 20}, "ACME", "ACME  Daily",
       {"MACDI", "Volume", "RSI"}, 0},
      // Weekly, zigzag over the prices and the stochastic; RS ??? without
      // an index is not drawn.
      {"weekly", ChoiceKind::ticker, 'W', 0, {28, 25, 12}, "BOLT", "BOLT  Weekly",
       {"RS ???", "Stoc"}, 1},
      // The market chart of the NYSE index with breadth panels.
      {"market", ChoiceKind::market, 'D', 'N', {9, 11, 26, 13}, "market", "Market  NYSE (NYA)  Daily",
       {"AD Lne", "SumInd", "RS S&P", "Trin"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.period != 0) put_choices(c.kind, c.period, record_of(c.kind, c.period, c.index, c.on));
    const Page page = printed(c.symbol);
    ASSERT_EQ(page.panels.size(), c.panel_labels.size() + 1);
    for (size_t i = 0; i < c.panel_labels.size(); ++i) {
      EXPECT_EQ(page.panels[i + 1].label.rfind(c.panel_labels[i] + "  ", 0), 0u) << page.panels[i + 1].label;
    }
    EXPECT_EQ(page.framed, static_cast<int>(page.panels.size()));
    // The title: symbol (or market and index), period, dates to the last bar.
    EXPECT_EQ(page.title.rfind(c.title, 0), 0u) << page.title;
    ASSERT_FALSE(page.last_day.empty());
    EXPECT_EQ(page.title.substr(page.title.size() - 14), " to " + page.last_day) << page.title;
    EXPECT_EQ(page.text.rfind(single_spaced(page.title) + "\n", 0), 0u) << page.text.substr(0, 80);
    const long not_drawn =
        std::count_if(page.panels.begin(), page.panels.end(), [](const PagePanel& p) { return !p.drawn; });
    EXPECT_EQ(count_of(page.text, "not drawn"), not_drawn) << page.text;
    if (c.not_drawn >= 0) {
      EXPECT_EQ(not_drawn, c.not_drawn);
    }
  }
}

TEST_F(ChartPageTest, RelativeStrengthDrawnAgainstTheIndexGiven) {
  make_package("pkg", true);
  put_choices(ChoiceKind::ticker, 'D', record_of(ChoiceKind::ticker, 'D', 0, {12}));
  PrintedChart chart;
  std::string message;
  ASSERT_TRUE(load_printed_chart("ACME", "SPX", "", &chart, &message)) << message;
  const std::vector<PagePanel> panels = page_panels(chart);
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_TRUE(panels[1].drawn);
  EXPECT_FALSE(load_printed_chart("NOPE", "", "", &chart, &message));
  EXPECT_EQ(message, "no ticker data file for NOPE");
}

// The weekly market chart: each week's breadth values are those of the
// last day of the market data file in that week.
TEST_F(ChartPageTest, WeeklyMarketTakesEachWeeksLastBreadthDay) {
  make_package("pkg", true);
  put_choices(ChoiceKind::market, 'W', record_of(ChoiceKind::market, 'W', 'S', {9}));
  PrintedChart chart;
  std::string message;
  ASSERT_TRUE(load_printed_chart("market", "", "", &chart, &message)) << message;
  EXPECT_EQ(chart.symbol, "SPX");
  ASSERT_TRUE(chart.choices.weekly);
  std::vector<BreadthDay> days;
  ASSERT_TRUE(load_breadth_days(&days));
  const Series ad = advance_decline_line(days);
  const auto line = std::find_if(chart.lines.begin(), chart.lines.end(), [](const Line& l) { return l.name == "ad_line"; });
  ASSERT_NE(line, chart.lines.end());
  int compared = 0;
  for (size_t b = 0; b < chart.bars.size(); ++b) {
    const int32_t monday = chart.bars[b].day - weekday_of_day(chart.bars[b].day);
    double want = std::nan("");
    for (size_t d = 0; d < days.size(); ++d) {
      if (days[d].day >= monday && days[d].day < monday + 7) want = ad[d];
    }
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(line->values[b])) << b;
    } else {
      EXPECT_EQ(line->values[b], want) << b;
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// A ticker without stored days (a new security) still prints a page: the
// title says so and every chosen panel is there, empty.
TEST(ChartPageEmptyTest, NoStoredDaysStillOneWholePage) {
  PrintedChart chart;
  chart.symbol = "NEWCO";
  for (int c : {0, 7, 10, 20}) chart.choices.chosen[static_cast<size_t>(c)] = true;
  EXPECT_EQ(chart_title(chart), "NEWCO  Daily  no stored days");
  EXPECT_EQ(page_panels(chart).size(), 4u);  // prices, MACDI, Volume, RSI
  EXPECT_EQ(testing::xref_fault(chart_page_pdf(chart)), "");
}

}  // namespace
}  // namespace vrn::charts
