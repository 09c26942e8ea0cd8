// The ticker data report and its module-wide report line.
#include "vrnmod2/ticker_report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_text.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/notice_box.h"
#include "vrnlib/screen/printer.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrnmod2 {

namespace {

using vrn::settings;

// The report line: columns 0-78, the terminator at 79.  All NUL until the
// first placement fills it with blanks.
char report_line[kReportLineColumns + 1] = {};

constexpr int16_t kDialogTop = 6, kDialogLeft = 14, kDialogBottom = 11, kDialogRight = 65;
constexpr int16_t kNoticeRow = 9, kNoticeColumn = 32;

void blank_report_line() {
  std::memset(report_line, ' ', kReportLineColumns);
  report_line[kReportLineColumns] = '\0';
}

void print_report_line_and_blank() {
  vrn::print_string(report_line);
  vrn::print_carriage_return();
  vrn::print_line_feed();
  blank_report_line();
}

void end_line() { report_place(kReportEndLine, ""); }

}  // namespace

void reset_report_line() { std::memset(report_line, 0, sizeof report_line); }

void report_place(int16_t column, const char* text) {
  if (report_line[0] == '\0') blank_report_line();
  if (text == nullptr) text = "";
  if (column > 80) {
    print_report_line_and_blank();
    return;
  }
  if (column < 0) column = 0;
  const size_t length = std::strlen(text);
  if (static_cast<size_t>(column) + length >= 80) {
    // Column 79 or 80 leaves no room for a piece: the text goes out one
    // character a line rather than never.
    const size_t piece = column < kReportLineColumns ? static_cast<size_t>(kReportLineColumns - column) : 1;
    size_t at = 0;
    while (at < length) {
      const size_t n = length - at < piece ? length - at : piece;
      if (column < kReportLineColumns) {
        std::memcpy(report_line + column, text + at, n);
      }
      print_report_line_and_blank();
      at += n;
    }
    return;
  }
  std::memcpy(report_line + column, text, length);
}

void report_page_heading(const vrn::PriceFile& file, int16_t* line_count, int16_t page) {
  char today[9];
  vrn::today_date_text(today);
  char text[96];

  report_place(31, kReportCompanyLine);
  end_line();
  std::snprintf(text, sizeof text, "%s%s", kReportHeadingText, today);
  report_place(19, text);
  report_place(71, "Page");
  std::snprintf(text, sizeof text, "%d", page);
  report_place(76, text);
  end_line();
  end_line();
  char first[9];
  std::snprintf(first, sizeof first, "%s", vrn::format_date(file.first_date));
  std::snprintf(text, sizeof text, "%s - %s   %.8s - %.39s", today, first, file.symbol, file.name);
  report_place(4, text);
  end_line();
  end_line();
  report_place(4, kReportColumnHeading);
  end_line();
  end_line();
  *line_count = kReportHeadingLines;
}

void report_day_line(vrn::DayNumber day, char display_type, const vrn::PriceRecord& record) {
  report_place(kReportDateColumn, vrn::format_date(day));
  const double prices[4] = {record.open, record.high, record.low, record.close};
  char text[vrn::kPriceTextSize];
  for (int i = 0; i < 4; ++i) {
    report_place(kReportPriceColumns[i], vrn::price_text(prices[i], display_type, text));
  }
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<uint32_t>(record.volume)));
  report_place(kReportVolumeColumn, text);
  end_line();
}

void print_ticker_data_report(int16_t handle, const vrn::PriceFile& file) {
  vrn::SavedArea saved = vrn::save_area(kDialogTop, kDialogLeft, kDialogBottom, kDialogRight);
  const vrn::ColourPair notice = settings.notice_colours;
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  vrn::scroll_window(0, notice.foreground, notice.background, kDialogTop, kDialogLeft,
                     kDialogBottom, kDialogRight, 1);
  vrn::draw_box(kDialogTop, kDialogBottom, kDialogLeft, kDialogRight, 3, frame.foreground,
                frame.background, frame.foreground, kReportTitle);
  vrn::show_printing_notice(kNoticeRow, kNoticeColumn, notice);

  if (vrn::start_report_printing(80) == 0) {
    int16_t line_count = 0;
    int16_t page = 1;
    report_page_heading(file, &line_count, page);

    const char security = file.security_type[0];
    const char storage = file.storage_type[0];
    const char display = file.display_type[0];
    int32_t day = settings.current_date;
    vrn::PriceRecord record;
    int16_t result = 0;
    int32_t days = 0;
    bool stopped = false;
    if (day >= file.first_date) {
      result = vrn::read_price_day(1, handle, security, storage, file.first_date,
                                   static_cast<vrn::DayNumber>(day), &record);
    }
    if (day >= file.first_date && result == 0) {
      while (day >= file.first_date && result == 0) {
        report_day_line(static_cast<vrn::DayNumber>(day), display, record);
        ++days;
        ++line_count;
        if (line_count > kReportLastLine) {
          vrn::print_form_feed();
          ++page;
          report_page_heading(file, &line_count, page);
        }
        day = vrn::previous_trading_day(day);
        // Never a read before the first date: its slot would lie in front
        // of the records.
        if (day >= file.first_date) {
          result = vrn::read_price_day(0, handle, security, storage, file.first_date,
                                       static_cast<vrn::DayNumber>(day), &record);
        }
        if (vrn::escape_pressed()) {
          stopped = day >= file.first_date && result == 0;  // days were left to print
          break;
        }
      }
      vrn::print_form_feed();
    }
    vrn::finish_report_printing(80);
    char outcome[64];
    vrn::report_outcome_text(outcome, sizeof outcome, page, days, "day", "days", stopped);
    vrn::show_report_outcome(kDialogTop, kDialogLeft, kDialogBottom, kDialogRight, notice, outcome);
  }
  vrn::restore_area(&saved);
}

}  // namespace vrnmod2
