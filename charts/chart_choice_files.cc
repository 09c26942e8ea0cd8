// Reading the chart choice files; layout and rules in chart_choice_files.h.
#include "charts/chart_choice_files.h"

#include <cstdint>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/settings.h"

namespace vrn::charts {

namespace {

constexpr int kTickerLength = 32;
constexpr int kMarketLength = 33;
constexpr int kFirstFileHandle = 5;

constexpr char kTickerDaily[] = "1DYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
constexpr char kTickerWeekly[] = "1WYYYYYYNNNNNNNNNNNNNNNNNNNNNNNN";
// In the market record position 1 is the index, position 16 the period.
constexpr char kMarketDaily[] = "1DYYYYYYNNNNNNNNDNNNNNNNNNNNNNNNN";
constexpr char kMarketWeekly[] = "1DYYYYYYNNNNNNNNWNNNNNNNNNNNNNNNN";
static_assert(sizeof kTickerDaily - 1 == kTickerLength && sizeof kTickerWeekly - 1 == kTickerLength);
static_assert(sizeof kMarketDaily - 1 == kMarketLength && sizeof kMarketWeekly - 1 == kMarketLength);

int length_of(ChoiceKind kind) { return kind == ChoiceKind::ticker ? kTickerLength : kMarketLength; }
int period_position_of(ChoiceKind kind) { return kind == ChoiceKind::ticker ? 1 : 16; }

// The record position of choice i.
int position_of_choice(ChoiceKind kind, int i) {
  if (kind == ChoiceKind::ticker) return 2 + i;
  return i < 14 ? 2 + i : 3 + i;
}

bool ends_record_text(uint8_t c) { return c == '\n' || c == '\r' || c == '\0' || c == 0x1A; }

std::string default_record(ChoiceKind kind, bool weekly) {
  if (kind == ChoiceKind::ticker) return weekly ? kTickerWeekly : kTickerDaily;
  return weekly ? kMarketWeekly : kMarketDaily;
}

std::string path_of(ChoiceKind kind, bool weekly) {
  const Settings& s = settings;
  const char* directory = kind == ChoiceKind::ticker ? s.ticker_data_path : s.market_data_path;
  std::string path(directory, strnlen(directory, sizeof s.ticker_data_path));
  path += weekly ? 'W' : 'D';
  path += kind == ChoiceKind::ticker ? "TICKER.CTR" : "MARKET.CTR";
  return path;
}

// Fills the decoded fields from choices->record.
void decode(ChartChoices* choices) {
  const std::string& r = choices->record;
  for (int i = 0; i < kChoiceCount; ++i) {
    const char c = r[static_cast<size_t>(position_of_choice(choices->kind, i))];
    choices->chosen[static_cast<size_t>(i)] = c == 'Y' || c == 'y';
  }
  const char code = r[1];
  choices->index = choices->kind == ChoiceKind::ticker ? 'D'
                   : code == 'S' || code == 's'        ? 'S'
                   : code == 'N' || code == 'n'        ? 'N'
                                                       : 'D';
}

void set_default(ChoiceKind kind, bool weekly, ChartChoices* choices) {
  choices->kind = kind;
  choices->weekly = weekly;
  choices->record = default_record(kind, weekly);
  choices->from_file = false;
  decode(choices);
}

}  // namespace

bool read_choice_file(ChoiceKind kind, bool weekly, ChartChoices* choices) {
  set_default(kind, weekly, choices);
  const std::string path = path_of(kind, weekly);
  const int16_t handle = host::dos_open(path.c_str(), host::OpenMode::read).handle();
  if (handle < kFirstFileHandle) return false;
  const int length = length_of(kind);
  uint8_t bytes[kMarketLength] = {};
  const host::FileResult read = host::dos_read(handle, bytes, static_cast<uint32_t>(length));
  host::dos_close(handle);
  const int32_t count = read.ok() ? read.count() : 0;
  int supplied = 0;
  while (supplied < count && supplied < length && !ends_record_text(bytes[supplied])) ++supplied;
  if (supplied == 0) return false;
  for (int i = 0; i < supplied; ++i) choices->record[static_cast<size_t>(i)] = static_cast<char>(bytes[i]);
  choices->record[static_cast<size_t>(period_position_of(kind))] = weekly ? 'W' : 'D';
  choices->from_file = true;
  decode(choices);
  return true;
}

ChartChoices current_chart_choices(ChoiceKind kind) {
  ChartChoices weekly, daily;
  if (read_choice_file(kind, true, &weekly)) {
    if (weekly.record[0] != '0') return weekly;
    read_choice_file(kind, false, &daily);  // the daily default when missing
    return daily;
  }
  if (read_choice_file(kind, false, &daily)) {
    if (daily.record[0] == '0') set_default(kind, true, &weekly);
    return daily.record[0] == '0' ? weekly : daily;
  }
  return daily;
}

const char* index_symbol_of(char code) {
  if (code == 'S' || code == 's') return "SPX";
  if (code == 'N' || code == 'n') return "NYA";
  return "INDU";
}

const char* index_name_of(char code) {
  if (code == 'S' || code == 's') return "S&P 500";
  if (code == 'N' || code == 'n') return "NYSE";
  return "Dow Jones";
}

}  // namespace vrn::charts
