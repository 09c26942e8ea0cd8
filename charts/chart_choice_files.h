// The chart choice files read for a printed chart: which period and which
// indicators (and, for the market chart, which index) the user chose on
// the chart choice screens.  Read only: nothing here creates, changes or
// removes a choice file.
//
// Files (the record's characters, then one NUL, no line end):
//   DTICKER.CTR, WTICKER.CTR   in the ticker data path, 32 characters
//   DMARKET.CTR, WMARKET.CTR   in the market data path, 33 characters
//
//   ticker record                       market record
//   0      current flag "1"/"0"         0      current flag "1"/"0"
//   1      D or W                       1      index D, S or N
//   2-15   choices 0-13 (Y/N)           2-15   choices 0-13 (Y/N)
//   16-30  choices 14-28 (Y/N)          16     D or W
//   31     spare                        17-31  choices 14-28 (Y/N)
//                                       32     spare
//
// A file is read as text: at most the record's length of characters, up
// to a line end, a NUL, a Ctrl-Z or the end of the file; the positions a
// short file lacks keep the default record of that kind and period, and a
// file that gives no character counts as missing.  The period of a record
// is the file it came from, whatever its position 1 or 16 says.
//
// Which record is current (the period to print): a weekly file not marked
// "0" is used; a weekly file marked "0" gives way to the daily file (or
// the daily default).  Without a weekly file: the daily file, but the
// weekly default when the daily file is marked "0", and the daily default
// when there is no daily file either.  The defaults: daily, the first six
// indicators chosen, the Dow Jones for the market chart.
#pragma once

#include <array>
#include <string>

namespace vrn::charts {

enum class ChoiceKind { ticker, market };

// Both kinds have 29 indicator choices (ticker: record positions 2-30;
// market: 2-15 and 17-31).
inline constexpr int kChoiceCount = 29;

struct ChartChoices {
  ChoiceKind kind = ChoiceKind::ticker;
  bool weekly = false;
  char index = 'D';  // market: 'D' Dow Jones, 'S' S&P 500, 'N' NYSE
  std::array<bool, kChoiceCount> chosen = {};
  std::string record;      // the record as read (or the default), without its NUL
  bool from_file = false;  // false: a default record
};

// The choices of one period's file; false (and the default record of that
// kind and period in *choices) when the file is missing or gives nothing.
bool read_choice_file(ChoiceKind kind, bool weekly, ChartChoices* choices);

// The current choices of the kind (rules above).
ChartChoices current_chart_choices(ChoiceKind kind);

// The ticker symbol of the index a market record names: "INDU" (D), "SPX"
// (S), "NYA" (N).  Lower case counts as upper; any other character (a
// damaged file) names the Dow Jones, as the default record does.
const char* index_symbol_of(char code);
// "Dow Jones", "S&P 500" or "NYSE", by the same rule.
const char* index_name_of(char code);

}  // namespace vrn::charts
