// The help viewer's one entry point: 0 opens the module's message file,
// -1 closes it, n > 0 shows message n (nothing when the file is missing).
#pragma once

#include <cstdint>

namespace vrn {

int16_t show_help(int16_t n);

// Module-wide name of the message file that show_help(0) opens.
void set_help_file_name(const char* name);
const char* help_file_name();

}  // namespace vrn
