// The screen renderer: CGA attribute bytes to curses colour pairs and
// attributes, code page 437 to Unicode, shadow diff, cursor shape.
#include "host/terminal_render.h"

#include <curses.h>

#include "host/cp437.h"

namespace host {

namespace {

// CGA order (blue is 1, red is 4) against the ANSI order of terminals
// (red is 1, blue is 4).
constexpr short kCgaToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pair_number(int foreground, int background) {
  return static_cast<short>(1 + background * 16 + foreground);
}

// Attribute byte -> curses attributes and colour pair.
void style_of(const RenderState& s, uint8_t attribute, attr_t* attrs, short* pair) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  *attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  if (s.colour) {
    if (s.sixteen) {
      *pair = pair_number(foreground, background);
    } else {
      *pair = pair_number(foreground & 7, background);
      if (foreground & 8) *attrs |= A_BOLD;
    }
    return;
  }
  // The monochrome display: underline for foreground 1 on black, reverse
  // for a light background, bright for intensity, nothing for black on black.
  *pair = 0;
  if (foreground & 8) *attrs |= A_BOLD;
  if (background != 0) {
    *attrs |= A_REVERSE;
  } else if ((foreground & 7) == 1) {
    *attrs |= A_UNDERLINE;
  } else if ((foreground & 7) == 0) {
    *attrs |= A_INVIS;
  }
}

// A stand-in for a terminal that cannot show Unicode.
wchar_t ascii_of(uint8_t byte) {
  char32_t u = cp437_to_unicode(byte);
  if (u >= 0x20 && u < 0x7F) return static_cast<wchar_t>(u);
  if (u == 0x2500 || u == 0x2550) return L'-';
  if (u == 0x2502 || u == 0x2551) return L'|';
  if (u >= 0x2500 && u <= 0x257F) return L'+';
  if (u >= 0x2580 && u <= 0x25A0) return L'#';
  return L'?';
}

void draw_cell(const RenderState& s, int row, int column, uint8_t character, uint8_t attribute) {
  attr_t attrs;
  short pair;
  style_of(s, attribute, &attrs, &pair);
  wchar_t text[2] = {s.unicode ? static_cast<wchar_t>(cp437_to_unicode(character))
                               : ascii_of(character),
                     0};
  cchar_t cell;
  setcchar(&cell, text, attrs, pair, nullptr);
  // The bottom-right cell makes curses report an error (it cannot scroll
  // there) although it is drawn; nothing to do about the result.
  mvwadd_wch(stdscr, row, column, &cell);
}

void place_cursor(RenderState* s, const VirtualPc& m) {
  const CursorPosition& c = m.cursor[m.active_page < kVideoPages ? m.active_page : 0];
  const int start = m.cursor_start & 0x1F;
  bool hidden = (m.cursor_start & 0x20) != 0 || c.row >= kScreenRows || c.column >= m.columns;
  // A shape that fills the upper half of the cell or more is the block cursor.
  int visibility = hidden ? 0 : (start <= m.cursor_end / 2 ? 2 : 1);
  if (!hidden) wmove(stdscr, c.row, c.column);
  if (visibility != s->cursor_visibility) {
    // A terminal that knows only one visible cursor refuses 2: fall back to 1.
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    s->cursor_visibility = visibility;
  }
  leaveok(stdscr, hidden ? TRUE : FALSE);
}

}  // namespace

short curses_colour_of(int cga_colour) { return kCgaToCurses[cga_colour & 7]; }

void init_render(RenderState* state, bool unicode_locale) {
  *state = RenderState{};
  state->unicode = unicode_locale;
  if (has_colors() && start_color() == OK) {
    // Colour 0 is black, not the terminal's default background: with the
    // defaults left unknown, curses writes black explicitly.
    use_default_colors();
    state->colour = true;
    state->sixteen = COLORS >= 16 && COLOR_PAIRS >= 1 + 8 * 16;
    int foregrounds = state->sixteen ? 16 : 8;
    for (int b = 0; b < 8; ++b) {
      for (int f = 0; f < foregrounds; ++f) {
        short fc = static_cast<short>(kCgaToCurses[f & 7] + ((f & 8) ? 8 : 0));
        init_pair(pair_number(f, b), fc, kCgaToCurses[b]);
      }
    }
  }
}

void invalidate_render(RenderState* state) {
  state->shadow_valid = false;
  state->cursor_visibility = -1;
}

int render_screen(RenderState* state, const VirtualPc& machine) {
  const int columns = machine.columns < kScreenColumns ? machine.columns : kScreenColumns;
  const uint8_t page = machine.active_page < kVideoPages ? machine.active_page : 0;
  const uint8_t* base = machine.video + page * kVideoPageBytes;
  int drawn = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint16_t cell = 0x0720;  // beyond a 40-column line: blank
      if (c < columns) {
        const uint8_t* p = base + (c + r * machine.columns) * 2;
        cell = static_cast<uint16_t>(p[0] | p[1] << 8);
      }
      uint16_t& old = state->shadow[r * kScreenColumns + c];
      if (state->shadow_valid && old == cell) continue;
      old = cell;
      draw_cell(*state, r, c, static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8));
      ++drawn;
    }
  }
  state->shadow_valid = true;
  place_cursor(state, machine);
  wnoutrefresh(stdscr);
  doupdate();
  return drawn;
}

}  // namespace host
