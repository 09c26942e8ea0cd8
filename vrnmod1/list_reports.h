// The list reports of VRNMOD1, printed with Ctrl-P from the list
// maintenance: the Master Ticker List Report (80 columns, or 132 with the
// option information) and the Account List Report (80 columns), in key
// order from the open list file in slot 0, with a five-line page heading on
// every page and at most 51 records a page.  Esc stops the printing after
// the current line.  A report that was sent to the printer ends by saying,
// in its dialog, how many pages and records went out (or that Esc stopped
// it) and where to view them, until a key is pressed.  The list file's
// position and the field buffers are put back on the key text the caller
// was on.
#pragma once

#include <cstdint>

#include "vrnlib/keyed/keyed_access.h"

namespace vrnmod1 {

inline constexpr int16_t kReportNarrowWidth = 80;
inline constexpr int16_t kReportWideWidth = 132;
inline constexpr int16_t kReportLastLine = 54;

// The report of list kind 0 (tickers) or 1 (accounts) from slot 0 with the
// list's record description; key_text (60 bytes) is the current key, which
// is looked up again ("G") at the end so that the caller continues on it.
void print_list_report(int16_t list_kind, const vrn::RecordMap& map, char* key_text);

// Places text at the 0-based position of the line buffer of the report
// width; a position beyond the width prints the line (CR LF after) and
// blanks it.  Text that would pass the width is cut there.
void report_put(int16_t width, int16_t position, const char* text);

// Prints the page heading; *line_counter becomes 4.
void report_heading(int16_t list_kind, int16_t* line_counter, int16_t page, int16_t width);

// Back to a blank line buffer (a new report, or a test).
void reset_list_report_line();

}  // namespace vrnmod1
