// The package's durability setting: how lasting a change of its files is
// made (host/change_journal.h Durability).  It lives in the small text
// file VRN.CFG of the package directory, beside the parameter file, whose
// layout stays as it is:
//
//   durability=power\n
//
// "process" keeps the files whole when a program is killed or crashes and
// makes nothing wait for the disk; "power" also keeps them whole through a
// power cut.  A missing or unreadable file, or a line that says neither,
// means "power".  Lines of the file that are not the durability line are
// kept as they are when it is rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/change_journal.h"

namespace vrn {

inline constexpr char kPackageConfigName[] = "VRN.CFG";

// The level a text of the file says (power for anything but "process").
host::Durability durability_of_config(std::string_view text);
// The file's text with its durability line set to the level (added when
// there is none); other lines as they were.
std::string config_with_durability(std::string_view text, host::Durability durability);
const char* durability_name(host::Durability durability);

// Reads VRN.CFG of the package directory.
host::Durability read_durability_setting();
// Writes the level into VRN.CFG of the package directory.  0, or the DOS
// error number of the failed step (the file is then as it was).
int write_durability_setting(host::Durability durability);
// Reads the setting and makes it the process's level (program start).
void apply_durability_setting();

}  // namespace vrn
