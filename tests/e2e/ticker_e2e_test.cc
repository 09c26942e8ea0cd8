// Ticker data maintenance in a real terminal: a package made by `vrn init`,
// its current date set to Wednesday 1993-07-07, ticker data files written
// here byte by byte, VRNMOD2 started from the shell's menu, and after each
// session the files' bytes compared with the records expected.
//
// Each file ('D' storage, security type S: 16-byte records, 32 a block
// from block 3) starts on Tuesday 1993-06-01 (SHORT on 1993-07-01) and has
// day i of its weekdays with open 10 + i, high 11 + i, low 9 + i, close
// 10.5 + i and volume 100 + i; Monday 1993-07-05 is a holiday and skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

using Bytes = std::vector<uint8_t>;

// Day numbers: 1980-01-01 is 1, 1993-06-01 is 4901.
constexpr int kJune1 = 4901;
constexpr int kJuly1 = 4931;
constexpr int kJuly2 = 4932;
constexpr int kJuly5 = 4935;  // Independence Day observed
constexpr int kCurrent = 4937;  // 1993-07-07

bool is_weekday(int d) { return ((d % 7) + 7) % 7 < 5; }

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

struct Day {
  double open, high, low, close;
  uint32_t volume;
};

// The record of `day` in a file starting on `first`.
void put_record(Bytes& file, int first, int day, const Day& d) {
  int k = 0;
  for (int x = first; x < day; ++x) k += is_weekday(x) ? 1 : 0;
  const size_t at = static_cast<size_t>((k / 32 + 2) * 512 + (k % 32) * 16);
  if (file.size() < at + 16) file.resize((at + 16 + 511) / 512 * 512, 0);
  const double prices[4] = {d.open, d.high, d.low, d.close};
  for (int i = 0; i < 4; ++i) {
    const double whole = std::floor(prices[i]);
    put16(file, at + 3 * i, static_cast<unsigned>(whole));
    file[at + 3 * i + 2] = static_cast<uint8_t>(std::lround((prices[i] - whole) * 100));
  }
  for (int i = 0; i < 4; ++i) file[at + 12 + i] = static_cast<uint8_t>(d.volume >> (8 * i));
}

Bytes ticker_file(const std::string& symbol, int first) {
  Bytes b(1024, 0);
  for (size_t i = 0; i < symbol.size(); ++i) b[i] = static_cast<uint8_t>(symbol[i]);
  const std::string name = "Example Industries Inc";
  for (size_t i = 0; i < name.size(); ++i) b[8 + i] = static_cast<uint8_t>(name[i]);
  b[43] = 'S';
  b[44] = 'D';
  b[45] = 'D';
  const std::string digits = std::to_string(first);
  for (size_t i = 0; i < digits.size(); ++i) b[56 + i] = static_cast<uint8_t>(digits[i]);
  const std::string signature = "ZQORZ";
  for (size_t i = 0; i < 5; ++i) b[67 + i] = static_cast<uint8_t>(signature[i]);
  put16(b, 72, static_cast<unsigned>(first));
  put16(b, 74, kCurrent);
  put16(b, 76, kCurrent);
  int i = 0;
  for (int d = first; d <= kCurrent; ++d) {
    if (!is_weekday(d) || d == kJuly5) continue;
    put_record(b, first, d, {10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i, static_cast<uint32_t>(100 + i)});
    ++i;
  }
  return b;
}

struct Package {
  std::string root, path, tickers;
  Package() {
    char name[] = "/tmp/vrn_ticker_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + path + " >/dev/null").c_str()) != 0) return;
    // Current date 1993-07-07, printer type OTH without the check.
    Bytes parms = read_file(path + "/QORPARMS.IDX");
    if (parms.size() < 512) return;
    put16(parms, 0, kCurrent);
    parms[192] = 'O';
    parms[193] = 'T';
    parms[194] = 'H';
    parms[195] = 'N';
    write_file(path + "/QORPARMS.IDX", parms);
    std::string dir;
    for (int i = 35; i < 65 && parms[i] != 0; ++i) dir.push_back(parms[i] == '\\' ? '/' : static_cast<char>(parms[i]));
    tickers = dir.empty() || dir[0] != '/' ? path + "/" + dir : dir;
  }
  ~Package() {
    if (!root.empty()) std::system(("rm -rf " + root).c_str());
  }
  std::string ticker(const std::string& file) const { return tickers + file; }
};

bool wait_for_cursor(TmuxSession& s, int row, int column) {
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  for (int i = 0; i < 250; ++i) {
    std::string at = s.tmux({"display-message", "-p", "#{cursor_y},#{cursor_x}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    if (at == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string cells(TmuxSession& s, int row, int column, int count) {
  const auto screen = s.screen_cells();
  std::string text;
  for (int c = column; c < column + count; ++c) {
    if (row < static_cast<int>(screen.size()) && c < static_cast<int>(screen[row].size()))
      text += screen[row][c].text;
  }
  return text;
}

bool wait_for_cells(TmuxSession& s, int row, int column, const std::string& want) {
  return s.wait_for([&](const std::string&) {
    return cells(s, row, column, static_cast<int>(want.size())) == want;
  });
}

// The entry row's date field and the start of each price field.
constexpr int kEntryRow = 21;
constexpr int kFieldColumns[7] = {9, 2, 13, 27, 41, 55, 69};

// Types the text into the field and waits until the cursor stands in the
// next one (the field editor drops keys typed before it is entered).
::testing::AssertionResult type_into(TmuxSession& s, const std::string& text, const char* key,
                                     int next_field) {
  if (!text.empty()) s.send_text(text);
  if (key != nullptr) s.send_key(key);
  const int row = next_field == 0 ? 1 : kEntryRow;
  if (wait_for_cursor(s, row, kFieldColumns[next_field])) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cursor not in field " << next_field << " after \""
                                       << text << "\"\n" << s.screen_text();
}

// A key that should change nothing: the screen a moment later is the same.
::testing::AssertionResult key_changes_nothing(TmuxSession& s, const char* key) {
  const std::string before = s.screen_text();
  s.send_key(key);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  if (!wait_for_cursor(s, kEntryRow, kFieldColumns[1])) return ::testing::AssertionFailure();
  if (s.screen_text() == before) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << key << " changed the screen:\n" << s.screen_text();
}

std::string list_date(TmuxSession& s, int list_row) { return cells(s, 4 + list_row, 2, 8); }

void start_ticker_data(TmuxSession& s) {
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("Choose with the arrow keys") != std::string::npos;
  })) << s.screen_text();
  s.send_key("4");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 1, kFieldColumns[0]));
}

TEST(TickerEndToEnd, EditingDaysAndMovingTheList) {
  Package package;
  ASSERT_FALSE(package.tickers.empty());
  const Bytes test = ticker_file("TEST", kJune1);
  const Bytes nya = ticker_file("NYA", kJune1);
  const Bytes short_file = ticker_file("SHORT", kJuly1);
  write_file(package.ticker("TEST.DTA"), test);
  write_file(package.ticker("NYA.DTA"), nya);
  write_file(package.ticker("SHORT.DTA"), short_file);

  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  // The package's date is far behind the calendar: keep it.
  ASSERT_TRUE(s.wait_for_text("Move the current date forward")) << s.screen_text();
  s.send_text("n");
  start_ticker_data(s);

  // --- first session: TEST ---
  ASSERT_TRUE(type_into(s, "TEST", "Enter", 1));
  ASSERT_TRUE(s.wait_for_text("Example Industries Inc"));
  EXPECT_EQ(list_date(s, 1), "07/07/93");
  EXPECT_EQ(list_date(s, 3), "07/02/93");
  EXPECT_EQ(list_date(s, 13), "06/18/93");
  EXPECT_TRUE(key_changes_nothing(s, "Up")) << "top row is the current date";
  s.send_key("Down");
  ASSERT_TRUE(wait_for_cells(s, 5, 2, "07/06/93")) << s.screen_text();
  EXPECT_EQ(list_date(s, 13), "06/17/93");
  s.send_key("C-End");
  ASSERT_TRUE(wait_for_cells(s, 17, 2, "06/01/93")) << s.screen_text();
  EXPECT_EQ(list_date(s, 1), "06/17/93");
  s.send_key("C-Home");
  ASSERT_TRUE(wait_for_cells(s, 5, 2, "07/07/93")) << s.screen_text();
  // Ctrl-P prints the report into the spool (written out when the module
  // ends) and says what it printed until a key; the date field stays.
  const std::string before_report = s.screen_text();
  s.send_key("C-p");
  ASSERT_TRUE(s.wait_for_text("Report printed: 1 page, 26 days.")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("View it with Printed Output in the menu."), std::string::npos);
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for([&](const std::string& t) { return t == before_report; }))
      << s.screen_text();

  // A date not on the list comes to the top; Esc on the open price goes
  // back to the date, moved on by a trading day.
  ASSERT_TRUE(type_into(s, "060893", nullptr, 2));
  ASSERT_TRUE(wait_for_cells(s, 5, 2, "06/08/93")) << s.screen_text();
  EXPECT_EQ(list_date(s, 2), "06/07/93");
  ASSERT_TRUE(type_into(s, "", "Escape", 1));
  EXPECT_TRUE(wait_for_cells(s, kEntryRow, 2, "06/09/93")) << s.screen_text();
  // After the current date: the current date, and it stays there.
  ASSERT_TRUE(type_into(s, "080293", nullptr, 2));
  EXPECT_EQ(cells(s, kEntryRow, 2, 8), "07/07/93");
  ASSERT_TRUE(type_into(s, "", "Escape", 1));
  EXPECT_TRUE(wait_for_cells(s, kEntryRow, 2, "07/07/93")) << s.screen_text();
  // A Saturday edits the Friday before; Enter on each field writes the day
  // and the volume's Enter moves the date past the holiday.
  ASSERT_TRUE(type_into(s, "070393", nullptr, 2));
  EXPECT_EQ(cells(s, kEntryRow, 2, 16), "07/02/93   33.00");
  ASSERT_TRUE(type_into(s, "10.25", "Enter", 3));
  ASSERT_TRUE(type_into(s, "11", "Enter", 4));
  ASSERT_TRUE(type_into(s, "9.5", "Enter", 5));
  ASSERT_TRUE(type_into(s, "10.75", "Enter", 6));
  ASSERT_TRUE(type_into(s, "1500", "Enter", 1));
  EXPECT_TRUE(wait_for_cells(s, kEntryRow, 2, "07/06/93")) << s.screen_text();
  EXPECT_EQ(cells(s, 7, 2, 71),
            "07/02/93   10.25         11.00         9.50          10.75         1500");
  ASSERT_TRUE(type_into(s, "", "Escape", 0));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Ticker Data.")) << s.screen_text();

  Bytes expected = test;
  put_record(expected, kJune1, kJuly2, {10.25, 11, 9.5, 10.75, 1500});
  EXPECT_EQ(read_file(package.ticker("TEST.DTA")), expected);

  // --- second session: NYA has no volume; SHORT lists four days ---
  start_ticker_data(s);
  ASSERT_TRUE(type_into(s, "NYA", "Enter", 1));
  ASSERT_TRUE(type_into(s, "070293", nullptr, 2));
  ASSERT_TRUE(type_into(s, "", "Enter", 3));
  ASSERT_TRUE(type_into(s, "", "Enter", 4));
  ASSERT_TRUE(type_into(s, "", "Enter", 5));
  ASSERT_TRUE(type_into(s, "40", "Enter", 1)) << "the volume is skipped";
  ASSERT_TRUE(type_into(s, "", "Escape", 0));
  ASSERT_TRUE(type_into(s, "SHORT", "Enter", 1));
  ASSERT_TRUE(wait_for_cells(s, 5, 2, "07/07/93")) << s.screen_text();
  EXPECT_EQ(list_date(s, 4), "07/01/93");
  EXPECT_EQ(list_date(s, 5), "        ");
  EXPECT_TRUE(key_changes_nothing(s, "Down")) << "fewer than 13 days";
  ASSERT_TRUE(type_into(s, "", "Escape", 0));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Ticker Data.")) << s.screen_text();

  expected = nya;
  put_record(expected, kJune1, kJuly2, {33, 34, 32, 40, 123});
  EXPECT_EQ(read_file(package.ticker("NYA.DTA")), expected);
  EXPECT_EQ(read_file(package.ticker("SHORT.DTA")), short_file);

  // The spooled report through the shell's viewer: clean text.
  const Bytes spool = read_file(package.path + "/VRNPRINT.SPL");
  ASSERT_GE(spool.size(), 3u);
  EXPECT_EQ(spool[0], 27);
  EXPECT_EQ(spool[1], '@');
  EXPECT_EQ(spool.back(), 12);
  s.send_key("9");
  ASSERT_TRUE(s.wait_for_text("Printed Output")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("QOR Marquell")) << s.screen_text();
  EXPECT_EQ(cells(s, 1, 31, 12), "QOR Marquell");
  EXPECT_EQ(cells(s, 2, 19, 35), "Ticker Data Maintenance Report for ");
  // Line 4: today's date (the real clock), the first date, the security.
  EXPECT_EQ(cells(s, 4, 12, 43), " - 06/01/93   TEST - Example Industries Inc");
  EXPECT_EQ(cells(s, 8, 4, 70),
            "07/07/93   35.00         36.00         34.00         35.50         125");
  EXPECT_EQ(s.screen_text().find('@'), std::string::npos) << "control sequences taken out";
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("Escape");
  EXPECT_TRUE(s.wait_for_exit());
}

// A day's row pasted from elsewhere (date, then the prices one a line)
// lands whole: no field's entry drops the pasted keys after it.
TEST(TickerEndToEnd, PastedRowOfPricesLandsWhole) {
  Package package;
  ASSERT_FALSE(package.tickers.empty());
  const Bytes test = ticker_file("TEST", kJune1);
  write_file(package.ticker("TEST.DTA"), test);

  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Move the current date forward")) << s.screen_text();
  s.send_text("n");
  start_ticker_data(s);
  ASSERT_TRUE(type_into(s, "TEST", "Enter", 1));
  ASSERT_TRUE(s.wait_for_text("Example Industries Inc"));

  s.paste_text("070293\n10.25\n11\n9.5\n10.75\n1500\n");
  EXPECT_TRUE(wait_for_cells(s, 7, 2, "07/02/93   10.25         11.00         9.50          10.75         1500"))
      << s.screen_text();
  EXPECT_TRUE(wait_for_cursor(s, kEntryRow, kFieldColumns[1]));
  EXPECT_TRUE(wait_for_cells(s, kEntryRow, 2, "07/06/93")) << s.screen_text();
  ASSERT_TRUE(type_into(s, "", "Escape", 0));
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Ticker Data.")) << s.screen_text();

  Bytes expected = test;
  put_record(expected, kJune1, kJuly2, {10.25, 11, 9.5, 10.75, 1500});
  EXPECT_EQ(read_file(package.ticker("TEST.DTA")), expected);
}

}  // namespace
}  // namespace e2e
