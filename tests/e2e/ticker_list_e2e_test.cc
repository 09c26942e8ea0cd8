// The master ticker list in a real terminal: a package made by `vrn init`
// (its list holds the index tickers), VRNMOD1 started from the shell's
// menu, a new ticker typed field by field and stored, then deleted again;
// the ticker data file is checked on disk after each step.  A ticker whose
// days were typed in ticker data maintenance (VRNMOD2) is asked about
// before it is deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

struct Package : ScratchPackage {
  Package() : ScratchPackage("vrn_list_e2e") {}
};

// The edit row and the columns of its fields.
constexpr int kEditRow = 21;
constexpr int kDateColumn = 70;

// Types a new ticker into the edit row up to its first data date, each
// field's keys once the cursor stands in it (the field editor discards keys
// typed ahead of a field): type, storage, display keep their defaults;
// market NY (it fills its field); report code, options flag and status keep
// theirs; and Enter once in the empty date field, which it does not leave.
::testing::AssertionResult type_up_to_the_date(TmuxSession& s, const std::string& symbol,
                                               const std::string& name) {
  struct Step {
    int column;
    std::string text;
    const char* key;
  };
  const Step steps[] = {{1, symbol, "Enter"}, {10, name, "Enter"}, {48, "", "Enter"},
                        {50, "", "Enter"},    {52, "", "Enter"},   {54, "NY", ""},
                        {58, "", "Enter"},    {66, "", "Enter"},   {68, "", "Enter"},
                        {kDateColumn, "", "Enter"}};
  for (const Step& step : steps) {
    if (!s.wait_for_cursor(kEditRow, step.column))
      return ::testing::AssertionFailure() << "cursor not in the field at column " << step.column
                                           << "\n" << s.screen_text();
    if (!step.text.empty()) s.send_text(step.text);
    if (step.key[0] != '\0') s.send_key(step.key);
  }
  if (s.wait_for_cursor(kEditRow, kDateColumn)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cursor not in the date field\n" << s.screen_text();
}

TEST(TickerListEndToEnd, NewTickerIsStoredWithItsDataFileAndDeleted) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("Choose with the arrow keys")) << s.screen_text();
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("Master Ticker List")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();

  // The date fills its field.
  ASSERT_TRUE(type_up_to_the_date(s, "NEWCO", "New Company Inc"));
  s.send_text("060192");
  // Stored: the edit row is blank again and the list shows the ticker.
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    std::vector<std::string> rows(1);
    for (char c : t) {
      if (c == '\n') rows.emplace_back(); else rows.back().push_back(c);
    }
    if (rows.size() < 22) return false;
    bool listed = false;
    for (int r = 3; r <= 17; ++r) listed = listed || rows[r].find("NEWCO") != std::string::npos;
    return listed && rows[21].find("NEWCO") == std::string::npos;
  })) << s.screen_text();
  const std::string file = package.find("NEWCO.DTA");
  ASSERT_FALSE(file.empty());
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(std::string(bytes.data(), 5), "NEWCO");
  EXPECT_EQ(std::string(bytes.data() + 8, 15), "New Company Inc");
  EXPECT_EQ(std::string(bytes.data() + 67, 5), "ZQORZ");

  // Without data the ticker goes without a question.
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 1)) << s.screen_text();
  s.send_text("NEWCO");
  s.send_key("BSpace");  // not the delete key: the symbol is typed again
  s.send_text("O");
  s.send_key("C-h");
  ASSERT_TRUE(s.wait_for_text_gone("NEWCO")) << s.screen_text();
  EXPECT_TRUE(package.find("NEWCO.DTA").empty());
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
}

// The package's ticker list passes the keyed file checker.
::testing::AssertionResult list_is_sound(const Package& package) {
  std::string base = package.find("TICLIST.IDX");
  if (base.empty()) return ::testing::AssertionFailure() << "no TICLIST.IDX";
  base.resize(base.size() - 4);
  const std::string command = program_path("vrn-keyed") + " check " + base + " >/dev/null";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "vrn-keyed check " << base << " found damage";
}

// A ticker whose only days were typed by hand in ticker data maintenance
// has data: its header's last date follows the day typed, and the list
// asks before deleting it.
TEST(TickerListEndToEnd, DaysTypedByHandCountAsData) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  // The package's current date: Tuesday 2026-12-22 (day 17158).
  const std::string parms_path = package.path + "/QORPARMS.IDX";
  std::vector<char> parms;
  {
    std::ifstream in(parms_path, std::ios::binary);
    parms.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GE(parms.size(), 512u);
  parms[0] = static_cast<char>(17158 & 0xFF);
  parms[1] = static_cast<char>(17158 >> 8);
  {
    std::ofstream out(parms_path, std::ios::binary | std::ios::trunc);
    out.write(parms.data(), static_cast<std::streamsize>(parms.size()));
  }
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  const auto menu = [&s] {
    return s.wait_for([&s](const std::string& t) {
      if (t.find("Move the current date forward") != std::string::npos) s.send_text("n");
      return t.find("Choose with the arrow keys") != std::string::npos;
    });
  };
  ASSERT_TRUE(menu()) << s.screen_text();

  // NEW1 with the first data date 12/01/26 (recent: the help page says so).
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  ASSERT_TRUE(type_up_to_the_date(s, "NEW1", "New One"));
  s.send_text("120126");
  ASSERT_TRUE(s.wait_for_text("Press any key to exit help message.")) << s.screen_text();
  s.send_key("Space");
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  const std::string file = package.find("NEW1.DTA");
  ASSERT_FALSE(file.empty());
  std::vector<char> created;
  {
    std::ifstream in(file, std::ios::binary);
    created.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(created.size(), 5 * 512u);
  s.send_key("Escape");
  ASSERT_TRUE(menu()) << s.screen_text();

  // 12/14/26 typed in ticker data maintenance: the open price goes to disk.
  s.send_key("4");
  ASSERT_TRUE(s.wait_for_text("Ticker Data Maintenance")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(1, 9)) << s.screen_text();
  s.send_text("NEW1");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter date of price change")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 2)) << s.screen_text();
  s.send_text("121426");
  ASSERT_TRUE(s.wait_for_text("Enter the day's Opening Price.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 13)) << s.screen_text();
  s.send_text("10");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter the day's High Price.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 27)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter date of price change")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter ticker symbol")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(menu()) << s.screen_text();

  // The file as created, but for the last date (12/14/26, day 17150) and
  // the day's record: open 10.00 at weekday index 9 of block 3.
  std::vector<char> expected = created;
  expected[74] = static_cast<char>(17150 & 0xFF);
  expected[75] = static_cast<char>(17150 >> 8);
  expected[1024 + 9 * 16] = 10;
  {
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), expected);
  }

  // Ctrl-Backspace (sent as Alt-Backspace) on NEW1 now asks; No keeps it.
  s.send_key("1");
  ASSERT_TRUE(s.wait_for_text("INDU")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 1)) << s.screen_text();
  s.send_text("NEW1");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter security or index name.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, 10)) << s.screen_text();
  s.send_key("M-BSpace");
  ASSERT_TRUE(s.wait_for_text("DELETE TICKER DATA FILE")) << s.screen_text();
  s.send_text("n");
  ASSERT_TRUE(s.wait_for_text_gone("DELETE TICKER DATA FILE")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  EXPECT_FALSE(package.find("NEW1.DTA").empty());
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  EXPECT_TRUE(list_is_sound(package));
}

// Every file of the package with its bytes.
std::map<std::string, std::vector<char>> package_files(const Package& package) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(package.path)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] = std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The files whose bytes differ between two pictures of the package.
std::vector<std::string> changed_files(const std::map<std::string, std::vector<char>>& before,
                                       const std::map<std::string, std::vector<char>>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto it = before.find(name);
    if (it == before.end() || it->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : before)
    if (after.count(name) == 0) changed.push_back(name);
  return changed;
}

// Counts the terminal bells of a session through a tmux hook.
struct BellCounter {
  std::string file;
  explicit BellCounter(TmuxSession& s, const Package& package) : file(package.root + "/bells") {
    s.tmux({"set-hook", "-g", "alert-bell", "run-shell 'echo b >> " + file + "'"});
  }
  int count() const {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // Waits (bounded) until at least n bells have rung.
  bool wait_for(int n) const {
    for (int i = 0; i < 100 && count() < n; ++i) usleep(50 * 1000);
    return count() >= n;
  }
};

// Opens the master ticker list from the shell's menu.
bool open_ticker_list(TmuxSession& s) {
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  if (!s.wait_for_text("Choose with the arrow keys")) return false;
  s.send_key("1");
  return s.wait_for_text("Master Ticker List") && s.wait_for_text("INDU");
}

// Types a new ticker up to its first data date field.
bool type_new_ticker_up_to_its_date(TmuxSession& s, const char* symbol) {
  return type_up_to_the_date(s, symbol, "New Company Inc") &&
         s.wait_for_text("Enter first data date.");
}

// Waits until the date field on the edit row shows the cells.
bool wait_for_date_cells(TmuxSession& s, const std::string& cells) {
  return s.wait_for(
      [&](const std::string&) { return s.screen_row(21).find(" A " + cells) != std::string::npos; });
}

TEST(TickerListEndToEnd, FirstDataDateIsTakenOnlyWhole) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(open_ticker_list(s)) << s.screen_text();
  BellCounter bells(s, package);
  ASSERT_TRUE(type_new_ticker_up_to_its_date(s, "NEWCO")) << s.screen_text();
  const auto files_before = package_files(package);

  // February 30, typed with its slashes: the 3 is refused and keeps its
  // place, the full field is not left, and Enter does not leave it either.
  s.send_text("02/30/26");
  ASSERT_TRUE(wait_for_date_cells(s, "02/ 0/26 ")) << s.screen_text();
  EXPECT_TRUE(bells.wait_for(2)) << bells.count();
  s.send_key("Enter");
  EXPECT_TRUE(bells.wait_for(3)) << bells.count();
  EXPECT_TRUE(s.wait_for_text("Enter first data date.")) << s.screen_text();

  // Month and day without a year: refused, never the year 2000.
  s.send_key("C-d");
  s.send_text("1215");
  s.send_key("Enter");
  EXPECT_TRUE(bells.wait_for(4)) << bells.count();
  EXPECT_TRUE(wait_for_date_cells(s, "12/15/YY ")) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text("Enter first data date.")) << s.screen_text();
  EXPECT_EQ(changed_files(files_before, package_files(package)), std::vector<std::string>{})
      << "nothing stored, no data file made or grown";

  // The whole date typed with its slashes is taken: the ticker is stored
  // and its new data file starts on that day.
  s.send_key("C-d");
  s.send_text("12/15/26");
  // A date near the package's current date first brings a page saying so
  // (whether it does depends on the day the package was made); a key goes on.
  ASSERT_TRUE(s.wait_for([](const std::string& t) {
    return t.find("First Data Date Is Recent") != std::string::npos ||
           t.find("Enter security symbol") != std::string::npos;
  })) << s.screen_text();
  if (s.screen_text().find("First Data Date Is Recent") != std::string::npos) s.send_key("Enter");
  std::string file;
  for (int i = 0; i < 100 && (file = package.find("NEWCO.DTA")).empty(); ++i) usleep(50 * 1000);
  ASSERT_FALSE(file.empty()) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text_gone("Enter first data date.")) << s.screen_text();
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 78u);
  // 2026-12-15 is day 17151 (1980-01-01 is day 1).
  EXPECT_EQ(std::string(bytes.data() + 56, 5), "17151");
  EXPECT_EQ(static_cast<uint8_t>(bytes[72]) | static_cast<uint8_t>(bytes[73]) << 8, 17151);
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
}

// A first data date in 1979's last 256 days cannot be held by the data
// file's date word: refused with the earliest date that can be stored.
TEST(TickerListEndToEnd, FirstDataDateTheFileCannotHoldIsRefused) {
  Package package;
  ASSERT_FALSE(package.path.empty());
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(open_ticker_list(s)) << s.screen_text();
  ASSERT_TRUE(type_new_ticker_up_to_its_date(s, "OLDCO")) << s.screen_text();
  const auto files_before = package_files(package);

  s.send_text("05/08/79");
  ASSERT_TRUE(s.wait_for_text("The data files cannot store the date 05/08/79.")) << s.screen_text();
  EXPECT_TRUE(s.wait_for_text("The earliest date after it that they can store is 12/31/79."))
      << s.screen_text();
  s.send_key("Space");
  // The field is edited again; leaving the ticker stores nothing.
  ASSERT_TRUE(s.wait_for_text_gone("cannot store the date")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Enter first data date.")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_cursor(kEditRow, kDateColumn)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Enter security symbol")) << s.screen_text();
  // Checking a 1979 date fills in that year's holidays: holiday.idx is the
  // calendar's cache, not the user's data.
  std::vector<std::string> changed = changed_files(files_before, package_files(package));
  std::erase_if(changed, [](const std::string& name) { return name.ends_with("/holiday.idx"); });
  EXPECT_EQ(changed, std::vector<std::string>{}) << "TICLIST unchanged, no OLDCO.DTA";
  EXPECT_TRUE(package.find("OLDCO.DTA").empty());
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
  EXPECT_TRUE(list_is_sound(package));
}

}  // namespace
}  // namespace e2e
