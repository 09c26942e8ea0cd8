// The chart screens' labels and field tables, and the market index names.
#include "vrnmod9d/chart_forms.h"

#include <algorithm>
#include <cstring>

#include "vrnlib/forms/field_moves.h"

namespace vrnmod9d {

namespace {

using vrn::FieldDef;

// Builds the two chart forms as tables at compile time and turns a market index code into the name
// and column shown for it. The builder functions work out each field's place and links from its
// number, and the label arrays keep the same order, so label i stands on the row of field i.
// kTickerScreen and kMarketScreen tie labels and fields together for run_chart_form, which copies
// the fields before editing them. index_name_column measures what index_name_of writes, so name
// and column agree, and cycle_index picks the next index letter when a blank is typed.
constexpr ChartLabel kTickerLabels[] = {
    {.row = 4, .column = 4, .text = "Daily or Weekly data             "},
    {.row = 5, .column = 4, .text = "Mov. Avg. Con. Div. Indx. [MACDI]"},
    {.row = 6, .column = 4, .text = "Directional Movement     [Dirmov]"},
    {.row = 7, .column = 4, .text = "Money Flow               [MnyFlw]"},
    {.row = 8, .column = 4, .text = "Volume Accumulation Pct.  [VApct]"},
    {.row = 9, .column = 4, .text = "On Balance Volume Pct.   [OBVPct]"},
    {.row = 10, .column = 4, .text = "Positive Volume Index     [P-Vol]"},
    {.row = 11, .column = 4, .text = "Money Flow RSI           [MF RSI]"},
    {.row = 12, .column = 4, .text = "Volume                   [Volume]"},
    {.row = 13, .column = 4, .text = "Trading Channel Index       [TCI]"},
    {.row = 14, .column = 4, .text = "Split Volume Mov. Avg.     [SVMA]"},
    {.row = 15, .column = 4, .text = "Moving Average           [MovAvg]"},
    {.row = 16, .column = 4, .text = "SK-SD                     [SK-SD]"},
    {.row = 17, .column = 4, .text = "Relative Strength Index  [RS ???]"},
    {.row = 18, .column = 4, .text = "Relative Strength Group   [RS???]"},
    {.row = 4, .column = 43, .text = "MACDI Oscillator       [MD Osc]"},
    {.row = 5, .column = 43, .text = "Avg. Dir. Movement      [Adx/R]"},
    {.row = 6, .column = 43, .text = "Money Flow Oscillator  [MF Osc]"},
    {.row = 7, .column = 43, .text = "Accumulation Distrib.  [AcmDis]"},
    {.row = 8, .column = 43, .text = "On Balance Volume         [OBV]"},
    {.row = 9, .column = 43, .text = "Negative Volume Index   [N-Vol]"},
    {.row = 10, .column = 43, .text = "Relative Strength Ind.    [RSI]"},
    {.row = 11, .column = 43, .text = "Volume Oscillator      [VolOsc]"},
    {.row = 12, .column = 43, .text = "Volume Price Trend     [VPTrnd]"},
    {.row = 13, .column = 43, .text = "Split Volume           [SptVol]"},
    {.row = 14, .column = 43, .text = "Bollinger Bands        [B-Band]"},
    {.row = 15, .column = 43, .text = "Stochastic               [Stoc]"},
    {.row = 16, .column = 43, .text = "Index Plot                [???]"},
    {.row = 17, .column = 43, .text = "Group Plot                [???]"},
    {.row = 18, .column = 43, .text = "ZigZag                 [ZigZag]"},
};
// Catches a label added or dropped without its field, but not one on a wrong row. Entry 20, for
// example, has row 9 and so does field 20 (20 - 11); that match has to be kept by hand.
static_assert(std::size(kTickerLabels) == kTickerFieldCount);

// The index label is short, columns 4 to 18, because the index name takes columns 30 to 38 of the
// same row. The 33-character labels below it end in column 36, just before the choice in column
// 38.
constexpr ChartLabel kMarketLabels[] = {
    {.row = 4, .column = 4, .text = "Index to plot: "},
    {.row = 5, .column = 4, .text = "Mov. Avg. Con. Div. Indx. [MACDI]"},
    {.row = 6, .column = 4, .text = "Directional Movement     [Dirmov]"},
    {.row = 7, .column = 4, .text = "Volume Accumulation Pct.  [Vapct]"},
    {.row = 8, .column = 4, .text = "On Balance Volume Pct.   [ObvPct]"},
    {.row = 9, .column = 4, .text = "Positive Volume Index     [P-Vol]"},
    {.row = 10, .column = 4, .text = "Money Flow RSI           [MF RSI]"},
    {.row = 11, .column = 4, .text = "Volume                   [Volume]"},
    {.row = 12, .column = 4, .text = "Split Volume Mov. Avg.     [SVMA]"},
    {.row = 13, .column = 4, .text = "Moving Average           [MovAvg]"},
    {.row = 14, .column = 4, .text = "Advance-Decline Line     [AD Lne]"},
    {.row = 15, .column = 4, .text = "Advance-Decline Osc.     [AD Osc]"},
    {.row = 16, .column = 4, .text = "Summation Index          [SumInd]"},
    {.row = 17, .column = 4, .text = "High/Low Indicator        [HI/LO]"},
    {.row = 18, .column = 4, .text = "Relative Strength S&P    [RS S&P]"},
    {.row = 4, .column = 43, .text = "Daily or Weekly data           "},
    {.row = 5, .column = 43, .text = "MACDI Oscillator       [MD Osc]"},
    {.row = 6, .column = 43, .text = "Avg. Dir. Movement      [ADX/R]"},
    {.row = 7, .column = 43, .text = "Accumulation Dist.     [AcmDis]"},
    {.row = 8, .column = 43, .text = "On Balance Volume         [OBV]"},
    {.row = 9, .column = 43, .text = "Negative Volume Index   [N-Vol]"},
    {.row = 10, .column = 43, .text = "Relative Strength Ind.    [RSI]"},
    {.row = 11, .column = 43, .text = "Volume Oscillator      [VolOsc]"},
    {.row = 12, .column = 43, .text = "Up Down Volume Osc.    [UD Osc]"},
    {.row = 13, .column = 43, .text = "Bollinger Bands        [B-Band]"},
    {.row = 14, .column = 43, .text = "Advance Decline Ind.   [Ad Ind]"},
    {.row = 15, .column = 43, .text = "SK-SD                   [SK-SD]"},
    {.row = 16, .column = 43, .text = "Stochastic               [Stoc]"},
    {.row = 17, .column = 43, .text = "Trader's Index           [Trin]"},
    {.row = 18, .column = 43, .text = "Rel. Strength NYSE     [RS NYS]"},
    {.row = 19, .column = 43, .text = "ZigZag                 [ZigZag]"},
};
// 15 labels on the left, rows 4 to 18, and 16 on the right, rows 4 to 19.
static_assert(std::size(kMarketLabels) == kMarketFieldCount);

// Small letters are accepted too, but the record holds capitals: a typed w comes back from the
// field editor as W. switch_period relies on that when it compares the period with 'D'.
constexpr char kPeriodCodes[] = "DWdw";
constexpr char kIndicatorCodes[] = "YNyn";
// The blank at the end makes the field editor accept a space, which run_chart_form replaces
// through cycle_index before the record is saved. Without it a space would be refused and the
// index could not be cycled.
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

// Shared by the period fields of both forms; the three numbers below serve one group of fields
// each.
constexpr int16_t kPeriodHelp = 22;
constexpr int16_t kTickerIndicatorHelp = 23;
constexpr int16_t kIndexHelp = 24;
constexpr int16_t kMarketIndicatorHelp = 25;

// A required one-character choice field.
constexpr FieldDef choice_field(int16_t row, int16_t column, int16_t up, int16_t right,
                                int16_t down, int16_t left, int16_t help, const char* codes,
                                const char* prompt) {
  // Length 2 goes with a one-character value: the driver puts the letter in initial_value[0] and a
  // NUL in initial_value[1]. As the field is required, an empty value comes back just on Esc, and
  // run_chart_form handles that case.
  return {.row = row, .column = column, .up_link = up, .right_link = right, .down_link = down,
          .left_link = left, .required = 1, .length = 2, .type_letter = vrn::field_type::choice,
          .help_number = help, .allowed_codes = codes, .prompt = prompt};
}

// Ticker form: the left column (0-14) goes up and down within itself and
// right into the right column; the right column (15-29) runs on to the
// next field on Right and back across on Left; field 29 ends both ways.
constexpr std::array<FieldDef, kTickerFieldCount> build_ticker_fields() {
  std::array<FieldDef, kTickerFieldCount> fields{};
  for (int16_t i = 0; i < 15; ++i) {
    // Up and Left share this link. Field 0 links to itself, so both keys leave the cursor there.
    const int16_t back = i == 0 ? 0 : static_cast<int16_t>(i - 1);
    // Field 14 lands on row 18 with Right to 29 and Down to 15, so Down at the foot of the left
    // column carries on at the top of the right one.
    fields[i] = choice_field(static_cast<int16_t>(4 + i), kLeftFieldColumn, back,
                             static_cast<int16_t>(i + 15), static_cast<int16_t>(i + 1), back,
                             i == 0 ? kPeriodHelp : kTickerIndicatorHelp,
                             i == 0 ? kPeriodCodes : kIndicatorCodes,
                             i == 0 ? kTickerPeriodPrompt : kTickerIndicatorPrompt);
  }
  for (int16_t i = 15; i < 30; ++i) {
    // Field 29 links to itself on Right and Down; 30 would lie outside the table.
    const int16_t next = i == 29 ? i : static_cast<int16_t>(i + 1);
    // Field 22, for example, stands on row 11 with Up to 21, Right and Down to 23 and Left to 7.
    // Field 15 goes Up to 14, the foot of the left column.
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
    // The Left link is the field itself, unlike the ticker form, where Left steps back. Column 30
    // for the index field fits the nine letters of "Dow Jones"; show_index_name moves the field in
    // the run's copy when a shorter name is shown.
    fields[i] = choice_field(static_cast<int16_t>(4 + i),
                             i == 0 ? kIndexNameFirstColumn : kLeftFieldColumn, up,
                             static_cast<int16_t>(i + 15), static_cast<int16_t>(i + 1), i,
                             i == 0 ? kIndexHelp : kMarketIndicatorHelp,
                             i == 0 ? kIndexCodes : kIndicatorCodes,
                             i == 0 ? kMarketIndexPrompt : kMarketIndicatorPrompt);
  }
  for (int16_t i = 15; i < 31; ++i) {
    const bool period = i == kMarketPeriodField;
    // Right is the field itself here, where the ticker form runs on to the next one. For field 30
    // the rule i - 15 would give 15, the period field in this same column, so 14 is set by hand.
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

// Both tables have static storage, so the spans in the two screens stay valid for the whole
// program.
constexpr std::array<FieldDef, kTickerFieldCount> kTickerFields = build_ticker_fields();
constexpr std::array<FieldDef, kMarketFieldCount> kMarketFields = build_market_fields();
// Checks the row arithmetic and the end of the chain on the last field. The loop bounds 15, 30 and
// 31 in the builders are plain numbers, so a change of a field count must be made there too.
static_assert(kTickerFields[29].row == 18 && kTickerFields[29].down_link == 29);
static_assert(kMarketFields[30].row == 19 && kMarketFields[30].left_link == 14);
static_assert(vrn::links_inside(kTickerFields) && vrn::links_inside(kMarketFields));

}  // namespace

// The index field is -1, which no field number equals, so the index branches in show_field and
// run_chart_form are skipped for this form. The values go by position and must follow the order of
// the members of ChartScreen.
const ChartScreen kTickerScreen{1,
                                " Choose Ticker Chart Indicators ",
                                21,
                                kTickerLabels,
                                kTickerFields,
                                kTickerPeriodField,
                                -1};

// The bottom is one row lower than in the ticker form because the right column has a field on row
// 19; two blank rows remain above the frame in both.
const ChartScreen kMarketScreen{0,
                                " Choose Market Chart Indicators ",
                                22,
                                kMarketLabels,
                                kMarketFields,
                                kMarketPeriodField,
                                kMarketIndexField};

void index_name_of(char code, char* out, int16_t size) {
  // With no room even for the NUL nothing is written. The test also keeps size - 1 below from
  // wrapping round to a huge length.
  if (out == nullptr || size <= 0) return;
  // A NUL code makes this an empty string.
  const char own[2] = {code, '\0'};
  // Just the capitals have names; a small d would be shown as "d".
  const char* name = code == 'D' ? "Dow Jones" : code == 'S' ? "S&P 500" : code == 'N' ? "NYSE" : own;
  // The name is cut to leave room for the NUL: code D with size 5 gives "Dow ".
  const size_t length = std::min(std::strlen(name), static_cast<size_t>(size) - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

int16_t index_name_column(char code) {
  char name[kIndexNameCells + 1];
  index_name_of(code, name, sizeof name);
  const auto length = static_cast<int16_t>(std::strlen(name));
  // 39 less the length: 30 for D, 32 for S, 35 for N and 38 for a lone letter. An empty name would
  // give 39, past the end column, so it gets 38.
  return length == 0 ? kIndexNameEndColumn : static_cast<int16_t>(kIndexNameEndColumn + 1 - length);
}

// The counter must be there and not negative, and the caller keeps it between calls. 3000 is a
// multiple of 3, so the wrap from 2999 (N) to 0 (D) does not break the cycle.
char cycle_index(int16_t* counter, char index_before) {
  // The counter wraps harmlessly: only its remainder by 3 is used, taken
  // from a non-negative value.
  auto step = [counter] { *counter = static_cast<int16_t>((*counter + 1) % 3000); };
  step();
  char letter = kIndexCycle[*counter % 3];
  // One more step is enough, as the three letters differ. From counter 0 with S held, the first
  // step gives S again and the second gives N; with D held, the first step already gives S.
  if (letter == index_before) {
    step();
    letter = kIndexCycle[*counter % 3];
  }
  return letter;
}

}  // namespace vrnmod9d
