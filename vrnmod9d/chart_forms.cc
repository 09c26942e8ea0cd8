// The chart screens' labels and field tables, and the market index names.
#include "vrnmod9d/chart_forms.h"

#include <algorithm>
#include <cstring>

namespace vrnmod9d {

namespace {

using vrn::FieldDef;

constexpr ChartLabel kTickerLabels[] = {
    {4, 4, "Daily or Weekly data             "},
    {5, 4, "Mov. Avg. Con. Div. Indx. [MACDI]"},
    {6, 4, "Directional Movement     [Dirmov]"},
    {7, 4, "Money Flow               [MnyFlw]"},
    {8, 4, "Volume Accumulation Pct.  [VApct]"},
    {9, 4, "On Balance Volume Pct.   [OBVPct]"},
    {10, 4, "Positive Volume Index     [P-Vol]"},
    {11, 4, "Money Flow RSI           [MF RSI]"},
    {12, 4, "Volume                   [Volume]"},
    {13, 4, "Trading Channel Index       [TCI]"},
    {14, 4, "Split Volume Mov. Avg.     [SVMA]"},
    {15, 4, "Moving Average           [MovAvg]"},
    {16, 4, "SK-SD                     [SK-SD]"},
    {17, 4, "Relative Strength Index  [RS ???]"},
    {18, 4, "Relative Strength Group   [RS???]"},
    {4, 43, "MACDI Oscillator       [MD Osc]"},
    {5, 43, "Avg. Dir. Movement      [Adx/R]"},
    {6, 43, "Money Flow Oscillator  [MF Osc]"},
    {7, 43, "Accumulation Distrib.  [AcmDis]"},
    {8, 43, "On Balance Volume         [OBV]"},
    {9, 43, "Negative Volume Index   [N-Vol]"},
    {10, 43, "Relative Strength Ind.    [RSI]"},
    {11, 43, "Volume Oscillator      [VolOsc]"},
    {12, 43, "Volume Price Trend     [VPTrnd]"},
    {13, 43, "Split Volume           [SptVol]"},
    {14, 43, "Bollinger Bands        [B-Band]"},
    {15, 43, "Stochastic               [Stoc]"},
    {16, 43, "Index Plot                [???]"},
    {17, 43, "Group Plot                [???]"},
    {18, 43, "ZigZag                 [ZigZag]"},
};
static_assert(std::size(kTickerLabels) == kTickerFieldCount);

constexpr ChartLabel kMarketLabels[] = {
    {4, 4, "Index to plot: "},
    {5, 4, "Mov. Avg. Con. Div. Indx. [MACDI]"},
    {6, 4, "Directional Movement     [Dirmov]"},
    {7, 4, "Volume Accumulation Pct.  [Vapct]"},
    {8, 4, "On Balance Volume Pct.   [ObvPct]"},
    {9, 4, "Positive Volume Index     [P-Vol]"},
    {10, 4, "Money Flow RSI           [MF RSI]"},
    {11, 4, "Volume                   [Volume]"},
    {12, 4, "Split Volume Mov. Avg.     [SVMA]"},
    {13, 4, "Moving Average           [MovAvg]"},
    {14, 4, "Advance-Decline Line     [AD Lne]"},
    {15, 4, "Advance-Decline Osc.     [AD Osc]"},
    {16, 4, "Summation Index          [SumInd]"},
    {17, 4, "High/Low Indicator        [HI/LO]"},
    {18, 4, "Relative Strength S&P    [RS S&P]"},
    {4, 43, "Daily or Weekly data           "},
    {5, 43, "MACDI Oscillator       [MD Osc]"},
    {6, 43, "Avg. Dir. Movement      [ADX/R]"},
    {7, 43, "Accumulation Dist.     [AcmDis]"},
    {8, 43, "On Balance Volume         [OBV]"},
    {9, 43, "Negative Volume Index   [N-Vol]"},
    {10, 43, "Relative Strength Ind.    [RSI]"},
    {11, 43, "Volume Oscillator      [VolOsc]"},
    {12, 43, "Up Down Volume Osc.    [UD Osc]"},
    {13, 43, "Bollinger Bands        [B-Band]"},
    {14, 43, "Advance Decline Ind.   [Ad Ind]"},
    {15, 43, "SK-SD                   [SK-SD]"},
    {16, 43, "Stochastic               [Stoc]"},
    {17, 43, "Trader's Index           [Trin]"},
    {18, 43, "Rel. Strength NYSE     [RS NYS]"},
    {19, 43, "ZigZag                 [ZigZag]"},
};
static_assert(std::size(kMarketLabels) == kMarketFieldCount);

constexpr char kPeriodCodes[] = "DWdw";
constexpr char kIndicatorCodes[] = "YNyn";
constexpr char kIndexCodes[] = "DdSsNn ";

constexpr char kTickerPeriodPrompt[] =
    "Enter (D)aily or (W)eekly time period for Ticker Chart on printer or Esc..";
constexpr char kTickerIndicatorPrompt[] =
    "Enter 'Y' to include this indicator in the Ticker Chart on printer, or Esc..";
constexpr char kMarketIndexPrompt[] =
    "Enter (D)ow Jones, (S)&P 500, (N)YSE for index on Market Chart, or Esc..";
constexpr char kMarketPeriodPrompt[] =
    "Enter (D)aily or (W)eekly time period for Market Chart on printer or Esc..";
constexpr char kMarketIndicatorPrompt[] =
    "Enter 'Y' to include this indicator in the Market Chart on printer, or Esc..";

constexpr int16_t kPeriodHelp = 22;
constexpr int16_t kTickerIndicatorHelp = 23;
constexpr int16_t kIndexHelp = 24;
constexpr int16_t kMarketIndicatorHelp = 25;

// A required one-character choice field.
constexpr FieldDef choice_field(int16_t row, int16_t column, int16_t up, int16_t right,
                                int16_t down, int16_t left, int16_t help, const char* codes,
                                const char* prompt) {
  FieldDef f;
  f.row = row;
  f.column = column;
  f.up_link = up;
  f.right_link = right;
  f.down_link = down;
  f.left_link = left;
  f.required = 1;
  f.length = 2;
  f.type_letter = vrn::field_type::choice;
  f.help_number = help;
  f.allowed_codes = codes;
  f.prompt = prompt;
  return f;
}

// Ticker form: the left column (0-14) goes up and down within itself and
// right into the right column; the right column (15-29) runs on to the
// next field on Right and back across on Left; field 29 ends both ways.
constexpr std::array<FieldDef, kTickerFieldCount> build_ticker_fields() {
  std::array<FieldDef, kTickerFieldCount> fields{};
  for (int16_t i = 0; i < 15; ++i) {
    const int16_t back = i == 0 ? 0 : static_cast<int16_t>(i - 1);
    fields[i] = choice_field(static_cast<int16_t>(4 + i), kLeftFieldColumn, back,
                             static_cast<int16_t>(i + 15), static_cast<int16_t>(i + 1), back,
                             i == 0 ? kPeriodHelp : kTickerIndicatorHelp,
                             i == 0 ? kPeriodCodes : kIndicatorCodes,
                             i == 0 ? kTickerPeriodPrompt : kTickerIndicatorPrompt);
  }
  for (int16_t i = 15; i < 30; ++i) {
    const int16_t next = i == 29 ? i : static_cast<int16_t>(i + 1);
    fields[i] = choice_field(static_cast<int16_t>(i - 11), kRightFieldColumn,
                             static_cast<int16_t>(i - 1), next, next,
                             static_cast<int16_t>(i - 15), kTickerIndicatorHelp, kIndicatorCodes,
                             kTickerIndicatorPrompt);
  }
  return fields;
}

// Market form: Left stays in the left column and Right in the right one
// (the period field 15 included: nothing lies to its right); Right goes
// across from the left column, Left back from the right one.  Field 30
// has no partner across and goes to 14.
constexpr std::array<FieldDef, kMarketFieldCount> build_market_fields() {
  std::array<FieldDef, kMarketFieldCount> fields{};
  for (int16_t i = 0; i < 15; ++i) {
    const int16_t up = i == 0 ? 0 : static_cast<int16_t>(i - 1);
    fields[i] = choice_field(static_cast<int16_t>(4 + i),
                             i == 0 ? kIndexNameFirstColumn : kLeftFieldColumn, up,
                             static_cast<int16_t>(i + 15), static_cast<int16_t>(i + 1), i,
                             i == 0 ? kIndexHelp : kMarketIndicatorHelp,
                             i == 0 ? kIndexCodes : kIndicatorCodes,
                             i == 0 ? kMarketIndexPrompt : kMarketIndicatorPrompt);
  }
  for (int16_t i = 15; i < 31; ++i) {
    const bool period = i == kMarketPeriodField;
    fields[i] = choice_field(static_cast<int16_t>(i - 11), kRightFieldColumn,
                             static_cast<int16_t>(i - 1), i,
                             i == 30 ? i : static_cast<int16_t>(i + 1),
                             i == 30 ? 14 : static_cast<int16_t>(i - 15),
                             period ? kPeriodHelp : kMarketIndicatorHelp,
                             period ? kPeriodCodes : kIndicatorCodes,
                             period ? kMarketPeriodPrompt : kMarketIndicatorPrompt);
  }
  return fields;
}

constexpr std::array<FieldDef, kTickerFieldCount> kTickerFields = build_ticker_fields();
constexpr std::array<FieldDef, kMarketFieldCount> kMarketFields = build_market_fields();
static_assert(kTickerFields[29].row == 18 && kTickerFields[29].down_link == 29);
static_assert(kMarketFields[30].row == 19 && kMarketFields[30].left_link == 14);

}  // namespace

const ChartScreen kTickerScreen{1,
                                " Choose Ticker Chart Indicators ",
                                21,
                                kTickerLabels,
                                kTickerFields,
                                kTickerPeriodField,
                                -1};

const ChartScreen kMarketScreen{0,
                                " Choose Market Chart Indicators ",
                                22,
                                kMarketLabels,
                                kMarketFields,
                                kMarketPeriodField,
                                kMarketIndexField};

void index_name_of(char code, char* out, int16_t size) {
  if (out == nullptr || size <= 0) return;
  const char own[2] = {code, '\0'};
  const char* name = code == 'D' ? "Dow Jones" : code == 'S' ? "S&P 500" : code == 'N' ? "NYSE" : own;
  const size_t length = std::min(std::strlen(name), static_cast<size_t>(size) - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

int16_t index_name_column(char code) {
  char name[kIndexNameCells + 1];
  index_name_of(code, name, sizeof name);
  const auto length = static_cast<int16_t>(std::strlen(name));
  return length == 0 ? kIndexNameEndColumn : static_cast<int16_t>(kIndexNameEndColumn + 1 - length);
}

char cycle_index(int16_t* counter, char index_before) {
  // The counter wraps harmlessly: only its remainder by 3 is used, taken
  // from a non-negative value.
  auto step = [counter] { *counter = static_cast<int16_t>((*counter + 1) % 3000); };
  step();
  char letter = kIndexCycle[*counter % 3];
  if (letter == index_before) {
    step();
    letter = kIndexCycle[*counter % 3];
  }
  return letter;
}

}  // namespace vrnmod9d
