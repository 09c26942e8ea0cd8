// The screen of the two list functions: the cleared screen, the main
// window (rows 0-18) with its divider and headings, the edit window (rows
// 20-22) and, on the Master Ticker List, the separator in column 46
// between the name and the codes.
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/list_session.h"

namespace vrnmod1 {

using vrn::settings;

namespace {

struct Heading {
  int16_t column;
  const char* text;
};

struct ListScreen {
  const char* title;
  Heading headings[3];
  int16_t separator_column;
};

constexpr ListScreen kScreens[2] = {
    {" Master Ticker List ",
     {{1, "symbol"}, {10, "name"}, {48, "t s d mk  urc     o s date"}},
     46},
    {" Account List ",
     {{1, "code"}, {7, "description"}, {28, "broker"}},
     0},
};
constexpr const char* kAccountCodesHeading = "pri pft trg code dsc capital pb";

// The separator: its character on each row from the divider to the edit
// window's lower frame.
struct SeparatorCell {
  int16_t row;
  uint8_t character;
};
constexpr SeparatorCell kSeparatorEnds[] = {{2, 194}, {18, 207}, {20, 209}, {21, 179}, {22, 207}};

}  // namespace

void draw_list_screen(int16_t kind) {
  const ListScreen& screen = kScreens[kind == 1 ? 1 : 0];
  const vrn::WindowColours& w = settings.window_colours;
  vrn::clear_screen_coloured(settings.screen_colours);
  vrn::draw_box(0, 18, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground,
                screen.title);
  vrn::draw_box(20, 22, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground, "");
  vrn::draw_divider(2, 0, 79, w.frame_foreground, w.background);
  for (const Heading& h : screen.headings)
    vrn::write_text_at(1, h.column, settings.screen_colours, h.text);
  if (kind == 1) vrn::write_text_at(1, 48, settings.screen_colours, kAccountCodesHeading);
  if (screen.separator_column == 0) return;
  const vrn::ColourPair frame{w.frame_foreground, w.background};
  for (int16_t row = 3; row <= 17; ++row) {
    vrn::set_cursor(row, screen.separator_column);
    vrn::write_cell(179, frame);
  }
  for (const SeparatorCell& c : kSeparatorEnds) {
    vrn::set_cursor(c.row, screen.separator_column);
    vrn::write_cell(c.character, frame);
  }
}

}  // namespace vrnmod1
