// The price files of a new package: the ticker data files of the three
// index tickers (INDU, NYA, SPX), and with --demo a handful of securities
// in "TICLIST" with years of generated daily prices in several storage and
// display types, a group/sector data file, and years of index values.
// Runs in the package directory after Settings are loaded and the master
// ticker list holds the index tickers.  A ticker data file that is there
// already (in any case of its name) is the user's: it is kept as it is.
#pragma once

#include <string>

#include "shell/package_init.h"

namespace vrn::shell {

// True on success; otherwise false and a message.  The files kept and made
// go into the report.
bool create_package_price_files(bool demo, InitReport* report, std::string* message);

}  // namespace vrn::shell
