// The Master Ticker List Report and the Account List Report: the list in
// key order from slot 0, one line a record, built in a blank line buffer
// of the report width and sent to printer 0 with CR LF after it.
#include "vrnmod1/list_reports.h"

#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/notice_box.h"
#include "vrnlib/screen/printer.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/housekeeping.h"

namespace vrnmod1 {

using vrn::settings;

namespace {

// The one line under construction, shared by both reports and kept between calls; sized for the
// wide report plus its terminating null.
char g_line[kReportWideWidth + 1];
// While false, the next report_put blanks the line before it writes.
bool g_line_ready = false;

// Fills the whole buffer, not just the width, so that a terminator left by a report of another
// width is wiped out. The width must already be within the buffer; report_put checks it.
void blank_line(int16_t width) {
  std::memset(g_line, ' ', sizeof g_line);
  g_line[width] = '\0';
  g_line_ready = true;
}

// Positions count from 0 in the line buffer. The heading texts are spaced by hand to stand over
// them, so a changed position needs its heading text changed too.
struct ReportLayout {
  int16_t width;
  int16_t field_count;
  const int16_t* positions;  // entry f - 1 for field f
  const char* heading;       // "... for "
  struct Heading {
    int16_t position;
    const char* text;
  } columns[2];
};

// The number columns start at 49, 53 and 57, one to the right of their three-letter headings at
// 48, 52 and 56.
constexpr int16_t kAccountPositions[10] = {4, 10, 30, 49, 53, 57, 60, 66, 69, 77};
constexpr int16_t kTickerPositions[10] = {4, 13, 49, 51, 53, 55, 58, 65, 67, 69};
constexpr int16_t kOptionPositions[16] = {6,  15, 51, 54, 57, 60,  64,  71,
                                          74, 77, 87, 92, 102, 111, 116, 126};
constexpr ReportLayout kAccountReport{
    kReportNarrowWidth, 10, kAccountPositions, "Account List for ",
    {{4, "code  description         broker"}, {48, "pri pft trg code dsc capital pb"}}};
constexpr ReportLayout kTickerReport{
    kReportNarrowWidth, 10, kTickerPositions, "Master Ticker List for ",
    {{4, "symbol   name"}, {49, "t s d mk urc    o s date"}}};
constexpr ReportLayout kOptionReport{
    kReportWideWidth, 16, kOptionPositions, "Master Ticker List for ",
    {{6, "symbol   name"},
     {51, "t  s  d  mk  urc    o  s  date      base div date  div amt  vol  date     type"}}};

constexpr char kBanner[] = "QOR Marquell";
constexpr int16_t kBrokerField = 3;
// From position 30, 18 characters end at 47 and leave 48 blank before the next field at 49.
constexpr size_t kLongBroker = 18;
constexpr int16_t kBrokerGapPosition = 48;

// The width matters for the ticker list only; the account list has a single layout.
const ReportLayout& layout_of(int16_t list_kind, int16_t width) {
  if (list_kind == kAccountListKind) return kAccountReport;
  return width == kReportWideWidth ? kOptionReport : kTickerReport;
}

// A position beyond the width is report_put's signal to print the line.
void end_line(int16_t width) { report_put(width, static_cast<int16_t>(width + 1), ""); }

// Ticker fields kept as the decimal text of a day number.
bool is_date_field(int16_t list_kind, int16_t field) {
  // Fields 12 and 15 come up only in the option layout, since the narrow ticker layout stops at
  // field 10.
  return list_kind == kTickerListKind && (field == 10 || field == 12 || field == 15);
}

// Fills the line but does not print it; the caller ends it. Fields go in ascending order, so a
// later field overwrites the tail of one that runs too long.
void put_record(int16_t list_kind, const ReportLayout& layout, char* const* fields) {
  for (int16_t f = 1; f <= layout.field_count; ++f) {
    const char* text = fields[f];
    if (is_date_field(list_kind, f)) {
      text = text[0] == '\0' ? "" : vrn::format_date(vrn::day_number_from_digits(text));
    }
    report_put(layout.width, layout.positions[f - 1], text);
    // A broker of 20 characters fills 30 to 49; the two blanks clear 48 and 49. This has to happen
    // before the next field is put at 49, or it would erase that field's first character.
    if (list_kind == kAccountListKind && f == kBrokerField && std::strlen(text) > kLongBroker) {
      report_put(layout.width, kBrokerGapPosition, "  ");
    }
  }
}

// The option question of the ticker report: 1 yes, 0 no, -1 Esc.
int16_t ask_option_information() {
  const vrn::ColourPair notice = settings.notice_colours;
  vrn::write_text_at(8, 16, notice, "Do you want to print option information Y/N?");
  vrn::set_cursor(8, 61);
  vrn::set_cursor_shape(0, 12, 13);
  const int16_t answer = vrn::ask_yes_no_or_key(1, 0, vrn::keys::esc);
  // Esc gives -1 and leaves the answer space empty.
  if (answer >= 0) vrn::write_text_at(8, 61, notice, answer == 1 ? "Yes" : "No");
  vrn::set_cursor_shape(1, 0, 0);
  return answer;
}

}  // namespace

// Without this, text left from an earlier report, or its terminator at a narrower width, could
// spoil the first line of the next one.
void reset_list_report_line() { g_line_ready = false; }

void report_put(int16_t width, int16_t position, const char* text) {
  // Keeps the terminator at g_line[width] inside the buffer.
  if (width < 1 || width > kReportWideWidth) return;
  if (!g_line_ready) blank_line(width);
  // Tested ahead of the text, so a line can be ended whatever text is passed. A position equal to
  // the width neither prints nor stores anything.
  if (position > width) {
    g_line[width] = '\0';
    vrn::print_string(g_line);
    vrn::print_carriage_return();
    vrn::print_line_feed();
    blank_line(width);
    return;
  }
  if (position < 0 || text == nullptr) return;
  // Text is cut at the width, and only its own characters are replaced: an empty text erases
  // nothing.
  for (int16_t i = position; i < width && *text != '\0'; ++i, ++text) g_line[i] = *text;
}

// Prints five lines: banner, title with page number, a blank, the column headings and another
// blank.
void report_heading(int16_t list_kind, int16_t* line_counter, int16_t page, int16_t width) {
  const ReportLayout& layout = layout_of(list_kind, width);
  report_put(width, static_cast<int16_t>((width - static_cast<int16_t>(sizeof kBanner - 1)) / 2), kBanner);
  end_line(width);

  char today[9];
  char title[64];
  std::snprintf(title, sizeof title, "%s%s", layout.heading, vrn::today_date_text(today));
  const size_t length = std::strlen(title);
  // The subtraction is unsigned, so a title longer than the line would wrap to a huge number
  // without this test.
  const int16_t centred = length < static_cast<size_t>(width) ? static_cast<int16_t>((width - length) / 2) : 0;
  report_put(width, centred, title);
  // The word and its space fill width - 9 to width - 5, which leaves four places for the number.
  report_put(width, static_cast<int16_t>(width - 9), "Page ");
  char number[8];
  std::snprintf(number, sizeof number, "%d", page);
  report_put(width, static_cast<int16_t>(width - 4), number);
  end_line(width);

  end_line(width);
  for (const ReportLayout::Heading& h : layout.columns) report_put(width, h.position, h.text);
  end_line(width);
  end_line(width);
  *line_counter = 4;
}

// Expects the list to be open in slot 0 and key_text to hold kKeyBufferSize bytes.
void print_list_report(int16_t list_kind, const vrn::RecordMap& map, char* key_text) {
  char remembered[vrn::kKeyBufferSize];
  std::snprintf(remembered, sizeof remembered, "%s", key_text);

  vrn::SavedArea saved = vrn::save_area(6, 14, 11, 65);
  const vrn::ColourPair notice = settings.notice_colours;
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  vrn::scroll_window(0, notice.foreground, notice.background, 6, 14, 11, 65, 1);
  // draw_box takes top, bottom, left, right, while the calls above take top, left, bottom, right.
  vrn::draw_box(6, 11, 14, 65, 3, frame.foreground, frame.background, frame.foreground,
                list_kind == kAccountListKind ? " Account List Report " : " Master Ticker List Report ");

  int16_t width = kReportNarrowWidth;
  bool go_on = true;
  if (list_kind == kTickerListKind) {
    const int16_t answer = ask_option_information();
    // Esc skips the printing but still passes through the restoring steps at the end.
    if (answer < 0) go_on = false;
    if (answer == 1) width = kReportWideWidth;
  }

  if (go_on) {
    vrn::show_printing_notice(9, 32, notice);
    // On any other result nothing is printed and no outcome is shown.
    if (vrn::start_report_printing(width) == 0) {
      const ReportLayout& layout = layout_of(list_kind, width);
      reset_list_report_line();
      int16_t line_counter = 0;
      int16_t page = 1;
      report_heading(list_kind, &line_counter, page, width);
      char key[vrn::kKeyBufferSize] = {};
      int32_t records = 0;
      bool stopped = false;
      // An empty list still prints one page with its heading and reports 0 records.
      int16_t found = vrn::keyed_access(0, 0, 'F', key, map);
      while (found > 0) {
        put_record(list_kind, layout, map.field_buffers);
        end_line(width);
        ++line_counter;
        ++records;
        // Reading on replaces the field buffers, so the record must be printed before this. Both
        // tests below need to know whether another record follows.
        found = vrn::keyed_access(0, 0, 'N', key, map);
        if (vrn::escape_pressed()) {
          stopped = found > 0;  // Esc after the last record stops nothing
          break;
        }
        // A new page only when another record is to go on it: a full last
        // page is not followed by a page holding only a heading.
        if (found > 0 && line_counter > kReportLastLine) {
          vrn::print_form_feed();
          ++page;
          report_heading(list_kind, &line_counter, page, width);
        }
      }
      vrn::print_form_feed();
      vrn::finish_report_printing(width);
      char outcome[64];
      if (list_kind == kAccountListKind) {
        vrn::report_outcome_text(outcome, sizeof outcome, page, records, "account", "accounts", stopped);
      } else {
        vrn::report_outcome_text(outcome, sizeof outcome, page, records, "ticker", "tickers", stopped);
      }
      vrn::show_report_outcome(6, 14, 11, 65, notice, outcome);
    }
  }

  vrn::restore_area(&saved);
  // The walk moved the engine and refilled the field buffers; reading the remembered key again
  // brings back its record. With an empty key nothing is read again.
  std::snprintf(key_text, vrn::kKeyBufferSize, "%s", remembered);
  if (key_text[0] != '\0') vrn::keyed_access(0, 0, 'G', key_text, map);
}

}  // namespace vrnmod1
