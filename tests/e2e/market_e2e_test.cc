// Market data maintenance in a real terminal: packages made by `vrn init`,
// the shell started in them, Market Data chosen, figures typed as a user
// types them (one field at a time: the field editor drops keys typed
// ahead), and after every session the bytes of "MKTDATA.DAT" and the three
// index ticker data files compared with what the session must have left.
// Expected bytes are worked out here from the file layouts, by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
uint16_t word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t long_at(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Day numbers (1980-01-01 = 1, day 0 a Monday) and MM/DD/YY text.
int day_number(int year, int month, int day) {
  // Days from 1970-01-01 (civil calendar), then shifted to 1980-01-01 = 1.
  year -= month <= 2;
  const int era = year / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 - 3652 + 1;
}
int weekday(int d) { return ((d % 7) + 7) % 7; }  // 0 Monday
std::string date_text(int d) {
  for (int year = 1970; year < 2070; ++year)
    for (int month = 1; month <= 12; ++month) {
      const int first = day_number(year, month, 1);
      const int next = month == 12 ? day_number(year + 1, 1, 1) : day_number(year, month + 1, 1);
      if (d >= first && d < next) {
        char text[9];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, d - first + 1, year % 100);
        return text;
      }
    }
  return "";
}
int day_of_text(const std::string& t) {
  const int year = std::stoi(t.substr(6, 2));
  return day_number(year < 70 ? 2000 + year : 1900 + year, std::stoi(t.substr(0, 2)),
                    std::stoi(t.substr(3, 2)));
}
// Weekdays from `first` to `day`: the slot or record index of the day.
int weekdays_between(int first, int day) {
  int k = 0;
  for (int d = first; d < day; ++d) k += weekday(d) < 5;
  return k;
}

struct Package {
  std::string root, path;
  explicit Package(bool demo) {
    char name[] = "/tmp/vrn_market_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    path = root + "/pkg";
    const std::string command =
        program_path("vrn") + " init " + path + (demo ? " --demo" : "") + " >/dev/null";
    if (std::system(command.c_str()) != 0) path.clear();
  }
  ~Package() {
    if (!root.empty()) std::system(("rm -rf " + root).c_str());
  }
  std::string market() const { return path + "/MARKET/MKTDATA.DAT"; }
  std::string index(const char* symbol) const { return path + "/TICKERS/" + symbol + ".DTA"; }
  // The four files: MKTDATA.DAT, INDU, NYA, SPX.
  std::vector<Bytes> files() const {
    return {read_file(market()), read_file(index("INDU")), read_file(index("NYA")),
            read_file(index("SPX"))};
  }
  // Holidays of a year from holiday.idx (record (Y - 1970) x 222, table at 202).
  bool is_holiday(int d) const {
    const Bytes h = read_file(path + "/holiday.idx");
    for (int year = 1970; year < 2070; ++year) {
      const size_t at = static_cast<size_t>(year - 1970) * 222;
      if (at + 222 > h.size()) break;
      for (int i = 0; i < 10; ++i)
        if (static_cast<int16_t>(word(h, at + 202 + 2 * i)) == d && d != 0) return true;
    }
    return false;
  }
  bool is_trading_day(int d) const { return weekday(d) < 5 && !is_holiday(d); }
  int next_trading_day(int d) const {
    do ++d;
    while (!is_trading_day(d));
    return d;
  }
  int previous_trading_day(int d) const {
    do --d;
    while (!is_trading_day(d));
    return d;
  }
};

// The message-line prompt of each field (a distinctive part).
const char* const kPrompt[24] = {
    "DJIA intraday open", "DJIA intraday high", "DJIA intraday low", "DJIA closing value",
    "NYSE Index intraday open", "NYSE Index intraday high", "NYSE Index intraday low",
    "NYSE Index closing value", "S&P 500 Index intraday open", "S&P 500 Index intraday high",
    "S&P 500 Index intraday low", "S&P 500 Index closing value", "NYSE advancing issues",
    "advancing volume", "NYSE declining issues", "declining volume", "NYSE issues unchanged",
    "unchanged volume", "NYSE issues unchanged", "unchanged volume", "making new highs",
    "making new lows", "Enter data date", "END OF DAY data, F1"};

// One run of the function from the shell's menu.
class MarketSession {
 public:
  explicit MarketSession(const Package& p) : session_("./VRN.EXE", options_of(p)) {}
  bool start() {
    if (!session_.started() || !session_.wait_for_text("Data Maintenance")) return false;
    session_.send_key("5");
    return on_field(22);
  }
  // True once the message line shows the field's prompt.
  bool on_field(int field) {
    return session_.wait_for([&](const std::string&) {
      return session_.screen_row(24).find(kPrompt[field]) != std::string::npos;
    });
  }
  // Types into the field (text, then named keys) and waits for the next field.
  bool type(const std::string& text, std::initializer_list<std::string_view> keys, int next) {
    if (!text.empty()) session_.send_text(text);
    for (std::string_view k : keys) session_.send_key(k);
    return on_field(next);
  }
  bool enter(int next) { return type("", {"Enter"}, next); }
  // Esc on the date field: back in the shell's menu, then Quit.
  bool finish() {
    session_.send_key("Escape");
    if (!session_.wait_for_text("Current date:")) return false;
    session_.send_key("Escape");
    return session_.wait_for_exit(std::chrono::milliseconds(5000));
  }
  // The figures on the row of a label, e.g. "Total Issues" -> {2400, 310000}.
  std::vector<long long> figures(const std::string& label) {
    for (const std::string& row : session_.screen_rows()) {
      const size_t at = row.find(label);
      if (at == std::string::npos) continue;
      std::istringstream in(row.substr(at + label.size()));
      std::vector<long long> values;
      std::string token;
      while (in >> token) {
        if (token.find_first_not_of("0123456789.,") != std::string::npos) break;
        std::string digits;
        for (char c : token)
          if (c != ',') digits += c;
        values.push_back(std::stoll(digits));
      }
      return values;
    }
    return {};
  }
  // The date shown in the date field.
  std::string shown_date() {
    const std::string row = session_.screen_row(4);
    const size_t at = row.find("Date");
    return at == std::string::npos ? "" : row.substr(at + 8, 8);
  }
  TmuxSession& tmux() { return session_; }

 private:
  static SessionOptions options_of(const Package& p) {
    SessionOptions o;
    o.directory = p.path;
    return o;
  }
  TmuxSession session_;
};

// The byte offset of day d's breadth record in MKTDATA.DAT.
size_t breadth_offset(const Bytes& market, int d) {
  return static_cast<size_t>(weekdays_between(static_cast<int16_t>(word(market, 0)), d)) * 32;
}

TEST(MarketEndToEnd, BalancingAndEndOfDayOnTheCurrentDate) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  const std::vector<Bytes> before = package.files();
  MarketSession s(package);
  ASSERT_TRUE(s.start()) << s.tmux().screen_text();
  const int current = day_of_text(s.shown_date());
  ASSERT_TRUE(s.enter(0));
  for (int f = 0; f < 12; ++f) ASSERT_TRUE(s.enter(f + 1)) << f;  // index values as they are
  ASSERT_TRUE(s.type("1200", {"Enter"}, 13));
  ASSERT_TRUE(s.enter(14));
  ASSERT_TRUE(s.type("900", {"Enter"}, 15));
  ASSERT_TRUE(s.enter(16));
  ASSERT_TRUE(s.type("300", {"Enter"}, 17));
  EXPECT_EQ(s.figures("Total Issues").at(0), 2400);
  ASSERT_TRUE(s.enter(18));
  ASSERT_TRUE(s.type("2300", {"Enter"}, 19));
  EXPECT_EQ(s.figures("Unchanged Issues").at(0), 200);
  ASSERT_TRUE(s.type("", {"Left"}, 18));
  ASSERT_TRUE(s.type("2500", {"Enter"}, 19));
  EXPECT_EQ(s.figures("Unchanged Issues").at(0), 400);
  ASSERT_TRUE(s.type("", {"Left"}, 18));
  ASSERT_TRUE(s.type("1000", {"Enter"}, 19));
  EXPECT_EQ(s.figures("Advancing Issues").at(0), 1000);
  EXPECT_EQ(s.figures("Declining Issues").at(0), 0);
  EXPECT_EQ(s.figures("Unchanged Issues").at(0), 0);
  ASSERT_TRUE(s.enter(20));
  ASSERT_TRUE(s.enter(21));
  ASSERT_TRUE(s.enter(23));
  EXPECT_NE(s.tmux().screen_text().find("Is this END OF DAY data Y/N?"), std::string::npos);
  ASSERT_TRUE(s.type("y", {}, 22));
  EXPECT_EQ(s.shown_date(), date_text(current));  // the current date is offered again
  ASSERT_TRUE(s.finish());

  // Only the counts of the current date's record change; the volumes,
  // the index values and every header stay as they were.
  std::vector<Bytes> expected = before;
  const size_t at = breadth_offset(before[0], current);
  const uint16_t counts[4] = {1000, 0, 0, 1000};
  for (int i = 0; i < 4; ++i) put16(expected[0], at + 2 * i, counts[i]);
  EXPECT_EQ(package.files(), expected);
}

TEST(MarketEndToEnd, DowJonesChecksReturnToTheFieldAndSaveNothing) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  const std::vector<Bytes> before = package.files();
  MarketSession s(package);
  ASSERT_TRUE(s.start());
  const int current = day_of_text(s.shown_date());
  const int day = package.previous_trading_day(current);
  const std::string typed = date_text(day);
  ASSERT_TRUE(s.type(typed.substr(0, 2) + typed.substr(3, 2) + typed.substr(6, 2), {}, 0));
  ASSERT_TRUE(s.type("105", {"Enter"}, 1));
  ASSERT_TRUE(s.type("110", {"Enter"}, 2));
  ASSERT_TRUE(s.type("104", {"Enter"}, 3));
  s.tmux().send_text("103");
  s.tmux().send_key("Enter");
  // Close below the low: help page 15, then back on the low field.
  ASSERT_TRUE(s.tmux().wait_for_text("Dow Jones Values Do Not Fit")) << s.tmux().screen_text();
  ASSERT_TRUE(s.type("x", {}, 2));
  ASSERT_TRUE(s.type("102", {"Enter"}, 3));
  ASSERT_TRUE(s.enter(4));  // the row fits now
  // Open below the low: back on the open field.
  ASSERT_TRUE(s.type("", {"Up"}, 0));
  ASSERT_TRUE(s.type("100", {"Enter"}, 1));
  ASSERT_TRUE(s.enter(2));
  ASSERT_TRUE(s.enter(3));
  s.tmux().send_key("Enter");
  ASSERT_TRUE(s.tmux().wait_for_text("Dow Jones Values Do Not Fit"));
  ASSERT_TRUE(s.type("x", {}, 0));
  // Esc leaves the fields; the row still does not fit, so the day is not saved.
  s.tmux().send_key("Escape");
  ASSERT_TRUE(s.tmux().wait_for_text("Dow Jones Values Do Not Fit"));
  ASSERT_TRUE(s.type("x", {}, 22));
  EXPECT_EQ(s.shown_date(), date_text(current));  // the next trading day is offered
  ASSERT_TRUE(s.finish());
  EXPECT_EQ(package.files(), before);
}

TEST(MarketEndToEnd, SundayEditsFridayAndTheNextTradingDaysAreOffered) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  const std::vector<Bytes> before = package.files();
  MarketSession s(package);
  ASSERT_TRUE(s.start());
  const int current = day_of_text(s.shown_date());
  int sunday = current - 1;
  while (weekday(sunday) != 6 || !package.is_trading_day(sunday - 2)) --sunday;
  const std::string typed = date_text(sunday);
  ASSERT_TRUE(s.type(typed.substr(0, 2) + typed.substr(3, 2) + typed.substr(6, 2), {}, 0));
  EXPECT_EQ(s.shown_date(), date_text(sunday - 2));
  // Each day saved as it is; the next trading day is offered until the current date.
  int day = sunday - 2;
  for (int guard = 0; guard < 10 && day < current; ++guard) {
    s.tmux().send_key("Escape");
    ASSERT_TRUE(s.on_field(22));
    day = package.next_trading_day(day);
    ASSERT_EQ(s.shown_date(), date_text(day));
    ASSERT_TRUE(s.enter(0));
  }
  ASSERT_EQ(day, current);
  s.tmux().send_key("Escape");
  ASSERT_TRUE(s.on_field(23));  // the current date is asked about
  ASSERT_TRUE(s.type("y", {}, 22));
  EXPECT_EQ(s.shown_date(), date_text(current));
  ASSERT_TRUE(s.finish());
  // Days saved as they were read leave every byte as it was.
  EXPECT_EQ(package.files(), before);
}

// A package without demo data: the market file's last date is its first
// date, so a saved current date moves the last date, and the END OF DAY
// answer decides the last end-of-day date.
TEST(MarketEndToEnd, EndOfDayFlagByEntryAndAnswer) {
  Package package(false);
  ASSERT_FALSE(package.path.empty());
  const Bytes fresh = read_file(package.market());
  const int first = static_cast<int16_t>(word(fresh, 0));
  const struct {
    const char* name;
    const char* new_lows;  // typed into the new lows field ("" : new highs 0 only)
    const char* answer;    // "" : not asked
    bool final_day;
  } cases[] = {
      {"new highs 0, all else empty", "", "", false},
      {"answer N", "5", "n", false},
      {"answer Y", "5", "y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(package.market(), fresh);
    const std::vector<Bytes> before = package.files();
    MarketSession s(package);
    ASSERT_TRUE(s.start());
    const int current = day_of_text(s.shown_date());
    ASSERT_TRUE(s.enter(0));
    ASSERT_TRUE(s.type("", {"NPage"}, 21));
    if (*c.new_lows == '\0') {
      ASSERT_TRUE(s.type("", {"Up"}, 20));
      ASSERT_TRUE(s.type("0", {"Enter"}, 21));
      s.tmux().send_key("Enter");
      ASSERT_TRUE(s.on_field(22));
      EXPECT_EQ(s.tmux().screen_text().find("END OF DAY"), std::string::npos);
    } else {
      ASSERT_TRUE(s.type(c.new_lows, {"Enter"}, 23));
      ASSERT_TRUE(s.type(c.answer, {}, 22));
    }
    ASSERT_TRUE(s.finish());

    std::vector<Bytes> expected = before;
    put16(expected[0], 2, static_cast<uint16_t>(current));
    put16(expected[0], 4, static_cast<uint16_t>(c.final_day ? current : first));
    if (*c.new_lows != '\0') {
      const size_t at = breadth_offset(before[0], current);
      if (expected[0].size() < at + 32) expected[0].resize((at + 32 + 511) / 512 * 512, 0);
      put16(expected[0], at + 10, 5);
    }
    const std::vector<Bytes> after = package.files();
    EXPECT_EQ(after[0], expected[0]);
    // The index files held no data for the day: zeros are written over zeros.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(after[i], expected[i]) << i;
  }
}

}  // namespace
}  // namespace e2e
