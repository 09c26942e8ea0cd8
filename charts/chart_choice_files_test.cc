// The chart choice files as the printed chart reads them: the same record
// and period the choice screens show first, the choices decoded from their
// positions, and no file ever made or changed by reading.  The panel table
// names only lines the chart computes and the screens' label codes.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "charts/chart_choice_files.h"
#include "charts/chart_values.h"
#include "charts/choice_panels.h"
#include "vrnmod9d/chart_choices.h"
#include "vrnmod9d/chart_forms.h"
#include "vrnmod9d/chart_test_support.h"

namespace vrn::charts {
namespace {

using vrnmod9d::testing::ChartTest;

std::vector<std::string> names_in(const char* directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory)) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ChartChoiceFilesTest : public ChartTest {};

// Which file (or default) is current, for both kinds, against the choice
// screens' own loader on the same files.
TEST_F(ChartChoiceFilesTest, CurrentRecordIsTheOneTheScreensShowFirst) {
  struct Case {
    const char* weekly;  // nullptr: no file
    const char* daily;
    bool expect_weekly;
    bool expect_from_file;
  };
  // Records given as the ticker kind; the market kind gets the same flags.
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {"1WNNYNNNNNNNNNNNNNNNNNNNNNNNNNNN", nullptr, true, true},
      {"1WNNYNNNNNNNNNNNNNNNNNNNNNNNNNNN", "0DYNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", true, true},
      {"0WNNYNNNNNNNNNNNNNNNNNNNNNNNNNNN", "1DYNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", false, true},
      {"0WNNYNNNNNNNNNNNNNNNNNNNNNNNNNNN", nullptr, false, false},
      {nullptr, "1DYNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", false, true},
      {nullptr, "0DYNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", true, false},
      {"", "1DYNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", false, true},  // an empty weekly file counts as missing
  };
  for (const ChoiceKind kind : {ChoiceKind::ticker, ChoiceKind::market}) {
    const bool ticker = kind == ChoiceKind::ticker;
    for (const Case& c : cases) {
      for (const char* name : {"WTICKER.CTR", "DTICKER.CTR", "WMARKET.CTR", "DMARKET.CTR"}) {
        std::remove(path_of(name).c_str());
      }
      auto market_of = [](std::string r) { return r.substr(0, 16) + r.substr(1, 1) + r.substr(16); };
      auto put = [&](const char* period, const char* record) {
        if (record == nullptr) return;
        const std::string r = ticker || *record == '\0' ? record : market_of(record);
        put_record(std::string(period) + (ticker ? "TICKER.CTR" : "MARKET.CTR"), r);
      };
      put("W", c.weekly);
      put("D", c.daily);
      const auto before_t = names_in("TICKERS"), before_m = names_in("MARKET");
      const ChartChoices got = current_chart_choices(kind);
      EXPECT_EQ(names_in("TICKERS"), before_t);
      EXPECT_EQ(names_in("MARKET"), before_m);

      vrnmod9d::ChoiceRecord screens;
      vrnmod9d::load_choices(&screens, ticker ? 1 : 0);
      const std::string trace = std::string(ticker ? "ticker " : "market ") + (c.weekly ? c.weekly : "-") + " " +
                                (c.daily ? c.daily : "-");
      EXPECT_EQ(got.record, std::string(screens.text)) << trace;
      EXPECT_EQ(got.weekly, c.expect_weekly) << trace;
      EXPECT_EQ(got.from_file, c.expect_from_file) << trace;
      // The defaults choose the first six; the test records one of 0 or 2.
      const int first = got.chosen[0] ? 0 : got.chosen[2] ? 2 : -1;
      EXPECT_EQ(std::count(got.chosen.begin(), got.chosen.end(), true), got.from_file ? 1 : 6) << trace;
      if (got.from_file) {
        EXPECT_EQ(first, got.weekly ? 2 : 0) << trace;
      }
    }
  }
}

TEST_F(ChartChoiceFilesTest, PositionsIndexAndDamagedFiles) {
  // Market: index S, choices 0 (pos 2), 13 (pos 15), 14 (pos 17, after the
  // period) and 28 (pos 31); lower case y counts; the period letter says W
  // in the daily file and is taken from the file read.
  put_record("DMARKET.CTR", "1sYNNNNNNNNNNNNYWyNNNNNNNNNNNNNYN");
  ChartChoices m;
  ASSERT_TRUE(read_choice_file(ChoiceKind::market, false, &m));
  EXPECT_FALSE(m.weekly);
  EXPECT_EQ(m.index, 'S');
  EXPECT_STREQ(index_symbol_of(m.index), "SPX");
  EXPECT_EQ(m.record[16], 'D');
  std::vector<int> on;
  for (int i = 0; i < kChoiceCount; ++i) {
    if (m.chosen[i]) on.push_back(i);
  }
  EXPECT_EQ(on, (std::vector<int>{0, 13, 14, 28}));

  struct Damaged {
    std::string bytes;
    bool read;
    std::string record;
  };
  const Damaged damaged[] = {
      // Short, ended by Ctrl-Z: the rest is the default's.
      {std::string("1WNNY\x1A", 6), true, "1WNNYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      // A line end at once: nothing supplied, the file counts as missing.
      {"\r\n1WYYY", false, "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      // Longer than a record with no NUL: the record's length only.
      {"1WNNNNNNNNNNNNNNNNNNNNNNNNNNNNNYEXTRA", true, "1WNNNNNNNNNNNNNNNNNNNNNNNNNNNNNY"},
      // A damaged index letter names the Dow Jones.
  };
  for (const Damaged& d : damaged) {
    put_file("WTICKER.CTR", d.bytes);
    ChartChoices t;
    EXPECT_EQ(read_choice_file(ChoiceKind::ticker, true, &t), d.read) << d.bytes;
    EXPECT_EQ(t.record, d.record) << d.bytes;
    EXPECT_EQ(*file_bytes("WTICKER.CTR"), d.bytes);
  }
  put_record("WMARKET.CTR", "1?YYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN");
  ASSERT_TRUE(read_choice_file(ChoiceKind::market, true, &m));
  EXPECT_EQ(m.index, 'D');
  EXPECT_STREQ(index_name_of(m.index), "Dow Jones");
}

// Every line a panel names is a line the chart computes (a misspelt name
// would silently print "not drawn"), and the label codes are the screens'.
TEST_F(ChartChoiceFilesTest, PanelTablesNameComputedLinesAndScreenLabels) {
  std::vector<Bar> bars(60), index(60);
  std::vector<BreadthDay> days(60);
  std::set<std::string> ticker_names, market_names;
  for (const Line& l : ticker_lines(bars, index, index)) ticker_names.insert(l.name);
  market_names = ticker_names;
  for (const Line& l : market_lines(days)) market_names.insert(l.name);
  for (const ChoiceKind kind : {ChoiceKind::ticker, ChoiceKind::market}) {
    const bool ticker = kind == ChoiceKind::ticker;
    const vrnmod9d::ChartScreen& screen = ticker ? vrnmod9d::kTickerScreen : vrnmod9d::kMarketScreen;
    std::vector<std::string> screen_labels;
    for (size_t f = 0; f < screen.labels.size(); ++f) {
      if (static_cast<int16_t>(f) == screen.period_field || static_cast<int16_t>(f) == screen.index_field) continue;
      const std::string text = screen.labels[f].text;
      const size_t open = text.rfind('['), close = text.rfind(']');
      screen_labels.push_back(text.substr(open + 1, close - open - 1));
    }
    ASSERT_EQ(screen_labels.size(), static_cast<size_t>(kChoiceCount));
    const auto& panels = choice_panels_of(kind);
    for (int i = 0; i < kChoiceCount; ++i) {
      const ChoicePanel& p = panels[static_cast<size_t>(i)];
      EXPECT_EQ(p.label, screen_labels[static_cast<size_t>(i)]) << i;
      const bool has_lines = p.lines[0] != nullptr;
      EXPECT_EQ(has_lines, p.placement == Placement::own_panel || p.placement == Placement::price_overlay) << p.label;
      for (const char* line : p.lines) {
        if (line == nullptr) break;
        EXPECT_TRUE((ticker ? ticker_names : market_names).count(line)) << p.label << " " << line;
      }
    }
  }
}

}  // namespace
}  // namespace vrn::charts
