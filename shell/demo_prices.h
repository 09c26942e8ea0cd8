// The price files of a new package: the ticker data files of the three
// index tickers (INDU, NYA, SPX), and with --demo a handful of securities
// in "TICLIST" with years of generated daily prices in several storage and
// display types, a group/sector data file, and years of index values.
// Runs in the package directory after Settings are loaded and the master
// ticker list holds the index tickers.
#pragma once

#include <string>

namespace vrn::shell {

// True on success; otherwise false and a message.
bool create_package_price_files(bool demo, std::string* message);

}  // namespace vrn::shell
