// The two functions of VRNMOD9D: choose the indicators of the printed
// ticker charts (function code 384) and of the market charts (400).
//
// Each blanks the screen, draws its window and labels, shows the choices
// that load_choices gives and lets the user edit them field by field.
// Changing the period saves the shown choices into the old period's file
// (marked not current) and brings up the other period's.  Every way of
// leaving, Esc included, saves the choices into the file of the period
// shown, marked current.
#pragma once

namespace vrnmod9d {

void choose_ticker_chart_indicators();
void choose_market_chart_indicators();

}  // namespace vrnmod9d
