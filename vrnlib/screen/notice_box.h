// Notices that say what a job has done once it is over: a box of a few
// centred lines with "Press any key to continue" under them, and the end
// of a printed report written into its own dialog.  Both wait for a key
// and put the screen back.  A module hands itself back to the shell as
// soon as its function ends, so a word on the message line would be gone
// before anyone could read it; a notice stays until it has been seen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrnlib/base/settings.h"

namespace vrn {

inline constexpr int kNoticeMostLines = 6;
inline constexpr int16_t kNoticeTop = 8, kNoticeLeft = 4, kNoticeRight = 75;
inline constexpr char kNoticePrompt[] = "Press any key to continue";
inline constexpr char kReportViewHint[] = "View it with Printed Output in the menu.";
inline constexpr char kReportPrinterTrouble[] = "The printer reported an error: pages may be lost.";

// Box rows kNoticeTop to kNoticeTop + count + 4, columns 4 to 75, frame
// style 4 in the dialog frame colours with the title, the inside in the
// dialog text colours; line i centred on row kNoticeTop + 2 + i (cut at
// the inside's width), the prompt on the row above the bottom frame.
// count is held to 1..kNoticeMostLines.  Waits for one key.
void show_notice_box(const char* title, const char* const* lines, int count);

// What a report did, as its dialog says it: "Report printed: 4 pages, 187
// tickers." or, when Esc cut it short, "Report stopped by Esc: 2 pages,
// 60 tickers."  item_one / item_many name what a line of it shows.
void report_outcome_text(char* out, size_t size, int32_t pages, int32_t items, const char* item_one,
                         const char* item_many, bool stopped);

// The end of a report in its dialog (frame rows top and bottom, columns
// left and right): the inside cleared in the colours, the outcome on the
// first row inside, where to view the output (or, when the printer's status
// shows an error, that pages may be lost) below it, the prompt on the
// last row inside, all centred.  Waits for one key; the caller restores
// the screen under the dialog.
void show_report_outcome(int16_t top, int16_t left, int16_t bottom, int16_t right, ColourPair colours,
                         const char* outcome);

}  // namespace vrn
