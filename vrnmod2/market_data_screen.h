// VRNMOD2 function 578, market data maintenance: one trading day at a time,
// the open, high, low and close of the Dow Jones Industrial Average, the
// NYSE Composite Index and the S&P 500, and the NYSE breadth figures.  The
// values live in the market data set (vrnlib/prices/market_data.h).
//
// The form keeps the breadth figures in step with their totals, will not
// let a Dow Jones row whose high and low do not bracket its open and close
// be left towards the other rows or saved, and asks for the current date
// whether the figures are final, which the close records as the last
// end-of-day date of the four files.
#pragma once

#include <cstdint>

#include "vrnlib/prices/market_data.h"
#include "vrnmod2/market_data_fields.h"

namespace vrnmod2 {

// The whole function; the module frame dispatches code 578 to it.
void market_data_maintenance();

// The screen without figures: box, divider, labels.
void draw_market_screen();

// The check of one index row (open, high, low, close from the texts of
// four fields, read as decimal numbers): 1 when the open lies above the
// high or below the low, else 2 when the high is below the low or the
// close above the high, else 3 when the close is below the low, else 0.
int16_t check_index_row(const MarketForm& form, int16_t first_field);

// Fills the texts of fields 0 to 21 from the day and completes missing
// totals (see the .cc); figures are limited to what their fields hold.
// No field counts as edited afterwards.
void fill_market_texts(MarketForm* form, const vrn::MarketDay& day);

// The day from the texts (the index volumes and second counts stay as
// read in `day`, and so do the index values of fields not edited).
void take_market_texts(const MarketForm& form, vrn::MarketDay* day);

// True when every price reads as 0 or less, every volume as 0 and every
// count below 1: a day for which nothing was entered.
bool is_empty_market_entry(const MarketForm& form);

}  // namespace vrnmod2
