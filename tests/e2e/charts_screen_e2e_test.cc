// Charts in a real terminal: the demo package's ACME with a spike planted
// by vrn import three days before its last, its bars and volume drawn, the spike at the top of the
// scale, daily and weekly bars, the scroll keys moving the cursor's day on
// the bottom row, Enter opening that day in ticker data maintenance, and
// leaving that coming back to the chart at the same day.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <string>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/chart_session.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

TEST(ChartsEndToEnd, DemoSecurityWithASpikeScrolledAndOpenedOnADay) {
  ScratchPackage package("vrn_charts_e2e");
  ASSERT_FALSE(package.path.empty());
  const std::string demo = package.root + "/demo";
  ASSERT_EQ(std::system((program_path("vrn") + " init '" + demo + "' --demo >/dev/null").c_str()), 0);
  const std::string cd = "cd '" + demo + "' && ";
  // The demo's days end on the current date: its last four stored days.
  std::vector<std::string> dates;
  {
    std::FILE* p = ::popen((cd + program_path("vrn") + " export prices ACME").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      const std::string text = line;
      if (text.rfind("ACME,", 0) == 0) dates.push_back(text.substr(5, 10));
    }
    ::pclose(p);
  }
  ASSERT_GT(dates.size(), 100u);
  const std::string last = dates.back(), before = dates[dates.size() - 2], spike = dates[dates.size() - 4];
  // The spike: a high of 400 three stored days before the last.
  std::ofstream(demo + "/SPIKE.CSV") << "Symbol,Date,Open,High,Low,Close,Volume\r\n"
                                     << "ACME," << spike << ",42.00,400.00,41.50,42.25,9000\r\n";
  ASSERT_EQ(std::system((cd + program_path("vrn") + " import prices SPIKE.CSV >/dev/null").c_str()), 0);

  SessionOptions options;
  options.directory = demo;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(open_chart_from_menu(s, "acme")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  1 day a column")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(" " + last + "  O ")) << s.screen_text();
  // The spike reaches the top row, three columns left of the last day;
  // no other bar does.  Bodies and volume blocks are drawn.
  const std::string top = s.screen_row(1);
  EXPECT_EQ(s.screen_row(1).find("\u2502"), s.screen_row(1).rfind("\u2502")) << top;
  EXPECT_NE(top.find("\u2502"), std::string::npos) << s.screen_text();
  std::string bars, volume;
  for (int r = 2; r <= 15; ++r) bars += s.screen_row(r);
  for (int r = 17; r <= 20; ++r) volume += s.screen_row(r);
  EXPECT_NE(bars.find("\u2588"), std::string::npos) << s.screen_text();
  EXPECT_NE(volume.find("\u2588"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("volume"), std::string::npos);

  s.send_key("Left");
  ASSERT_TRUE(s.wait_for_text(" " + before + "  O ")) << s.screen_text();
  s.send_keys({"Left", "Left"});
  ASSERT_TRUE(s.wait_for_text(" " + spike + "  O 42.00  H 400.00")) << s.screen_text();
  s.send_text("w");
  ASSERT_TRUE(s.wait_for_text("ACME  Weekly  1 week a column")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("H 400.00")) << s.screen_text();  // the spike's week
  s.send_text("d");
  ASSERT_TRUE(s.wait_for_text("ACME  Daily")) << s.screen_text();
  s.send_key("Home");
  ASSERT_TRUE(s.wait_for_text(" " + dates.front() + "  O ")) << s.screen_text();
  s.send_key("End");
  ASSERT_TRUE(s.wait_for_text(" " + last + "  O ")) << s.screen_text();
  s.send_key("PPage");
  ASSERT_TRUE(s.wait_for_text_gone(" " + last + "  O ")) << s.screen_text();
  s.send_key("NPage");
  ASSERT_TRUE(s.wait_for_text(" " + last + "  O ")) << s.screen_text();
  s.send_text("-");
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  2 days a column")) << s.screen_text();
  s.send_text("+");
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  1 day a column")) << s.screen_text();

  // Weekly, 2 weeks a column: Enter on the last column and back again
  // keeps the period and the columns.
  s.send_text("w");
  s.send_text("-");
  ASSERT_TRUE(s.wait_for_text("ACME  Weekly  2 weeks a column")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Acme Manufacturing Co")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol for security or ESC")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("ACME  Weekly  2 weeks a column")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(" " + last + "  O ")) << s.screen_text();
  s.send_text("+");
  s.send_text("d");
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  1 day a column")) << s.screen_text();

  // Enter on the spike's day opens ticker data maintenance on it.
  s.send_keys({"Left", "Left", "Left"});
  ASSERT_TRUE(s.wait_for_text(" " + spike + "  O 42.00  H 400.00")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Acme Manufacturing Co")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("400.00")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text_gone("Acme Manufacturing Co")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol for security or ESC")) << s.screen_text();
  s.send_key("Escape");
  // Back on the chart, at the spike's day.
  ASSERT_TRUE(s.wait_for_text("ACME  Daily  1 day a column")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(" " + spike + "  O 42.00  H 400.00")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("C  Charts")) << s.screen_text();
  s.send_text("q");
  ASSERT_TRUE(s.wait_for_exit());
}

// "market" charts the index the market chart's choice file names, in its
// period, with the advance-decline line under it; leaving ticker data
// maintenance comes back to that chart.
TEST(ChartsEndToEnd, MarketChartsTheChosenIndexWithTheAdvanceDeclineLine) {
  ScratchPackage package("vrn_charts_market_e2e");
  ASSERT_FALSE(package.path.empty());
  const std::string demo = package.root + "/demo";
  ASSERT_EQ(std::system((program_path("vrn") + " init '" + demo + "' --demo >/dev/null").c_str()), 0);
  // The weekly market record, current: S&P 500.
  const std::string record = std::string("1S") + "YYYYYYNNNNNNNN" + "W" + "NNNNNNNNNNNNNNN" + "N";
  ASSERT_EQ(record.size(), 33u);
  std::ofstream(demo + "/MARKET/WMARKET.CTR", std::ios::binary) << record << '\0';

  SessionOptions options;
  options.directory = demo;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(open_chart_from_menu(s, "market")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("SPX (S&P 500)  Weekly  1 week a column")) << s.screen_text();
  EXPECT_NE(s.screen_row(16).find(" A-D line "), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("volume"), std::string::npos) << s.screen_text();
  std::string lower;
  for (int r = 17; r <= 20; ++r) lower += s.screen_row(r);
  EXPECT_NE(lower.find("\u2580"), std::string::npos) << s.screen_text();  // upper half blocks of the line

  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol for security or ESC")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("SPX (S&P 500)  Weekly  1 week a column")) << s.screen_text();
  EXPECT_NE(s.screen_row(16).find(" A-D line "), std::string::npos) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("C  Charts")) << s.screen_text();
  s.send_text("q");
  ASSERT_TRUE(s.wait_for_exit());
}

}  // namespace
}  // namespace e2e
