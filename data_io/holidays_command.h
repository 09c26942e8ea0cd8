// `vrn holidays`: shows a year's holiday table, and brings a package's
// holiday file "holiday.idx" to the exchange calendar.
#pragma once

#include <string>

namespace vrn::data_io {

// The subcommand; argv[0] is "holidays".  Exit codes of package_access.h.
int run_holidays_command(int argc, char** argv);

// The year's table as the package in the current directory holds it (its
// "holiday.idx" read, never written), else as the exchange calendar gives
// it (`plain`: the fixed rules); lines for the user.
std::string holiday_year_text(int year, bool plain, bool in_package);

extern const char* const kHolidaysHelp;

}  // namespace vrn::data_io
