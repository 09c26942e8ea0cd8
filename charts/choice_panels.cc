// The choice-to-panel tables; see choice_panels.h.  Line names are those of
// ticker_lines and market_lines.
#include "charts/choice_panels.h"

namespace vrn::charts {

namespace {

constexpr Placement kNone = Placement::not_drawn;
constexpr Placement kOwn = Placement::own_panel;
constexpr Placement kOver = Placement::price_overlay;
constexpr Placement kVolume = Placement::volume_panel;

}  // namespace

const std::array<ChoicePanel, kChoiceCount> kTickerChoicePanels = {{
    {"MACDI", "Mov. Avg. Con. Div. Indx.", kOwn, {"macd_12_26", "macd_signal_9"}, nullptr},
    {"Dirmov", "Directional Movement", kOwn, {"plus_di_14", "minus_di_14"}, nullptr},
    {"MnyFlw", "Money Flow", kOwn, {"mfi_14"}, nullptr},
    {"VApct", "Volume Accumulation Pct.", kOwn, {"vapct_21"}, nullptr},
    {"OBVPct", "On Balance Volume Pct.", kNone, {}, nullptr},
    {"P-Vol", "Positive Volume Index", kOwn, {"pvi"}, nullptr},
    {"MF RSI", "Money Flow RSI", kOwn, {"mfi_14"}, nullptr},
    {"Volume", "Volume", kVolume, {}, nullptr},
    {"TCI", "Trading Channel Index", kNone, {}, nullptr},
    {"SVMA", "Split Volume Mov. Avg.", kNone, {}, nullptr},
    {"MovAvg", "Moving Average", kOver, {"sma_20"}, nullptr},
    {"SK-SD", "SK-SD", kOwn, {"slow_k_14_3", "slow_d_14_3_3"}, nullptr},
    {"RS ???", "Relative Strength Index", kOwn, {"rel_strength"}, nullptr},
    {"RS???", "Relative Strength Group", kOwn, {"rel_strength_group"}, nullptr},
    {"MD Osc", "MACDI Oscillator", kOwn, {"macd_hist_12_26_9"}, nullptr},
    {"Adx/R", "Avg. Dir. Movement", kOwn, {"adx_14", "adxr_14"}, nullptr},
    {"MF Osc", "Money Flow Oscillator", kOwn, {"mfo_20"}, nullptr},
    {"AcmDis", "Accumulation Distrib.", kOwn, {"ad"}, nullptr},
    {"OBV", "On Balance Volume", kOwn, {"obv"}, nullptr},
    {"N-Vol", "Negative Volume Index", kOwn, {"nvi"}, nullptr},
    {"RSI", "Relative Strength Ind.", kOwn, {"rsi_14"}, nullptr},
    {"VolOsc", "Volume Oscillator", kOwn, {"vol_osc_5_10"}, nullptr},
    {"VPTrnd", "Volume Price Trend", kOwn, {"vpt"}, nullptr},
    {"SptVol", "Split Volume", kNone, {}, nullptr},
    {"B-Band", "Bollinger Bands", kOver, {"bb_middle_20", "bb_upper_20_2", "bb_lower_20_2"}, nullptr},
    {"Stoc", "Stochastic", kOwn, {"stoch_k_14", "stoch_d_14_3"}, nullptr},
    {"???", "Index Plot", kOwn, {"index_close"}, nullptr},
    {"???", "Group Plot", kOwn, {"group_close"}, nullptr},
    {"ZigZag", "ZigZag", kOver, {"zigzag_5"}, nullptr},
}};

// The market chart draws the chosen index's bars; the price and volume
// indicators are those of the index, the breadth ones come from the
// market data file.
const std::array<ChoicePanel, kChoiceCount> kMarketChoicePanels = {{
    {"MACDI", "Mov. Avg. Con. Div. Indx.", kOwn, {"macd_12_26", "macd_signal_9"}, nullptr},
    {"Dirmov", "Directional Movement", kOwn, {"plus_di_14", "minus_di_14"}, nullptr},
    {"Vapct", "Volume Accumulation Pct.", kOwn, {"vapct_21"}, nullptr},
    {"ObvPct", "On Balance Volume Pct.", kNone, {}, nullptr},
    {"P-Vol", "Positive Volume Index", kOwn, {"pvi"}, nullptr},
    {"MF RSI", "Money Flow RSI", kOwn, {"mfi_14"}, nullptr},
    {"Volume", "Volume", kVolume, {}, nullptr},
    {"SVMA", "Split Volume Mov. Avg.", kNone, {}, nullptr},
    {"MovAvg", "Moving Average", kOver, {"sma_20"}, nullptr},
    {"AD Lne", "Advance-Decline Line", kOwn, {"ad_line"}, nullptr},
    {"AD Osc", "Advance-Decline Osc.", kOwn, {"mcclellan_19_39"}, nullptr},
    {"SumInd", "Summation Index", kOwn, {"summation_19_39"}, nullptr},
    {"HI/LO", "High/Low Indicator", kOwn, {"high_low_index_10"}, nullptr},
    {"RS S&P", "Relative Strength S&P", kOwn, {"rel_strength"}, "SPX"},
    {"MD Osc", "MACDI Oscillator", kOwn, {"macd_hist_12_26_9"}, nullptr},
    {"ADX/R", "Avg. Dir. Movement", kOwn, {"adx_14", "adxr_14"}, nullptr},
    {"AcmDis", "Accumulation Dist.", kOwn, {"ad"}, nullptr},
    {"OBV", "On Balance Volume", kOwn, {"obv"}, nullptr},
    {"N-Vol", "Negative Volume Index", kOwn, {"nvi"}, nullptr},
    {"RSI", "Relative Strength Ind.", kOwn, {"rsi_14"}, nullptr},
    {"VolOsc", "Volume Oscillator", kOwn, {"vol_osc_5_10"}, nullptr},
    {"UD Osc", "Up Down Volume Osc.", kOwn, {"updown_volume"}, nullptr},
    {"B-Band", "Bollinger Bands", kOver, {"bb_middle_20", "bb_upper_20_2", "bb_lower_20_2"}, nullptr},
    {"Ad Ind", "Advance Decline Ind.", kNone, {}, nullptr},
    {"SK-SD", "SK-SD", kOwn, {"slow_k_14_3", "slow_d_14_3_3"}, nullptr},
    {"Stoc", "Stochastic", kOwn, {"stoch_k_14", "stoch_d_14_3"}, nullptr},
    {"Trin", "Trader's Index", kOwn, {"trin"}, nullptr},
    {"RS NYS", "Rel. Strength NYSE", kOwn, {"rel_strength"}, "NYA"},
    {"ZigZag", "ZigZag", kOver, {"zigzag_5"}, nullptr},
}};

const std::array<ChoicePanel, kChoiceCount>& choice_panels_of(ChoiceKind kind) {
  return kind == ChoiceKind::ticker ? kTickerChoicePanels : kMarketChoicePanels;
}

}  // namespace vrn::charts
