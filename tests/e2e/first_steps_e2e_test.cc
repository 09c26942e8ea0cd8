// The README's first-steps walk, done as written: a new package, a
// security added in the master ticker list, a week of prices typed in
// ticker data maintenance and one close corrected, the list printed, and
// the printed output viewed and saved as PDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

struct Package : ScratchPackage {
  Package() : ScratchPackage("vrn_first_steps", "walk") {}
};

// The text of the screen row r.
bool row_holds(TmuxSession& s, int r, const std::string& text) {
  return s.wait_for([&](const std::string&) {
    return s.screen_row(r).find(text) != std::string::npos;
  });
}

// Types text and waits until the message line asks for the next field
// (the field editor takes no keys typed before it is entered).
::testing::AssertionResult type_then(TmuxSession& s, const std::string& text, const char* key,
                                     const std::string& next_prompt) {
  if (!text.empty()) s.send_text(text);
  if (key != nullptr) s.send_key(key);
  if (row_holds(s, 24, next_prompt)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after \"" << text << "\" no \"" << next_prompt
                                       << "\"\n" << s.screen_text();
}

constexpr char kOpen[] = "Enter the day's Opening Price.";
constexpr char kDate[] = "Enter date of price change";

// One day as the walk types it: open, high, low, close, volume, each with
// Enter; the next trading day is then offered on the date.
::testing::AssertionResult type_day(TmuxSession& s, const char* open, const char* high,
                                    const char* low, const char* close, const char* volume) {
  if (auto r = type_then(s, open, "Enter", "High"); !r) return r;
  if (auto r = type_then(s, high, "Enter", "Low"); !r) return r;
  if (auto r = type_then(s, low, "Enter", "Clos"); !r) return r;
  if (auto r = type_then(s, close, "Enter", "olume"); !r) return r;
  return type_then(s, volume, "Enter", kDate);
}

TEST(FirstStepsEndToEnd, TheReadmeWalk) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();

  // 1. Add a security: 1, ACME Enter, the name Enter, Enter three times,
  // NY, Enter three times, 010226.
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  ASSERT_TRUE(row_holds(s, 24, "Enter security symbol"));
  ASSERT_TRUE(type_then(s, "ACME", "Enter", "name"));
  ASSERT_TRUE(type_then(s, "Acme Tools Inc", "Enter", "security type"));
  ASSERT_TRUE(type_then(s, "", "Enter", "storage"));
  ASSERT_TRUE(type_then(s, "", "Enter", "display"));
  ASSERT_TRUE(type_then(s, "", "Enter", "market"));
  ASSERT_TRUE(type_then(s, "NY", nullptr, "user report code"));
  ASSERT_TRUE(type_then(s, "", "Enter", "options exist"));
  ASSERT_TRUE(type_then(s, "", "Enter", "status"));
  ASSERT_TRUE(type_then(s, "", "Enter", "first data date"));
  ASSERT_TRUE(type_then(s, "010226", nullptr, "Enter security symbol"));
  ASSERT_TRUE(row_holds(s, 3, "ACME     Acme Tools Inc")) << s.screen_text();
  EXPECT_NE(s.screen_row(3).find("S D D NY          N A 01/02/26"), std::string::npos);
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();

  // 2. A week of prices: 4, ACME Enter, 121426, then each day's five
  // values; Enter takes the next day offered.
  s.send_key("4");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(type_then(s, "", nullptr, "Enter ticker symbol"));
  ASSERT_TRUE(type_then(s, "ACME", "Enter", kDate));
  ASSERT_TRUE(type_then(s, "121426", nullptr, kOpen));
  ASSERT_TRUE(type_day(s, "10.25", "10.50", "10.00", "10.40", "12000"));
  ASSERT_TRUE(type_then(s, "", "Enter", kOpen));
  ASSERT_TRUE(type_day(s, "10.40", "10.80", "10.30", "10.70", "15000"));
  ASSERT_TRUE(type_then(s, "", "Enter", kOpen));
  ASSERT_TRUE(type_day(s, "10.70", "11.00", "10.60", "10.90", "18000"));
  ASSERT_TRUE(type_then(s, "", "Enter", kOpen));
  ASSERT_TRUE(type_day(s, "10.90", "11.20", "10.80", "11.10", "16000"));
  ASSERT_TRUE(type_then(s, "", "Enter", kOpen));
  ASSERT_TRUE(type_day(s, "11.10", "11.30", "10.90", "11.00", "14000"));
  // 3. Correct the close of 12/16/26: 121626, Enter three times, 10.95
  // Enter, Enter.
  ASSERT_TRUE(type_then(s, "121626", nullptr, kOpen));
  ASSERT_TRUE(type_then(s, "", "Enter", "High"));
  ASSERT_TRUE(type_then(s, "", "Enter", "Low"));
  ASSERT_TRUE(type_then(s, "", "Enter", "Clos"));
  ASSERT_TRUE(type_then(s, "10.95", "Enter", "olume"));
  ASSERT_TRUE(type_then(s, "", "Enter", kDate));
  const std::string prices = s.screen_text();
  EXPECT_NE(prices.find("12/18/26   11.10         11.30         10.90         11.00         14000"),
            std::string::npos) << prices;
  EXPECT_NE(prices.find("12/16/26   10.70         11.00         10.60         10.95         18000"),
            std::string::npos) << prices;
  EXPECT_NE(prices.find("12/14/26   10.25         10.50         10.00         10.40         12000"),
            std::string::npos) << prices;
  ASSERT_TRUE(type_then(s, "", "Escape", "Enter ticker symbol"));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Ticker Data.")) << s.screen_text();

  // 4. Print the list: 1, Ctrl-P, N (no option information), any key, Esc.
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  ASSERT_TRUE(row_holds(s, 24, "Enter security symbol"));
  s.send_key("C-p");
  ASSERT_TRUE(s.wait_for_text("Do you want to print option information Y/N?")) << s.screen_text();
  s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Report printed: 1 page, 4 tickers.")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("View it with Printed Output in the menu."), std::string::npos);
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text_gone("Master Ticker List Report")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();

  // 5. View it and save it as PDF: 9, F, any key, Esc, Q.
  s.send_key("9");
  ASSERT_TRUE(s.wait_for_text("Master Ticker List for")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("ACME     Acme Tools Inc"), std::string::npos) << s.screen_text();
  s.send_text("F");
  ASSERT_TRUE(s.wait_for_text("Saved as VRNPRINT.PDF in the package directory.")) << s.screen_text();
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text_gone("Saved as VRNPRINT.PDF")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_text("Q");
  ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();

  const std::string pdf = package.path + "/VRNPRINT.PDF";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    const std::string text_file = package.root + "/walk.txt";
    ASSERT_EQ(std::system(("pdftotext " + pdf + " " + text_file).c_str()), 0);
    std::FILE* in = std::fopen(text_file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    EXPECT_NE(text.find("Acme Tools Inc"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace e2e
