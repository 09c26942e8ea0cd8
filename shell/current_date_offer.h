// Keeping the package's current date: when the parameter file's current
// date is behind the latest trading day, the shell offers to move it
// forward and writes only the two date bytes of the file.
#pragma once

namespace vrn::shell {

// Asks when the date is behind; true when the file was changed.  Settings
// then holds the new date.
bool offer_current_date_forward();

}  // namespace vrn::shell
