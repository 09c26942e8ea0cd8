// The printed output viewer of the shell.
#include "shell/spool_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/print_spool.h"
#include "shell/shell_dialogs.h"
#include "shell/spool_text.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/printer.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

// Shows the printed output as a full-screen, scrollable text view and prints, saves or clears it
// on a key. One Spool, local to the viewer's loop, holds the raw bytes, the pages split from them
// and a flat list of screen lines; it is read on entry and again after a clear. Each pass of the
// loop brings the scroll position into range, redraws the whole screen and waits for one key.
// Drawing uses the flat lines, while plain text and PDF are made from the pages, so the break
// lines added for the screen never reach a saved file.
constexpr int16_t kFirstTextRow = 1;
constexpr int kTextRows = 22;  // rows 1 to 22
constexpr int kTextColumns = 80;
// Left and Right move the view this far: three quarters of the screen,
// so that a quarter of what was seen stays in view; the view stops where
// the widest line ends (one Right shows the rest of a 132-column report).
constexpr int kSideStep = 60;
constexpr int16_t kStatusRow = 23;
// A spool beyond this is shown and saved only up to it.
constexpr size_t kSpoolLimit = 64u << 20;

struct ViewLine {
  std::string text;  // code page 437
  int page = 0;      // 1-based
  bool page_break = false;
};

// The three forms of the spool are filled together by load_spool and must stay in step: lines and
// widest are derived from pages, and pages from bytes.
struct Spool {
  std::string bytes;
  std::vector<SpoolPage> pages;
  std::vector<ViewLine> lines;
  int widest = 0;  // the longest line, in columns
};

void load_spool(Spool* s) {
  host::read_spool(&s->bytes, kSpoolLimit);
  s->pages = spool_pages(s->bytes);
  s->lines.clear();
  s->widest = 0;
  for (size_t p = 0; p < s->pages.size(); ++p) {
    const int page = static_cast<int>(p) + 1;
    // The break line goes before every page but the first and carries the number of the page it
    // opens. With 3 lines on page 1, index 3 is the break and already counts as page 2.
    if (p > 0) s->lines.push_back({"", page, true});
    for (const std::string& line : s->pages[p].lines) {
      s->lines.push_back({line, page, false});
      // The bound keeps the length within int before the cast.
      s->widest = std::max(s->widest, static_cast<int>(std::min(line.size(), kSpoolLimit)));
    }
  }
}

// Draws the line's columns from `left` (0-based) on, as far as the screen goes.
void draw_line(int16_t row, const ViewLine& line, int left) {
  const ColourPair text = settings.screen_colours;
  set_cursor(row, 0);
  // The row is blanked first so that a shorter line leaves nothing of the previous view behind.
  write_cells(80, ' ', text);
  // A page break is drawn over the full width whatever `left` is, so it stays visible when the
  // view is moved sideways.
  if (line.page_break) {
    char label[32];
    std::snprintf(label, sizeof label, " page %d ", line.page);
    const ColourPair rule{settings.window_colours.frame_foreground, settings.screen_colours.background};
    set_cursor(row, 0);
    write_cells(80, 196, rule);
    write_text_at(row, 4, rule, label);
    return;
  }
  // A line that ends left of the view stays blank; substr would throw for a start beyond the end
  // of the text.
  if (static_cast<size_t>(left) >= line.text.size()) return;
  const std::string cut = line.text.substr(static_cast<size_t>(left), kTextColumns);
  write_text_at(row, 0, text, cut.c_str());
}

void draw_view(const Spool& s, int top, int left) {
  const WindowColours& w = settings.window_colours;
  const ColourPair band{w.title_foreground, w.background};
  set_cursor(0, 0);
  write_cells(80, ' ', band);
  write_text_at(0, static_cast<int16_t>((80 - std::strlen(kSpoolViewerTitle)) / 2), band,
                kSpoolViewerTitle);
  // All 22 rows are drawn, those past the last line as blanks, so old text does not linger.
  for (int r = 0; r < kTextRows; ++r) {
    const auto row = static_cast<int16_t>(kFirstTextRow + r);
    const size_t at = static_cast<size_t>(top + r);
    if (at < s.lines.size()) {
      draw_line(row, s.lines[at], left);
    } else {
      set_cursor(row, 0);
      write_cells(80, ' ', settings.screen_colours);
    }
  }
  if (s.lines.empty())
    write_text_at(11, static_cast<int16_t>((80 - std::strlen(kSpoolEmptyText)) / 2),
                  settings.screen_colours, kSpoolEmptyText);
  char status[kTextColumns + 1];
  if (s.lines.empty()) {
    std::snprintf(status, sizeof status, " %s", host::kSpoolFileName);
  } else {
    // Indexing with top relies on the caller having clamped it to the lines that exist.
    const int page = s.lines[static_cast<size_t>(top)].page;
    const int n = std::snprintf(status, sizeof status, " %s   page %d of %zu   line %d of %zu",
                                host::kSpoolFileName, page, s.pages.size(), top + 1, s.lines.size());
    // Wider than the screen: which columns are in view.
    if (s.widest > kTextColumns && n > 0 && static_cast<size_t>(n) < sizeof status) {
      std::snprintf(status + n, sizeof status - static_cast<size_t>(n), "   columns %d-%d of %d",
                    left + 1, std::min(left + kTextColumns, s.widest), s.widest);
    }
  }
  set_cursor(kStatusRow, 0);
  write_cells(80, ' ', band);
  write_text_at(kStatusRow, 0, band, status);
  show_message_line(kSpoolKeys, settings.input_colours);
  set_cursor_shape(1, 6, 7);
}

// `done` is shown only when error is 0; callers that report nothing but failures pass "".
void report_result(int error, const char* done) {
  char text[80];
  if (error == 0) {
    std::snprintf(text, sizeof text, "%s", done);
  } else {
    std::snprintf(text, sizeof text, "That did not work (error %d).", error);
  }
  show_notice(kSpoolViewerTitle, text);
}

void send_to_printer(const Spool& s) {
  if (s.bytes.empty()) {
    error_beep();
    return;
  }
  int result = 0;
  // Output with PCL is printed from the spool file itself; other output is first written as plain
  // text to the file that T also saves, and that file is printed.
  if (spool_has_pcl(s.bytes)) {
    result = host::print_file_on_host(host::kSpoolFileName, true);
  } else {
    const int error = host::write_whole_file(kSpoolTextName, spool_plain_text(s.pages));
    if (error != 0) {
      report_result(error, "");
      return;
    }
    result = host::print_file_on_host(kSpoolTextName, false);
  }
  // Three outcomes are told apart: 0 is success, a negative result means lp did not start, and a
  // positive one is shown as its status.
  if (result == 0) {
    show_notice(kSpoolViewerTitle, "Sent to the host printer with lp.");
  } else if (result < 0) {
    show_notice(kSpoolViewerTitle, "The host print command lp could not be started.");
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "The host print command lp failed (status %d).", result);
    show_notice(kSpoolViewerTitle, text);
  }
}

}  // namespace

void run_spool_viewer() {
  Spool s;
  load_spool(&s);
  int top = 0;
  int left = 0;  // the first column in view, 0-based
  for (;;) {
    const int last_top = std::max(0, static_cast<int>(s.lines.size()) - kTextRows);
    const int last_left = std::max(0, s.widest - kTextColumns);
    // The key cases below add or subtract without checks because the range is restored here. With
    // a widest line of 132, Right takes left from 0 to 60, cut back to 52; Left then gives -8,
    // which becomes 0.
    top = std::clamp(top, 0, last_top);
    left = std::clamp(left, 0, last_left);
    draw_view(s, top, left);
    uint16_t code = 0;
    // A nonzero return marks a code from the keys set; it is handled here and skips the switch on
    // characters below.
    if (read_key(&code) != 0) {
      switch (code) {
        case keys::up: --top; break;
        case keys::down: ++top; break;
        case keys::page_up: top -= kTextRows; break;
        case keys::page_down: top += kTextRows; break;
        case keys::left: left -= kSideStep; break;
        case keys::right: left += kSideStep; break;
        case keys::home: left = 0; break;
        case keys::end: left = last_left; break;
        case keys::ctrl_home: top = 0; break;
        case keys::ctrl_end: top = last_top; break;
        default: break;
      }
      continue;
    }
    switch (code) {
      case keys::esc:
        return;
      case 'p':
      case 'P':
        send_to_printer(s);
        break;
      case 't':
      case 'T':
        report_result(host::write_whole_file(kSpoolTextName, spool_plain_text(s.pages)),
                      "Saved as VRNPRINT.TXT in the package directory.");
        break;
      case 'f':
      case 'F':
        report_result(host::write_whole_file(kSpoolPdfName, spool_pdf(s.pages)),
                      "Saved as VRNPRINT.PDF in the package directory.");
        break;
      case 'c':
      case 'C':
        if (ask_question(kSpoolViewerTitle, "All printed output will be removed.",
                         "Clear it?")) {
          const int error = host::clear_spool();
          if (error != 0) report_result(error, "");
          // The spool is read again even when clearing failed, so the view follows what read_spool
          // now returns.
          load_spool(&s);
          top = 0;
          left = 0;
        }
        break;
      default:
        short_beep();
        break;
    }
  }
}

}  // namespace vrn::shell
