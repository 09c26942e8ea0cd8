// The ticker data report: the daily prices of one security, newest first,
// from the package's current date back to the first date of its price
// file, 80 columns, under a seven-line page heading with the page number.
// Printed through the report print sequence of the printer layer; Esc
// stops it after the current line.  A report that was sent ends by saying
// in its dialog how many pages and days went out (or that Esc stopped it)
// and where to view them, until a key is pressed.
//
// Page: the 7 heading lines and day lines while the line count is at most
// 54; the line that makes it 55 is followed by a form feed and the next
// page's heading.  Day line columns: date 4, open 15, high 29, low 43,
// close 57, volume 71 (the ticker data form's columns plus 2).
#pragma once

#include <cstdint>

#include "vrnlib/prices/price_files.h"

namespace vrnmod2 {

inline constexpr int16_t kReportLineColumns = 79;  // columns 0-78; 79 holds the terminator
inline constexpr int16_t kReportEndLine = 81;      // report_place column that ends a line
inline constexpr int16_t kReportHeadingLines = 7;
inline constexpr int16_t kReportLastLine = 54;
inline constexpr int16_t kReportDateColumn = 4;
inline constexpr int16_t kReportPriceColumns[4] = {15, 29, 43, 57};
inline constexpr int16_t kReportVolumeColumn = 71;

inline constexpr char kReportTitle[] = " Ticker Data Report ";
inline constexpr char kReportCompanyLine[] = "QOR Marquell";
inline constexpr char kReportHeadingText[] = "Ticker Data Maintenance Report for ";
inline constexpr char kReportColumnHeading[] =
    "date       open          high          low           close         volume";

// Places the text at the column of the report line, or prints the line:
// column above 80 prints it (CR LF after) and blanks it; a text that would
// reach column 79 is cut into pieces of 79 - column characters, each
// placed and printed in turn.
void report_place(int16_t column, const char* text);

// Prints the seven heading lines of the page; sets *line_count to 7.
void report_page_heading(const vrn::PriceFile& file, int16_t* line_count, int16_t page);

// Prints one day line.
void report_day_line(vrn::DayNumber day, char display_type, const vrn::PriceRecord& record);

// The whole report of the open file, with its "Printing......" dialog;
// the screen under the dialog is restored at the end.
void print_ticker_data_report(int16_t handle, const vrn::PriceFile& file);

// Back to the state of a module start: the report line not yet filled.
void reset_report_line();

}  // namespace vrnmod2
