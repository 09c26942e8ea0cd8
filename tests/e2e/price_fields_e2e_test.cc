// Price fields in a real terminal, checked on the file bytes: a price the
// user leaves alone goes back to its file exactly as it was stored, however
// the screen rounds it, and a price typed over an old one is a new price.
//
// Packages are made by `vrn init`, their current date set to Wednesday
// 1993-07-07 (Monday 07-05 is a holiday); every price file here starts on
// Tuesday 1993-06-01 and is written byte by byte, so that Friday 07-02 is
// weekday slot 23.  Files are six blocks long, so that reading the days
// listed never extends them.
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

constexpr int kJune1 = 4901;
constexpr int kCurrent = 4937;  // 1993-07-07
constexpr size_t kJuly2Slot = 23;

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
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_text(Bytes& b, size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<uint8_t>(text[i]);
}

// A price packed by hand: whole part and count of the storage type's unit
// (ten-thousandths for '4', thirty-seconds for 'F', hundredths for 'D').
struct Packed {
  unsigned whole, count;
};

// A ticker data file header and empty blocks; records 20 bytes for
// storage '4', 16 for 'F' and 'D' (security types S and I).
struct PriceFileImage {
  std::string symbol;
  Bytes bytes = Bytes(6 * 512, 0);
  char storage = 'D';
  PriceFileImage(const std::string& symbol_text, char security, char storage_type, char display)
      : symbol(symbol_text), storage(storage_type) {
    put_text(bytes, 0, symbol);
    put_text(bytes, 8, symbol + " Example");
    bytes[43] = static_cast<uint8_t>(security);
    bytes[44] = static_cast<uint8_t>(storage_type);
    bytes[45] = static_cast<uint8_t>(display);
    put_text(bytes, 56, std::to_string(kJune1));
    put_text(bytes, 67, "ZQORZ");
    put16(bytes, 72, kJune1);
    put16(bytes, 74, kCurrent);
    put16(bytes, 76, kCurrent);
  }
  size_t record_size() const { return storage == '4' ? 20 : 16; }
  size_t offset(size_t slot) const {
    const size_t per_block = 512 / record_size();
    return (slot / per_block + 2) * 512 + (slot % per_block) * record_size();
  }
  void put_price(size_t slot, int i, Packed p) {
    const size_t width = storage == '4' ? 4 : 3;
    const size_t at = offset(slot) + width * static_cast<size_t>(i);
    put16(bytes, at, p.whole);
    if (width == 4) put16(bytes, at + 2, p.count);
    else bytes[at + 2] = static_cast<uint8_t>(p.count);
  }
  void put_day(size_t slot, const Packed (&prices)[4], uint32_t volume) {
    for (int i = 0; i < 4; ++i) put_price(slot, i, prices[i]);
    put32(bytes, offset(slot) + 4 * (storage == '4' ? 4 : 3), volume);
  }
};

struct Package {
  std::string root, path;
  Package() {
    char name[] = "/tmp/vrn_price_fields_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    root = name;
    const std::string dir = root + "/pkg";
    if (std::system((program_path("vrn") + " init " + dir + " >/dev/null").c_str()) != 0) return;
    Bytes parms = read_file(dir + "/QORPARMS.IDX");
    if (parms.size() < 512) return;
    put16(parms, 0, kCurrent);
    write_file(dir + "/QORPARMS.IDX", parms);
    path = dir;
  }
  ~Package() {
    if (!root.empty()) std::system(("rm -rf " + root).c_str());
  }
  std::string ticker(const std::string& symbol) const { return path + "/TICKERS/" + symbol + ".DTA"; }
  std::string market() const { return path + "/MARKET/MKTDATA.DAT"; }
};

// The shell in the package; its date is far behind the calendar: kept.
struct Shell {
  TmuxSession session;
  explicit Shell(const Package& p) : session("./VRN.EXE", options_of(p)) {}
  static SessionOptions options_of(const Package& p) {
    SessionOptions o;
    o.directory = p.path;
    return o;
  }
  bool start(const char* menu_key, const char* title) {
    if (!session.started() || !session.wait_for_text("Move the current date forward")) return false;
    session.send_text("n");
    if (!session.wait_for_text("Choose with the arrow keys")) return false;
    session.send_key(menu_key);
    return session.wait_for_text(title);
  }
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

// --- ticker data maintenance ---

constexpr int kEntryRow = 21;
constexpr int kTickerColumns[7] = {9, 2, 13, 27, 41, 55, 69};

// Types the text and the key into the current field of the ticker form and
// waits for the cursor in the next one (field 0: the symbol).
::testing::AssertionResult ticker_type(TmuxSession& s, const std::string& text, const char* key,
                                       int next_field) {
  if (!text.empty()) s.send_text(text);
  if (key != nullptr) s.send_key(key);
  const int row = next_field == 0 ? 1 : kEntryRow;
  if (wait_for_cursor(s, row, kTickerColumns[next_field])) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cursor not in field " << next_field << " after \""
                                       << text << "\"\n" << s.screen_text();
}

// The entry row's cells from the field's column (the box frame's
// characters take more than one byte of a row's text).
std::string entry_cells(TmuxSession& s, int field, int count) {
  const auto screen = s.screen_cells();
  std::string text;
  for (int c = kTickerColumns[field]; c < kTickerColumns[field] + count; ++c) {
    if (kEntryRow < static_cast<int>(screen.size()) && c < static_cast<int>(screen[kEntryRow].size()))
      text += screen[kEntryRow][c].text;
  }
  return text;
}

// Starts ticker data maintenance from the shell's menu.
::testing::AssertionResult start_ticker_data(Shell& shell) {
  if (!shell.start("4", "Ticker Data Maintenance") ||
      !wait_for_cursor(shell.session, 1, kTickerColumns[0]))
    return ::testing::AssertionFailure() << shell.session.screen_text();
  return ::testing::AssertionSuccess();
}

// Esc on the symbol, then Quit in the menu.
void leave_ticker_data(TmuxSession& s) {
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Ticker Data.")) << s.screen_text();
  s.send_key("Escape");
  EXPECT_TRUE(s.wait_for_exit());
}

TEST(PriceFieldsEndToEnd, TickerPricesLeftAloneKeepTheirBytes) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  // FOUR: ten-thousandths shown to hundredths (88.7056 as 88.71); FRAC:
  // thirty-seconds shown as decimals (12 17/32 as 12.53).
  PriceFileImage four("FOUR", 'S', '4', 'D');
  four.put_day(kJuly2Slot, {{88, 7056}, {89, 1234}, {87, 1}, {88, 4999}}, 1234);
  PriceFileImage frac("FRAC", 'S', 'F', 'D');
  frac.put_day(kJuly2Slot, {{12, 17}, {13, 31}, {11, 3}, {12, 9}}, 500);
  for (const PriceFileImage* f : {&four, &frac}) write_file(package.ticker(f->symbol), f->bytes);

  Shell shell(package);
  TmuxSession& s = shell.session;
  ASSERT_TRUE(start_ticker_data(shell));
  // Enter through every field of 07/02/93: each Enter writes the day, and
  // no storage type box interrupts.  Esc back to the symbol closes the file.
  for (const PriceFileImage* f : {&four, &frac}) {
    SCOPED_TRACE(f->symbol);
    ASSERT_TRUE(ticker_type(s, f->symbol, "Enter", 1));
    ASSERT_TRUE(ticker_type(s, "070293", nullptr, 2));
    for (int field = 2; field <= 6; ++field)
      ASSERT_TRUE(ticker_type(s, "", "Enter", field == 6 ? 1 : field + 1)) << field;
    EXPECT_EQ(s.screen_text().find("Storage Type Inconsistancy"), std::string::npos);
    ASSERT_TRUE(ticker_type(s, "", "Escape", 0));
    EXPECT_EQ(read_file(package.ticker(f->symbol)), f->bytes);
  }
  leave_ticker_data(s);
}

TEST(PriceFieldsEndToEnd, TypingOverATickerPriceStartsANewOne) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  PriceFileImage over("OVER", 'S', '4', '4');
  over.put_day(kJuly2Slot, {{241, 800}, {242, 0}, {240, 5000}, {241, 2500}}, 700);
  write_file(package.ticker(over.symbol), over.bytes);

  Shell shell(package);
  TmuxSession& s = shell.session;
  ASSERT_TRUE(start_ticker_data(shell));
  ASSERT_TRUE(ticker_type(s, "OVER", "Enter", 1));
  ASSERT_TRUE(ticker_type(s, "070293", nullptr, 2));
  EXPECT_EQ(entry_cells(s, 2, 8), "241.0800");
  // The "." is the first key of a new price, not a second point.
  ASSERT_TRUE(ticker_type(s, ".85", "Enter", 3));
  EXPECT_EQ(entry_cells(s, 2, 8), "0.8500  ");
  ASSERT_TRUE(ticker_type(s, "", "Escape", 1));
  ASSERT_TRUE(ticker_type(s, "", "Escape", 0));
  over.put_price(kJuly2Slot, 0, {0, 8500});
  EXPECT_EQ(read_file(package.ticker(over.symbol)), over.bytes);
  leave_ticker_data(s);
}

// --- market data maintenance ---

// Distinctive parts of the prompts of the market form's fields 0 to 22.
const char* const kMarketPrompt[23] = {
    "DJIA intraday open", "DJIA intraday high", "DJIA intraday low", "DJIA closing value",
    "NYSE Index intraday open", "NYSE Index intraday high", "NYSE Index intraday low",
    "NYSE Index closing value", "S&P 500 Index intraday open", "S&P 500 Index intraday high",
    "S&P 500 Index intraday low", "S&P 500 Index closing value", "NYSE advancing issues",
    "advancing volume", "NYSE declining issues", "declining volume", "NYSE issues unchanged",
    "unchanged volume", "NYSE issues unchanged", "unchanged volume", "making new highs",
    "making new lows", "Enter data date"};

::testing::AssertionResult market_type(TmuxSession& s, const std::string& text,
                                       const char* key, int next_field) {
  if (!text.empty()) s.send_text(text);
  if (key != nullptr) s.send_key(key);
  if (s.wait_for([&](const std::string&) {
        return s.screen_row(24).find(kMarketPrompt[next_field]) != std::string::npos;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not on field " << next_field << " after \"" << text
                                       << "\"\n" << s.screen_text();
}

// One session: 07/02/93 in the market form; `edits` gives the text typed
// into a field (empty: Enter alone); Esc on the date field, Esc in the menu.
void run_market_day(const Package& package, const std::vector<std::string>& edits) {
  Shell shell(package);
  TmuxSession& s = shell.session;
  ASSERT_TRUE(shell.start("5", "Market Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(market_type(s, "", nullptr, 22));
  ASSERT_TRUE(market_type(s, "070293", nullptr, 0));
  for (int field = 0; field <= 21; ++field) {
    const std::string text = field < static_cast<int>(edits.size()) ? edits[field] : "";
    ASSERT_TRUE(market_type(s, text, "Enter", field == 21 ? 22 : field + 1)) << field;
  }
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Market Data.")) << s.screen_text();
  s.send_key("Escape");
  EXPECT_TRUE(s.wait_for_exit());
}

TEST(PriceFieldsEndToEnd, MarketIndexValuesLeftAloneKeepTheirBytes) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  // The Dow Jones and the NYSE Index kept to ten-thousandths, the S&P 500
  // to thirty-seconds (1240.03125 is 1240 1/32); the form shows hundredths.
  PriceFileImage indu("INDU", 'I', '4', 'D');
  indu.put_day(kJuly2Slot, {{3500, 1234}, {3520, 5678}, {3490, 1}, {3510, 9999}}, 15000);
  PriceFileImage nya("NYA", 'I', '4', 'D');
  nya.put_day(kJuly2Slot, {{245, 3712}, {246, 9876}, {244, 101}, {246, 5049}}, 2000000);
  PriceFileImage spx("SPX", 'I', 'F', 'D');
  spx.put_day(kJuly2Slot, {{1240, 1}, {1245, 15}, {1238, 3}, {1242, 31}}, 25000);
  // The market file: header slot 0 (first, last and last end-of-day date),
  // and 07-02's breadth figures, whose totals agree (the NYSE Index's
  // volume, in hundreds, is the total volume in thousands times 10).
  Bytes market(3 * 512, 0);
  put16(market, 0, kJune1);
  put16(market, 2, kCurrent);
  put16(market, 4, kCurrent);
  const size_t at = kJuly2Slot * 32;
  const unsigned counts[6] = {1200, 900, 300, 2400, 50, 20};
  for (int i = 0; i < 6; ++i) put16(market, at + 2 * i, counts[i]);
  const uint32_t volumes[4] = {100000, 80000, 20000, 200000};
  for (int i = 0; i < 4; ++i) put32(market, at + 12 + 4 * i, volumes[i]);
  for (const PriceFileImage* f : {&indu, &nya, &spx}) write_file(package.ticker(f->symbol), f->bytes);
  write_file(package.market(), market);

  // Enter through every field: the day is saved, and no byte changes.
  run_market_day(package, {});
  EXPECT_EQ(read_file(package.ticker("INDU")), indu.bytes);
  EXPECT_EQ(read_file(package.ticker("NYA")), nya.bytes);
  EXPECT_EQ(read_file(package.ticker("SPX")), spx.bytes);
  EXPECT_EQ(read_file(package.market()), market);

  // Edited values are packed from what was typed; the others stay.
  run_market_day(package, {"", "3520.5", "", "", "", "", "", "", "", "", "", "1243.5"});
  indu.put_price(kJuly2Slot, 1, {3520, 5000});
  spx.put_price(kJuly2Slot, 3, {1243, 16});
  EXPECT_EQ(read_file(package.ticker("INDU")), indu.bytes);
  EXPECT_EQ(read_file(package.ticker("NYA")), nya.bytes);
  EXPECT_EQ(read_file(package.ticker("SPX")), spx.bytes);
  EXPECT_EQ(read_file(package.market()), market);
}

}  // namespace
}  // namespace e2e
