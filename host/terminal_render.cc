// The screen renderer: attribute bytes to prepared escape strings, code
// page 437 to UTF-8, shadow diff, cursor position and shape.
#include "host/terminal_render.h"

#include "host/cp437.h"
#include "host/terminal_caps.h"
#include "host/write_all.h"

namespace host {

namespace {

// CGA order (blue is 1, red is 4) against the ANSI order of terminals
// (red is 1, blue is 4).
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How light each CGA colour looks (0 black to 255 white: the usual
// weighting of red, green and blue over the adapter's 0, 0x55, 0xAA, 0xFF
// levels, brown's half green included).
constexpr uint8_t kCgaLuminance[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                       85, 104, 185, 204, 136, 155, 236, 255};

// The escape string for one attribute byte: reset, then what it needs.
std::string style_string(const RenderState& s, uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string out = terminal_string("sgr0");
  if (attribute & 0x80) out += terminal_string("blink");
  if (s.colour) {
    int fc = kCgaToAnsi[foreground & 7];
    if (foreground & 8) {
      if (s.sixteen)
        fc += 8;
      else
        out += terminal_string("bold");
    }
    out += terminal_format("setaf", fc);
    out += terminal_format("setab", kCgaToAnsi[background]);
    return out;
  }
  // The monochrome display: reverse where the background is lighter than
  // the text (the highlight bars, the field being edited, dialog text),
  // underline for foreground 1 on black, bright for intensity, nothing for
  // black on black.  Light text on a dark colour (white on blue screens)
  // is plain text, so that the reversed cells stand out from it.
  if (foreground & 8) out += terminal_string("bold");
  if (background != 0) {
    if (kCgaLuminance[background] > kCgaLuminance[foreground]) out += terminal_string("rev");
  } else if ((foreground & 7) == 1) {
    out += terminal_string("smul");
  } else if ((foreground & 7) == 0) {
    out += terminal_string("invis");
  }
  return out;
}

// A stand-in for a terminal that cannot show Unicode.
char ascii_of(uint8_t byte) {
  char32_t u = cp437_to_unicode(byte);
  if (u >= 0x20 && u < 0x7F) return static_cast<char>(u);
  if (u == 0x2500 || u == 0x2550) return '-';
  if (u == 0x2502 || u == 0x2551) return '|';
  if (u >= 0x2500 && u <= 0x257F) return '+';
  if (u >= 0x2580 && u <= 0x25A0) return '#';
  if (u == 0x25BA) return '>';
  return '?';
}

void append_glyph(const RenderState& s, uint8_t byte, std::string* out) {
  if (!s.unicode) {
    out->push_back(ascii_of(byte));
    return;
  }
  char32_t u = cp437_to_unicode(byte);
  if (u < 0x80) {
    out->push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (u >> 6)));
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (u >> 12)));
    out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Places the cursor and writes the flush's bytes.  Bytes go out only when
// something changed, so a program that polls the keyboard in a loop sends
// nothing to the terminal.
void place_cursor(RenderState* s, const VirtualPc& m, bool cells_written) {
  const CursorPosition& c = m.cursor[m.active_page < kVideoPages ? m.active_page : 0];
  const int start = m.cursor_start & 0x1F;
  bool hidden = (m.cursor_start & 0x20) != 0 || c.row >= kScreenRows || c.column >= m.columns;
  // A shape that fills the upper half of the cell or more is the block cursor.
  int visibility = hidden ? 0 : (start <= m.cursor_end / 2 ? 2 : 1);
  int position = hidden ? -1 : c.row * kScreenColumns + c.column;
  if (!hidden && (cells_written || position != s->cursor_position))
    s->output += terminal_format("cup", c.row, c.column);
  s->cursor_position = position;
  if (visibility != s->cursor_visibility) {
    // A terminal without a very visible (block) cursor gets its normal one.
    if (visibility == 0) s->output += s->cursor_off;
    else if (visibility == 2 && !s->cursor_block.empty()) s->output += s->cursor_normal + s->cursor_block;
    else s->output += s->cursor_normal;
    s->cursor_visibility = visibility;
  }
  if (!s->output.empty()) write_all(s->out_fd, s->output);
  s->output.clear();
}

}  // namespace

void init_render(RenderState* state, int out_fd, bool unicode_locale) {
  state->out_fd = out_fd;
  state->unicode = unicode_locale;
  state->colour = terminal_has_colours() && terminal_colours() >= 8;
  state->sixteen = terminal_colours() >= 16;
  for (int a = 0; a < 256; ++a) state->style[a] = style_string(*state, static_cast<uint8_t>(a));
  state->clear = terminal_string("clear");
  state->cursor_off = terminal_string("civis");
  state->cursor_normal = terminal_string("cnorm");
  state->cursor_block = terminal_string("cvvis");
  state->margins_off = terminal_string("rmam");
  state->margins_on = terminal_string("smam");
  state->bell = terminal_string("bel");
  if (state->bell.empty()) state->bell = terminal_string("flash");
  // Writing the bottom-right cell scrolls a terminal that wraps at once
  // (auto margins without the newline glitch) unless wrapping is off.
  state->last_cell_safe = !terminal_flag("am") || terminal_flag("xenl");
  state->output.reserve(32768);
  invalidate_render(state);
}

void invalidate_render(RenderState* state) {
  state->shadow_valid = false;
  state->cursor_visibility = -1;
  state->cursor_position = -1;
}

int render_screen(RenderState* state, const VirtualPc& machine) {
  const int columns = machine.columns < kScreenColumns ? machine.columns : kScreenColumns;
  const uint8_t page = machine.active_page < kVideoPages ? machine.active_page : 0;
  const uint8_t* base = machine.video + page * kVideoPageBytes;
  std::string& out = state->output;
  out.clear();
  const bool full = !state->shadow_valid;
  if (full) out += state->clear;
  // The bottom-right cell is the terminal's own last cell too.
  const bool last_cell_scrolls = !state->last_cell_safe && state->terminal_columns <= kScreenColumns;
  int drawn = 0;
  int current_attribute = -1;
  int next_row = -1, next_column = -1;  // where the terminal's cursor is after the last write
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint16_t cell = 0x0720;  // beyond a 40-column line: blank
      if (c < columns) {
        const uint8_t* p = base + (c + r * machine.columns) * 2;
        cell = static_cast<uint16_t>(p[0] | p[1] << 8);
      }
      uint16_t& old = state->shadow[r * kScreenColumns + c];
      if (!full && old == cell) continue;
      old = cell;
      const bool last = r == kScreenRows - 1 && c == kScreenColumns - 1;
      if (last && last_cell_scrolls) {
        if (state->margins_off.empty()) continue;  // cannot be written without scrolling
        out += state->margins_off;
      }
      if (r != next_row || c != next_column) out += terminal_format("cup", r, c);
      const int attribute = cell >> 8;
      if (attribute != current_attribute) {
        out += state->style[attribute];
        current_attribute = attribute;
      }
      append_glyph(*state, static_cast<uint8_t>(cell & 0xFF), &out);
      if (last && last_cell_scrolls) out += state->margins_on;
      next_row = r;
      next_column = c + 1;
      if (next_column >= kScreenColumns) next_row = -1;  // the cursor may sit past the edge
      ++drawn;
    }
  }
  if (drawn) out += terminal_string("sgr0");
  state->shadow_valid = true;
  place_cursor(state, machine, drawn > 0 || full);
  return drawn;
}

void render_control(RenderState* state, std::string_view bytes) {
  if (!bytes.empty()) write_all(state->out_fd, bytes);
}

void render_bell(RenderState* state) { render_control(state, state->bell); }

void render_message(RenderState* state, std::string_view text, int row, int columns) {
  std::string& out = state->output;
  out = state->cursor_off;
  out += state->clear;
  if (row > 0) out += terminal_format("cup", row, 0);
  out.append(text.substr(0, columns > 0 ? static_cast<size_t>(columns) : 1));
  write_all(state->out_fd, out);
  out.clear();
}

std::string screen_take_string(int lines) {
  std::string out = terminal_string("enacs");
  out += terminal_string("smcup");
  out += terminal_format("csr", 0, lines - 1);
  if (std::string plain = terminal_string("sgr0"); !plain.empty()) {
    out += plain;
  } else {
    out += terminal_string("rmacs");
    out += terminal_string("rmso");
    out += terminal_string("rmul");
  }
  out += terminal_string("rmir");
  const std::string margins_on = terminal_string("smam"), margins_off = terminal_string("rmam");
  if (!margins_on.empty() && !margins_off.empty())
    out += terminal_flag("am") ? margins_on : margins_off;
  out += terminal_string("rmkx");
  out += terminal_string("smm");
  out += terminal_string("clear");
  return out;
}

std::string screen_exit_string(int lines, bool show_cursor) {
  std::string out = terminal_format("cup", lines - 1, 0);
  if (show_cursor) out += terminal_string("cnorm");
  out += terminal_string("rmcup");
  out += '\r';
  out += terminal_string("rmkx");
  return out;
}

}  // namespace host
