// The chart indicator screens of VRNMOD9D in a real terminal: the module
// started with a launch line in a fresh package directory, whose VRN.EXE
// is a stand-in that only records the line it is started with; the choice
// files it leaves and the reply it sends; and the real shell's menu
// leading to both screens and their help pages and back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "vrnlib/frame/launch_line.h"

namespace e2e {
namespace {

constexpr char kTickerDailyDefault[] = "1DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
constexpr char kTickerWeeklyDefault[] = "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
constexpr char kMarketDailyDefault[] = "1DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN";
constexpr char kLaunchKey[] = "73125";
constexpr char kReplyFile[] = "REPLY.LINE";

std::string run_command(const std::string& command) {
  std::string output;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) output += buffer;
    ::pclose(p);
  }
  return output;
}

// A package directory made by `vrn init`; VRN.EXE replaced by a script
// that writes its first argument to REPLY.LINE (or, for the shell tests,
// left as the real shell).
struct Package {
  std::string path;
  explicit Package(bool stand_in_shell) {
    char name[] = "/tmp/vrn_chart_e2e_XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    path = name;
    std::string out = run_command("'" + program_path("vrn") + "' init '" + path + "' --force");
    // The message files come from the build's msg folder when init did not
    // bring them.
    for (const char* msg : {"VRNMOD9D.MSG", "VRNLIB.MSG"}) {
      if (access((path + "/" + msg).c_str(), F_OK) != 0) {
        run_command("cp '" + bin_dir() + "/../msg/" + msg + "' '" + path + "/'");
      }
    }
    if (stand_in_shell) {
      std::remove((path + "/VRN.EXE").c_str());
      std::ofstream script(path + "/VRN.EXE");
      script << "#!/bin/sh\nprintf '%s' \"$1\" > " << kReplyFile << "\n";
      script.close();
      chmod((path + "/VRN.EXE").c_str(), 0755);
    }
  }
  ~Package() {
    if (!path.empty()) std::system(("chmod -R u+w '" + path + "'; rm -rf '" + path + "'").c_str());
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::optional<std::string> bytes(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

std::string with_nul(const std::string& record) { return record + std::string(1, '\0'); }

// The command that starts VRNMOD9D with the function code, as the shell
// would: "T ", the scrambled code and a time stamp, a space and the key.
std::string module_command(const Package& package, int code) {
  char line[128];
  const std::string text = std::to_string(code) + " 101500";
  vrn::encode_launch_line("T ", text.c_str(), kLaunchKey, line, sizeof line);
  return "cd '" + package.path + "' && ./VRNMOD9D " + line;
}

SessionOptions in_package(const Package& package) {
  SessionOptions options;
  options.directory = package.path;
  return options;
}

// Waits (bounded) until the terminal's cursor stands at (row, column).  The
// field editor discards keys typed ahead when it enters a field, so every
// key goes only once the cursor stands in the field it is meant for.
bool wait_for_cursor(TmuxSession& s, int row, int column) {
  const std::string want = std::to_string(row) + "," + std::to_string(column);
  for (int i = 0; i < 250; ++i) {
    std::string at = s.tmux({"display-message", "-p", "-t", "vrn", "#{cursor_y},#{cursor_x}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    if (at == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The text of a run of cells (rows are UTF-8, so cells are taken one by one).
std::string cells(const std::vector<std::vector<CellStyle>>& screen, int row, int column,
                  int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const bool inside = row < static_cast<int>(screen.size()) &&
                        c < static_cast<int>(screen[row].size());
    text += inside ? screen[row][c].text : "?";
  }
  return text;
}
std::string cells(TmuxSession& s, int row, int column, int count) {
  return cells(s.screen_cells(), row, column, count);
}

// One cell of each row from first_row to last_row.
std::string column_cells(TmuxSession& s, int column, int first_row, int last_row) {
  const std::vector<std::vector<CellStyle>> screen = s.screen_cells();
  std::string text;
  for (int r = first_row; r <= last_row; ++r) text += cells(screen, r, column, 1);
  return text;
}

// Waits for the module to end and the stand-in shell to have written its line.
std::optional<std::string> wait_for_reply(TmuxSession& s, const Package& package) {
  if (!s.wait_for_exit()) return std::nullopt;
  for (int i = 0; i < 100; ++i) {
    if (std::optional<std::string> line = package.bytes(kReplyFile)) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// The reply: "T ", the function code and a six-digit time stamp, no "0"
// word, and a key that keeps the first three characters of the key sent.
void expect_reply(const std::optional<std::string>& line, const std::string& code) {
  ASSERT_TRUE(line.has_value()) << "the stand-in shell was not started";
  const vrn::DecodedLaunchLine decoded = vrn::decode_launch_tail(*line);
  ASSERT_TRUE(decoded.valid) << *line;
  std::istringstream words(decoded.line);
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  ASSERT_EQ(w.size(), 3u) << decoded.line;
  EXPECT_EQ(w[0], "T");
  EXPECT_EQ(w[1], code);
  EXPECT_EQ(w[2].size(), 6u);
  EXPECT_EQ(w[2].find_first_not_of("0123456789"), std::string::npos) << w[2];
  EXPECT_EQ(std::string(decoded.key).substr(0, 3), "731");
  EXPECT_EQ(std::string(decoded.key).size(), 5u);
}

TEST(ChartEndToEnd, TickerDefaultsAreShownAndSavedOnEsc) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  TmuxSession s(module_command(package, 384), in_package(package));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_text("Choose Ticker Chart Indicators")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
  EXPECT_EQ(column_cells(s, 38, 4, 18), "DYYYYYYNNNNNNNN");
  EXPECT_EQ(column_cells(s, 77, 4, 18), "NNNNNNNNNNNNNNN");
  EXPECT_EQ(cells(s, 5, 4, 33), "Mov. Avg. Con. Div. Indx. [MACDI]");
  EXPECT_TRUE(s.wait_for_text("Enter (D)aily or (W)eekly time period for Ticker Chart"));
  s.send_key("Escape");
  std::optional<std::string> reply = wait_for_reply(s, package);
  EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR"), with_nul(kTickerDailyDefault));
  EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR")->size(), 33u);
  expect_reply(reply, "384");
}

TEST(ChartEndToEnd, ChangingToWeeklyKeepsBothPeriodsAndShowsWeeklyNextTime) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  {
    TmuxSession s(module_command(package, 384), in_package(package));
    ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
    s.send_text("w");
    ASSERT_TRUE(wait_for_cursor(s, 5, 38)) << s.screen_text();
    EXPECT_EQ(column_cells(s, 38, 4, 5), "WY");
    EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR"),
              with_nul("0DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"));
    s.send_text("n");
    ASSERT_TRUE(wait_for_cursor(s, 6, 38)) << s.screen_text();
    s.send_key("Escape");
    ASSERT_TRUE(wait_for_reply(s, package).has_value());
    EXPECT_EQ(package.bytes("TICKERS/WTICKER.CTR"),
              with_nul("1WNYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"));
  }
  std::remove(package.file(kReplyFile).c_str());
  TmuxSession s(module_command(package, 384), in_package(package));
  ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
  EXPECT_EQ(column_cells(s, 38, 4, 10), "WNYYYYY");
  s.send_key("Escape");
  ASSERT_TRUE(wait_for_reply(s, package).has_value());
}

TEST(ChartEndToEnd, ADailyFileMarkedNotCurrentAloneGivesTheWeeklyDefault) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  package.put("TICKERS/DTICKER.CTR", with_nul("0DNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"));
  TmuxSession s(module_command(package, 384), in_package(package));
  ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
  EXPECT_EQ(column_cells(s, 38, 4, 11), "WYYYYYYN");
  s.send_key("Escape");
  ASSERT_TRUE(wait_for_reply(s, package).has_value());
  EXPECT_EQ(package.bytes("TICKERS/WTICKER.CTR"), with_nul(kTickerWeeklyDefault));
}

TEST(ChartEndToEnd, MarketIndexCyclesOnBlanksAndTheLastFieldEnds) {
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  TmuxSession s(module_command(package, 400), in_package(package));
  ASSERT_TRUE(s.wait_for_text("Choose Market Chart Indicators")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 4, 30)) << s.screen_text();
  EXPECT_EQ(cells(s, 4, 30, 9), "Dow Jones");
  struct Step {
    const char* name;
    int column;
  };
  for (const Step& step : {Step{"  S&P 500", 32}, Step{"     NYSE", 35}, Step{"Dow Jones", 30}}) {
    s.send_text(" ");
    ASSERT_TRUE(wait_for_cursor(s, 4, step.column)) << s.screen_text();
    EXPECT_TRUE(s.wait_for([&](const std::string&) { return cells(s, 4, 30, 9) == step.name; }))
        << s.screen_row(4);
  }
  s.send_text("s");
  ASSERT_TRUE(wait_for_cursor(s, 5, 38)) << s.screen_text();
  EXPECT_EQ(cells(s, 4, 30, 9), "  S&P 500");
  s.send_key("NPage");
  ASSERT_TRUE(wait_for_cursor(s, 19, 77)) << s.screen_text();
  s.send_key("Down");
  std::optional<std::string> reply = wait_for_reply(s, package);
  EXPECT_EQ(package.bytes("MARKET/DMARKET.CTR"), with_nul("1SYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN"));
  expect_reply(reply, "400");
}

TEST(ChartEndToEnd, DamagedAndUnwritableChoiceFilesAreReadWithoutACrash) {
  struct Damaged {
    std::string bytes;
    const char* shown;  // column 38, rows 4 to 11
    const char* saved;
  };
  const Damaged cases[] = {
      {"1DN", "DNYYYYYN", "1DNYYYYYNNNNNNNNNNNNNNNNNNNNNNNN"},
      {std::string(70, 'Y'), "DYYYYYYY", "1DYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY"},  // flag Y: current
      {"1Dqz#YYYYY", "Dqz#YYYY", "1Dqz#YYYYYNNNNNNNNNNNNNNNNNNNNNN"},
  };
  for (const Damaged& c : cases) {
    Package package(true);
    ASSERT_FALSE(package.path.empty());
    package.put("TICKERS/DTICKER.CTR", c.bytes);
    TmuxSession s(module_command(package, 384), in_package(package));
    ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
    EXPECT_EQ(column_cells(s, 38, 4, 11), c.shown);
    s.send_key("Escape");
    ASSERT_TRUE(wait_for_reply(s, package).has_value()) << s.screen_text();
    std::string saved = with_nul(c.saved);
    if (c.bytes.size() > saved.size()) saved += c.bytes.substr(saved.size());
    EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR"), saved);
  }

  // A file that cannot be written keeps the last run's choices; the module
  // still goes back to the shell.
  Package package(true);
  ASSERT_FALSE(package.path.empty());
  const std::string kept = with_nul("1DNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN");
  package.put("TICKERS/DTICKER.CTR", kept);
  chmod(package.file("TICKERS/DTICKER.CTR").c_str(), 0444);
  TmuxSession s(module_command(package, 384), in_package(package));
  ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
  s.send_key("Down");
  ASSERT_TRUE(wait_for_cursor(s, 5, 38)) << s.screen_text();
  s.send_text("y");
  ASSERT_TRUE(wait_for_cursor(s, 6, 38)) << s.screen_text();
  s.send_key("Escape");
  expect_reply(wait_for_reply(s, package), "384");
  EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR"), kept);
}

// The shell's menu up front; a fresh start may first offer to move the
// current date forward, which is declined.
bool wait_for_menu(TmuxSession& s) {
  if (!s.wait_for([](const std::string& t) {
        return t.find("Data Maintenance") != std::string::npos ||
               t.find("Move the current date forward") != std::string::npos;
      })) {
    return false;
  }
  if (s.screen_text().find("Move the current date forward") != std::string::npos) {
    s.send_text("n");
    if (!s.wait_for_text_gone("Move the current date forward")) return false;
  }
  return s.wait_for_text("Data Maintenance");
}

// F1 on the current field shows the help page with the text; a key
// closes it and the field waits again at (row, column).
void expect_help(TmuxSession& s, const char* text, int row, int column) {
  s.send_key("F1");
  ASSERT_TRUE(s.wait_for_text(text)) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text_gone(text)) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, row, column)) << s.screen_text();
}

TEST(ChartEndToEnd, BothScreensFromTheShellMenuWithTheirHelpPages) {
  Package package(false);
  ASSERT_FALSE(package.path.empty());
  TmuxSession s("cd '" + package.path + "' && ./VRN.EXE", in_package(package));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(wait_for_menu(s)) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Ticker Chart Indicators")) << s.screen_text();

  s.send_text("6");
  ASSERT_TRUE(s.wait_for_text("Choose Ticker Chart Indicators")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 4, 38)) << s.screen_text();
  expect_help(s, "Whether these choices are for the daily", 4, 38);
  s.send_key("Down");
  ASSERT_TRUE(wait_for_cursor(s, 5, 38)) << s.screen_text();
  expect_help(s, "ticker charts, N leaves it off.", 5, 38);
  s.send_key("Escape");
  ASSERT_TRUE(wait_for_menu(s)) << s.screen_text();

  s.send_text("7");
  ASSERT_TRUE(s.wait_for_text("Choose Market Chart Indicators")) << s.screen_text();
  ASSERT_TRUE(wait_for_cursor(s, 4, 30)) << s.screen_text();
  expect_help(s, "The market index drawn on the market chart", 4, 30);
  s.send_key("Right");
  ASSERT_TRUE(wait_for_cursor(s, 4, 77)) << s.screen_text();
  expect_help(s, "Whether these choices are for the daily", 4, 77);
  s.send_key("Down");
  ASSERT_TRUE(wait_for_cursor(s, 5, 77)) << s.screen_text();
  expect_help(s, "market charts, N leaves it off.", 5, 77);
  s.send_key("Escape");
  ASSERT_TRUE(wait_for_menu(s)) << s.screen_text();

  EXPECT_EQ(package.bytes("TICKERS/DTICKER.CTR"), with_nul(kTickerDailyDefault));
  EXPECT_EQ(package.bytes("MARKET/DMARKET.CTR"), with_nul(kMarketDailyDefault));
  s.send_text("q");
  EXPECT_TRUE(s.wait_for_exit()) << s.screen_text();
}

}  // namespace
}  // namespace e2e
