// The file error box: the screen side of report_file_error.  It shows the
// lines of a report code (file_errors.h) under a title, waits for a key
// and puts back every screen cell it covered, the cells of a title wider
// than the box included (titles beyond 80 characters are cut).  The
// screen layer installs it as the file error reporter at start
// (screen_reports.cc).
#pragma once

#include <cstdint>

#include "vrnlib/base/file_errors.h"

namespace vrn {

void show_file_error_box(int16_t code, const char* title);

}  // namespace vrn
