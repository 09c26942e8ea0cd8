// Programs killed in the middle of their work.  A package made by `vrn init`
// is driven from its shell on a pseudo-terminal: in the master ticker list
// (VRNMOD1) new tickers are stored and deleted again, in ticker data
// maintenance (VRNMOD2) whole days are typed into one ticker's data file.
// At random moments, a random 0-20 ms after the key that starts a store, a
// delete or a day's last field, the program's process group gets SIGKILL.
// After each kill: the package lock must be free; the shell and the module
// are started again, which puts back any change the kill cut off; then the
// package is checked:
//
//   - TICLIST passes `vrn-keyed check`;
//   - every ticker whose store came back on the screen is in the list with
//     its data file, every one whose delete came back is gone with it, and
//     a ticker whose store or delete was cut off is either wholly there or
//     wholly gone;
//   - every day whose save came back is in the data file as typed;
//   - no journal (*.JNL) or temporary file (QORTEMP.*, ~REPAIR*,
//     XXQORXX.*) is left in the package.
//
// The moments come from a seeded generator; the seed is printed, and
// VRN_KILLS_SEED=N runs the same moments again.  VRN_KILLS_SCALE=N runs N
// times the work and the kills (a soak); VRN_KILLS_DURABILITY=power or
// process writes that level into the package's VRN.CFG first.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_package.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr auto kWait = 10s;
constexpr const char* kEnter = "\r";
constexpr const char* kEscape = "\x1b";
constexpr const char* kDeleteKey = "\x08";  // Ctrl-H: the list's delete-record key

// The package's current date, Wednesday 1993-07-07 (day 1 is 1980-01-01),
// and the ticker whose days are typed: from Monday 1992-06-01, with data on
// its first week.
constexpr int kCurrent = 4937;
constexpr int kDaysFirst = 4536;
constexpr const char* kDaysSymbol = "DAYS";

// --- files ---

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
unsigned get16(const Bytes& b, size_t at) {
  return at + 1 < b.size() ? b[at] | (b[at + 1] << 8) : 0;
}

// Runs a command line; its exit status (-1 when it did not end normally).
int run(const std::string& command, std::string* output = nullptr) {
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    if (output != nullptr) output->append(buffer, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- dates and the day records of the ticker data file ---

bool is_weekday(int d) { return ((d % 7) + 7) % 7 < 5; }

std::string mmddyy(int day) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::year{1980} /
                                                               std::chrono::January / 1} +
                                        std::chrono::days{day - 1}};
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%02d", static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()) % 100);
  return text;
}

// "MM/DD/YY" (19YY) as a day number; 0 when it is not a date.
int day_of(const std::string& text) {
  unsigned m = 0, d = 0, y = 0;
  if (std::sscanf(text.c_str(), "%2u/%2u/%2u", &m, &d, &y) != 3) return 0;
  const std::chrono::year_month_day ymd{std::chrono::year{1900 + static_cast<int>(y)},
                                        std::chrono::month{m}, std::chrono::day{d}};
  if (!ymd.ok()) return 0;
  return static_cast<int>((std::chrono::sys_days{ymd} -
                           std::chrono::sys_days{std::chrono::year{1980} / std::chrono::January / 1})
                              .count()) +
         1;
}

// A day as typed: prices in hundredths (so they pack exactly) and the volume.
struct Day {
  int open, high, low, close;
  uint32_t volume;
  bool operator==(const Day&) const = default;
};

std::string price_text(int hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

// Storage type 'D', security type 'S': 16-byte records, 32 a block from
// block 3; each price a 16-bit whole part and a byte of hundredths, then
// the volume in 32 bits.  Every weekday has a slot.
size_t record_offset(int day) {
  int k = 0;
  for (int x = kDaysFirst; x < day; ++x) k += is_weekday(x) ? 1 : 0;
  return static_cast<size_t>((k / 32 + 2) * 512 + (k % 32) * 16);
}

void put_day(Bytes& file, int day, const Day& d) {
  const size_t at = record_offset(day);
  if (file.size() < at + 16) file.resize((at + 16 + 511) / 512 * 512, 0);
  const int prices[4] = {d.open, d.high, d.low, d.close};
  for (int i = 0; i < 4; ++i) {
    put16(file, at + 3 * i, static_cast<unsigned>(prices[i] / 100));
    file[at + 3 * i + 2] = static_cast<uint8_t>(prices[i] % 100);
  }
  for (int i = 0; i < 4; ++i) file[at + 12 + i] = static_cast<uint8_t>(d.volume >> (8 * i));
}

Day get_day(const Bytes& file, int day) {
  const size_t at = record_offset(day);
  Day d{};
  if (file.size() < at + 16) return d;
  int* prices[4] = {&d.open, &d.high, &d.low, &d.close};
  for (int i = 0; i < 4; ++i)
    *prices[i] = static_cast<int>(get16(file, at + 3 * i)) * 100 + file[at + 3 * i + 2];
  for (int i = 0; i < 4; ++i) d.volume |= static_cast<uint32_t>(file[at + 12 + i]) << (8 * i);
  return d;
}

Bytes days_file() {
  Bytes b(5 * 512, 0);
  const std::string fields[] = {kDaysSymbol, "Days Typed Under Fire"};
  for (size_t i = 0; i < fields[0].size(); ++i) b[i] = static_cast<uint8_t>(fields[0][i]);
  for (size_t i = 0; i < fields[1].size(); ++i) b[8 + i] = static_cast<uint8_t>(fields[1][i]);
  b[43] = 'S';
  b[44] = 'D';
  b[45] = 'D';
  const std::string digits = std::to_string(kDaysFirst);
  for (size_t i = 0; i < digits.size(); ++i) b[56 + i] = static_cast<uint8_t>(digits[i]);
  for (size_t i = 0; i < 5; ++i) b[67 + i] = static_cast<uint8_t>("ZQORZ"[i]);
  put16(b, 72, kDaysFirst);
  put16(b, 74, kDaysFirst + 4);
  put16(b, 76, kDaysFirst + 4);
  for (int d = kDaysFirst; d < kDaysFirst + 5; ++d) put_day(b, d, {1000, 1100, 900, 1050, 100});
  return b;
}

// --- the run ---

struct Figures {
  int kills = 0, restarts = 0;
  int stores = 0, deletes = 0, saves = 0;  // completed: their screen came back
  int cut_stores = 0, cut_deletes = 0, cut_saves = 0;
  int damaged = 0;    // checks at which TICLIST failed vrn-keyed check
  int lost = 0;       // completed changes missing, deleted tickers back, days wrong
  int torn = 0;       // a cut-off ticker left half there (list without file or file without list)
  int leftovers = 0;  // journal or temporary files seen after a start
  int lock_held = 0;  // kills after which the package lock was still taken
};

enum class Known { absent, present, unknown };

class KillRun {
 public:
  KillRun(uint64_t seed, int scale) : package_("vrn_kills_e2e"), rng_(seed), scale_(scale) {}

  ScratchPackage package_;
  std::mt19937_64 rng_;
  int scale_;
  Figures f;
  std::string tickers_;  // the ticker data directory, with its separator
  std::unique_ptr<PtySession> s_;
  std::map<std::string, Known> symbols_;
  std::map<int, Day> days_;        // days whose save came back
  std::map<int, Day> cut_days_;    // the day whose save was cut off, with its earlier values
  std::vector<std::string> notes_;  // what went wrong, for the failure message

  void note(const std::string& what) {
    if (notes_.size() < 40) notes_.push_back(what);
  }

  ::testing::AssertionResult fail(const std::string& what) {
    return ::testing::AssertionFailure() << what << "\n" << (s_ ? s_->screen().text() : "");
  }

  bool prepare() {
    if (package_.path.empty()) return false;
    const std::string parms_path = package_.path + "/QORPARMS.IDX";
    Bytes parms = read_bytes(parms_path);
    if (parms.size() < 512) return false;
    put16(parms, 0, kCurrent);
    write_bytes(parms_path, parms);
    std::string dir;
    for (int i = 35; i < 65 && parms[i] != 0; ++i)
      dir.push_back(parms[i] == '\\' ? '/' : static_cast<char>(parms[i]));
    tickers_ = dir.empty() || dir[0] != '/' ? package_.path + "/" + dir : dir;
    if (!tickers_.empty() && tickers_.back() != '/') tickers_ += "/";
    write_bytes(tickers_ + kDaysSymbol + ".DTA", days_file());
    const char* durability = std::getenv("VRN_KILLS_DURABILITY");
    if (durability != nullptr && *durability != '\0') {
      // The setting file keeps its other lines.
      std::string kept, line;
      {
        std::ifstream in(package_.path + "/VRN.CFG");
        while (std::getline(in, line))
          if (line.rfind("durability=", 0) != 0) kept += line + "\n";
      }
      std::ofstream cfg(package_.path + "/VRN.CFG", std::ios::trunc);
      cfg << kept << "durability=" << durability << "\n";
    }
    for (int i = 0; i < 200; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "K%03d", i);
      symbols_[name] = Known::absent;
    }
    return true;
  }

  // --- programs ---

  ::testing::AssertionResult start_shell() {
    s_ = std::make_unique<PtySession>(std::vector<std::string>{package_.path + "/VRN.EXE"},
                                      package_.path);
    if (!s_->started()) return fail("the shell did not start");
    const bool menu = s_->wait_for(
        [this](const TextTerminal& t) {
          const std::string text = t.text();
          if (text.find("Move the current date forward") != std::string::npos) {
            s_->send("n");
            return false;
          }
          return text.find("Choose with the arrow keys") != std::string::npos;
        },
        kWait);
    return menu ? ::testing::AssertionSuccess() : fail("no menu");
  }

  ::testing::AssertionResult open_list() {
    s_->send("1");
    if (!s_->wait_for(
            [](const TextTerminal& t) {
              return t.text().find("Master Ticker List") != std::string::npos &&
                     t.cursor_row() == 21 && t.cursor_column() == 1;
            },
            kWait))
      return fail("no ticker list");
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult open_days() {
    s_->send("4");
    if (!s_->wait_for(
            [](const TextTerminal& t) {
              return t.text().find("Ticker Data Maintenance") != std::string::npos &&
                     t.cursor_row() == 1 && t.cursor_column() == 9;
            },
            kWait))
      return fail("no ticker data maintenance");
    s_->send(kDaysSymbol);
    s_->send(kEnter);
    if (!s_->wait_for_cursor(21, 2, kWait)) return fail("no date field");
    return ::testing::AssertionSuccess();
  }

  // The moment of a kill is drawn uniformly over the time an operation of
  // its kind takes: from the key that starts it to its screen coming back,
  // as the operations of that kind that ran whole took (the median of the
  // latest 32); 20 ms before any ran.  Most take a millisecond or two, but
  // one whose files are synced (durability power) can take longer than
  // 20 ms, and its last moments, the commit's, matter most.
  enum Operation { kStore, kDelete, kSave };
  std::vector<double> durations_[3];  // milliseconds, the latest ones
  std::chrono::steady_clock::time_point started_at_;
  int kills_inside_[3] = {};  // kills before the program wrote anything after the key

  double window(Operation op) const {
    std::vector<double> d = durations_[op];
    if (d.empty()) return 20.0;
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return std::clamp(d[d.size() / 2], 0.2, 500.0);
  }

  // Sends the key that starts an operation; then either lets it run, or
  // (when this one is drawn) kills the program a random moment later.
  // True when it was killed.
  bool start_operation(Operation op, const std::string& key, double chance,
                       const std::function<bool(const TextTerminal&)>& done) {
    s_->pump(std::chrono::milliseconds(0));
    const bool kill = std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < chance;
    const double delay = std::uniform_real_distribution<double>(0.0, window(op))(rng_);
    started_at_ = std::chrono::steady_clock::now();
    s_->send(key);
    if (!kill) return false;
    std::this_thread::sleep_until(started_at_ +
                                  std::chrono::microseconds(static_cast<int64_t>(delay * 1000)));
    s_->pump(std::chrono::milliseconds(0));
    if (!done(s_->screen())) ++kills_inside_[op];
    s_->kill_group();
    ++f.kills;
    if (!lock_is_free()) {
      ++f.lock_held;
      note("package lock still held after kill " + std::to_string(f.kills));
    }
    return true;
  }

  // An operation that was let run has come back: its time counts.
  void operation_done(Operation op) {
    std::vector<double>& d = durations_[op];
    d.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                          started_at_)
                    .count());
    if (d.size() > 32) d.erase(d.begin());
  }

  bool lock_is_free() {
    const std::string path = package_.path + "/VRN.LCK";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return true;  // no lock file: nobody holds it
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) ::flock(fd, LOCK_UN);
    ::close(fd);
    return free;
  }

  // --- the master ticker list ---

  // Types a new ticker field by field (each once the cursor stands in it),
  // up to the last digit of its first data date, whose key stores it.
  ::testing::AssertionResult store(const std::string& symbol, double kill_chance, bool* killed) {
    struct Step {
      int column;
      std::string text;
    };
    const Step steps[] = {{1, symbol + kEnter},
                          {10, "Kill test ticker " + symbol.substr(1) + kEnter},
                          {48, kEnter},  {50, kEnter}, {52, kEnter}, {54, "NY"},
                          {58, kEnter},  {66, kEnter}, {68, kEnter}, {70, "06019"}};
    for (const Step& step : steps) {
      if (!s_->wait_for_cursor(21, step.column, kWait))
        return fail("store " + symbol + ": cursor not at column " + std::to_string(step.column));
      s_->send(step.text);
    }
    if (!s_->wait_for([](const TextTerminal& t) { return t.cells(21, 70, 7) == "06/01/9"; }, kWait))
      return fail("store " + symbol + ": date not typed");
    symbols_[symbol] = Known::unknown;
    const auto done = [](const TextTerminal& t) {
      return t.cursor_row() == 21 && t.cursor_column() == 1 &&
             t.cells(21, 1, 8) == std::string(8, ' ');
    };
    *killed = start_operation(kStore, "2", kill_chance, done);
    if (*killed) {
      ++f.cut_stores;
      return ::testing::AssertionSuccess();
    }
    if (!s_->wait_for(done, kWait))
      return fail("store " + symbol + " did not come back");
    operation_done(kStore);
    symbols_[symbol] = Known::present;
    ++f.stores;
    if (!std::filesystem::exists(tickers_ + symbol + ".DTA")) {
      ++f.lost;
      note("stored " + symbol + " has no data file");
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult remove(const std::string& symbol, double kill_chance, bool* killed) {
    if (!s_->wait_for_cursor(21, 1, kWait)) return fail("delete " + symbol + ": no symbol field");
    s_->send(symbol);
    if (!s_->wait_for_cursor(21, 1 + static_cast<int>(symbol.size()), kWait))
      return fail("delete " + symbol + ": symbol not typed");
    symbols_[symbol] = Known::unknown;
    const auto done = [&symbol](const TextTerminal& t) {
      return t.cursor_row() == 21 && t.cursor_column() == 1 &&
             t.text().find(symbol) == std::string::npos;
    };
    *killed = start_operation(kDelete, kDeleteKey, kill_chance, done);
    if (*killed) {
      ++f.cut_deletes;
      return ::testing::AssertionSuccess();
    }
    if (!s_->wait_for(done, kWait))
      return fail("delete " + symbol + " did not come back");
    operation_done(kDelete);
    symbols_[symbol] = Known::absent;
    ++f.deletes;
    if (std::filesystem::exists(tickers_ + symbol + ".DTA")) {
      ++f.lost;
      note("deleted " + symbol + " kept its data file");
    }
    return ::testing::AssertionSuccess();
  }

  // --- ticker data maintenance ---

  // Types the day's date and its five fields; the volume's Enter saves the
  // whole day and moves on to the next trading day.
  ::testing::AssertionResult save(int day, int serial, double kill_chance, bool* killed,
                                  int* saved_day) {
    if (!s_->wait_for_cursor(21, 2, kWait)) return fail("no date field");
    s_->send(mmddyy(day));
    if (!s_->wait_for_cursor(21, 13, kWait)) return fail("date " + mmddyy(day) + " not taken");
    *saved_day = day_of(s_->screen().cells(21, 2, 8));
    if (*saved_day == 0) return fail("no date on the entry row");
    const int open = 1000 + (serial % 400) * 25;
    const Day d{open, open + 100, open - 100, open + 50, 1000u + static_cast<uint32_t>(serial)};
    const std::pair<int, int> fields[] = {{d.open, 27}, {d.high, 41}, {d.low, 55}, {d.close, 69}};
    for (const auto& [value, next] : fields) {
      s_->send(price_text(value) + kEnter);
      if (!s_->wait_for_cursor(21, next, kWait))
        return fail("day " + mmddyy(day) + ": cursor not at column " + std::to_string(next));
    }
    s_->send(std::to_string(d.volume));
    if (!s_->wait_for_cursor(21, 69 + static_cast<int>(std::to_string(d.volume).size()), kWait))
      return fail("day " + mmddyy(day) + ": volume not typed");
    // The prices are written as each field is left; the volume may or may
    // not be when the save is cut off.
    const auto before = days_.find(*saved_day);
    Day earlier = before == days_.end() ? Day{} : before->second;
    days_.erase(*saved_day);
    earlier.open = d.open;
    earlier.high = d.high;
    earlier.low = d.low;
    earlier.close = d.close;
    cut_days_[*saved_day] = earlier;
    const auto done = [](const TextTerminal& t) {
      return t.cursor_row() == 21 && t.cursor_column() == 2;
    };
    *killed = start_operation(kSave, kEnter, kill_chance, done);
    if (*killed) {
      ++f.cut_saves;
      return ::testing::AssertionSuccess();
    }
    if (!s_->wait_for(done, kWait)) return fail("day " + mmddyy(day) + " did not come back");
    operation_done(kSave);
    cut_days_.erase(*saved_day);
    days_[*saved_day] = d;
    ++f.saves;
    return ::testing::AssertionSuccess();
  }

  // --- checks after a start ---

  // The files the running program has open (its live journal among them),
  // by their paths.
  std::set<std::string> open_files() const {
    std::set<std::string> paths;
    if (!s_ || s_->exited()) return paths;
    std::error_code error;
    const std::string fds = "/proc/" + std::to_string(s_->pid()) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(fds, error)) {
      const auto target = std::filesystem::read_symlink(e.path(), error);
      if (!error) paths.insert(target.string());
    }
    return paths;
  }

  // Journals and temporary files that no running program has open: what a
  // killed program left and the start did not take back.
  void check_leftovers(const char* when) {
    const std::set<std::string> in_use = open_files();
    for (const auto& e : std::filesystem::recursive_directory_iterator(package_.root)) {
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const bool left = (name.size() > 4 && name.compare(name.size() - 4, 4, ".JNL") == 0) ||
                        name.rfind("QORTEMP.", 0) == 0 || name.rfind("~REPAIR", 0) == 0 ||
                        name.rfind("XXQORXX.", 0) == 0;
      std::error_code error;
      const std::string path = std::filesystem::weakly_canonical(e.path(), error).string();
      if (left && in_use.count(path) == 0) {
        ++f.leftovers;
        note(std::string("left over ") + when + ": " + e.path().string());
      }
    }
  }

  void check_list() {
    const std::string base = tickers_ + "TICLIST";
    std::string listing;
    if (run(program_path("vrn-keyed") + " check " + base + " >/dev/null 2>&1") != 0) {
      ++f.damaged;
      note("TICLIST failed vrn-keyed check after kill " + std::to_string(f.kills));
    }
    std::set<std::string> keys;
    if (run(program_path("vrn-keyed") + " list " + base + " 2>/dev/null", &listing) != 0) {
      note("TICLIST could not be listed");
      return;
    }
    size_t at = 0;
    while (at < listing.size()) {
      const size_t end = listing.find('\n', at);
      const std::string line = listing.substr(at, end == std::string::npos ? end : end - at);
      keys.insert(line.substr(0, line.find('\t')));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    std::vector<std::string> torn;
    for (auto& [symbol, known] : symbols_) {
      const bool listed = keys.count(symbol) != 0;
      const bool file = std::filesystem::exists(tickers_ + symbol + ".DTA");
      if (known == Known::present && !(listed && file)) {
        ++f.lost;
        note("stored " + symbol + (listed ? " lost its data file" : " is gone from the list"));
      } else if (known == Known::absent && (listed || file)) {
        ++f.lost;
        note("deleted " + symbol + (listed ? " is back in the list" : " has its data file back"));
      } else if (known == Known::unknown && listed != file) {
        ++f.torn;
        note("cut-off " + symbol + (listed ? " is listed without its data file"
                                           : " has a data file but is not listed"));
        torn.push_back(symbol);
      }
      known = listed && file ? Known::present : Known::absent;
    }
    // A torn ticker is out of the script: the list would take it for
    // another case (a ticker to edit, a file to include).
    for (const std::string& symbol : torn) symbols_.erase(symbol);
  }

  void check_days() {
    const Bytes file = read_bytes(tickers_ + kDaysSymbol + ".DTA");
    int latest = 0;
    for (const auto& [day, want] : days_) {
      latest = std::max(latest, day);
      if (get_day(file, day) != want) {
        ++f.lost;
        note("saved day " + mmddyy(day) + " is not in the file as typed");
      }
    }
    for (const auto& [day, earlier] : cut_days_) {
      const Day got = get_day(file, day);
      Day prices = got;
      prices.volume = earlier.volume;
      if (prices != earlier) {
        ++f.lost;
        note("cut-off day " + mmddyy(day) + " lost the prices typed before it");
      }
    }
    if (latest != 0 && static_cast<int>(get16(file, 74)) < latest) {
      ++f.lost;
      note("the data file's last date is before the last saved day");
    }
    // What the file now holds is the truth for the cut-off day.
    for (const auto& [day, earlier] : cut_days_) days_[day] = get_day(file, day);
    cut_days_.clear();
  }

  void check_after_start() {
    check_leftovers("after a start");
    check_list();
    check_days();
  }

  // --- the two phases ---

  std::string pick_symbol() {
    std::vector<std::string> names;
    for (const auto& [symbol, known] : symbols_) names.push_back(symbol);
    return names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(rng_)];
  }

  ::testing::AssertionResult list_phase(int operations, int kills) {
    if (auto r = start_shell(); !r) return r;
    if (auto r = open_list(); !r) return r;
    int done = 0, killed_here = 0;
    while (done < operations || killed_here < kills) {
      // Kills spread evenly over the operations still to come.
      const int kills_left = std::max(kills - killed_here, 0);
      const int ops_left = std::max(operations - done, 0);
      const double chance =
          kills_left == 0 ? 0.0 : static_cast<double>(kills_left) / (kills_left + ops_left);
      if (symbols_.empty()) return fail("every ticker of the script was torn");
      const std::string symbol = pick_symbol();
      bool killed = false;
      auto r = symbols_[symbol] == Known::present ? remove(symbol, chance, &killed)
                                                   : store(symbol, chance, &killed);
      if (!r) return r;
      if (!killed) {
        ++done;
        continue;
      }
      ++killed_here;
      ++f.restarts;
      if (auto r2 = start_shell(); !r2) return r2;
      if (auto r2 = open_list(); !r2) return r2;
      check_after_start();
    }
    s_->send(kEscape);
    if (!s_->wait_for_text("Choose with the arrow keys", kWait)) return fail("list did not end");
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult days_phase(int saves, int kills) {
    if (auto r = open_days(); !r) return r;
    int done = 0, killed_here = 0, serial = 0;
    int day = kDaysFirst + 7;
    while (done < saves || killed_here < kills) {
      const int kills_left = std::max(kills - killed_here, 0);
      const int saves_left = std::max(saves - done, 0);
      const double chance =
          kills_left == 0 ? 0.0 : static_cast<double>(kills_left) / (kills_left + saves_left);
      if (day > kCurrent) day = kDaysFirst + 7;  // a soak types the same days again
      bool killed = false;
      int saved_day = 0;
      if (auto r = save(day, serial++, chance, &killed, &saved_day); !r) return r;
      day = saved_day + 1;
      while (!is_weekday(day)) ++day;
      if (!killed) {
        ++done;
        continue;
      }
      ++killed_here;
      ++f.restarts;
      if (auto r = start_shell(); !r) return r;
      if (auto r = open_days(); !r) return r;
      check_after_start();
    }
    return ::testing::AssertionSuccess();
  }
};

uint64_t seed_from_environment() {
  if (const char* text = std::getenv("VRN_KILLS_SEED"); text != nullptr && *text != '\0')
    return std::strtoull(text, nullptr, 10);
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<uint64_t>(::getpid());
}

int scale_from_environment() {
  if (const char* text = std::getenv("VRN_KILLS_SCALE"); text != nullptr && *text != '\0')
    return std::max(1, std::atoi(text));
  return 1;
}

TEST(KillsEndToEnd, KilledStoresDeletesAndSavesLoseNothing) {
  const uint64_t seed = seed_from_environment();
  const int scale = scale_from_environment();
  std::printf("kills e2e: seed %llu (VRN_KILLS_SEED=%llu repeats it), scale %d\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), scale);
  KillRun run(seed, scale);
  ASSERT_TRUE(run.prepare());
  const auto started = std::chrono::steady_clock::now();
  const auto list = run.list_phase(1000 * scale, 160 * scale);
  const auto days = list ? run.days_phase(200 * scale, 50 * scale) : list;
  // The last state is checked too, after one more start; then the shell
  // ends as a user leaves it, and nothing at all may be left behind.
  ::testing::AssertionResult last = ::testing::AssertionSuccess();
  if (list && days) {
    run.s_->kill_group();
    last = run.start_shell();
    if (last) last = run.open_list();
    if (last) {
      run.check_after_start();
      run.s_->send(kEscape);
      if (!run.s_->wait_for_text("Choose with the arrow keys", kWait)) last = run.fail("no menu");
    }
    if (last) {
      run.s_->send(kEscape);
      if (!run.s_->wait_for([&run](const TextTerminal&) { return run.s_->exited(); }, kWait))
        last = run.fail("the shell did not end");
    }
    if (last) run.check_leftovers("after the shell ended");
  }
  const Figures& f = run.f;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "kills e2e: %d kills, %d restarts in %.1f s\n"
      "  kill windows: store %.1f ms, delete %.1f ms, save %.1f ms;\n"
      "  kills before the screen came back: %d stores, %d deletes, %d saves\n"
      "  completed: %d stores, %d deletes, %d saved days\n"
      "  cut off:   %d stores, %d deletes, %d saves\n"
      "  damaged pairs %d, lost changes %d, torn tickers %d, leftovers %d, lock held %d\n",
      f.kills, f.restarts, seconds, run.window(KillRun::kStore), run.window(KillRun::kDelete),
      run.window(KillRun::kSave), run.kills_inside_[0], run.kills_inside_[1],
      run.kills_inside_[2], f.stores, f.deletes, f.saves, f.cut_stores, f.cut_deletes,
      f.cut_saves, f.damaged, f.lost, f.torn, f.leftovers, f.lock_held);
  for (const std::string& n : run.notes_) std::printf("  %s\n", n.c_str());
  std::fflush(stdout);
  ASSERT_TRUE(list);
  ASSERT_TRUE(days);
  ASSERT_TRUE(last);
  EXPECT_GE(f.kills, 200 * scale);
  EXPECT_EQ(f.damaged, 0);
  EXPECT_EQ(f.lost, 0);
  EXPECT_EQ(f.torn, 0);
  EXPECT_EQ(f.leftovers, 0);
  EXPECT_EQ(f.lock_held, 0);
}

}  // namespace
}  // namespace e2e
