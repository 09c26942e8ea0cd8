// What each indicator choice of the chart choice screens draws on the
// printed chart: its label code as the screen shows it ("MACDI",
// "Dirmov", ...), its name, where it goes and which lines of
// ticker_lines / market_lines (chart_values.h) make it.  One table per
// kind, in choice order (the order of chart_choice_files.h).
//
// A choice whose lines are not computed (no entry here, or a line the
// chart did not compute, such as rel_strength without an index) is a
// panel that says "not drawn".
#pragma once

#include <array>
#include <span>

#include "charts/chart_choice_files.h"

namespace vrn::charts {

enum class Placement {
  not_drawn,      // no computation for this choice
  own_panel,      // a panel of its own below the price panel
  price_overlay,  // drawn over the price bars (averages, bands, zigzag)
  volume_panel,   // a panel of the bars' volume
};

inline constexpr int kMaxPanelLines = 4;

struct ChoicePanel {
  const char* label;  // the code in brackets on the choice screen
  const char* name;   // the screen's text before the brackets
  Placement placement;
  std::array<const char*, kMaxPanelLines> lines;  // Line names; nullptr ends
  // Relative strength: the index symbol the line is taken against; nullptr
  // with rel_strength means the index the command names (--against).
  const char* against;
};

extern const std::array<ChoicePanel, kChoiceCount> kTickerChoicePanels;
extern const std::array<ChoicePanel, kChoiceCount> kMarketChoicePanels;

const std::array<ChoicePanel, kChoiceCount>& choice_panels_of(ChoiceKind kind);

}  // namespace vrn::charts
