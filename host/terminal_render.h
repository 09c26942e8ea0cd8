// Drawing the virtual PC's text screen on the terminal: the cells of the
// active page as code page 437 glyphs in CGA colours, and the BIOS cursor.
//
// The renderer is the only writer of terminal output while the program
// runs: the cells, the strings that take the screen and give it back, the
// too-small message and the bell.  The escape strings come from the
// terminal's terminfo description and are prepared once per attribute
// byte, because formatting colour strings for every change costs several
// milliseconds per full screen.  Only cells that changed since the last
// draw are written (a shadow copy of the page is kept); invalidate_render
// forces a full redraw after a resize, or when the terminal was handed
// back and taken again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/virtual_pc.h"

namespace host {

struct RenderState {
  int out_fd = 1;
  int terminal_columns = kScreenColumns;  // width of the terminal, for the last cell
  bool colour = false;    // the terminal has colours (else: monochrome display look)
  bool sixteen = false;   // 16 foreground colours (else: bright = bold)
  bool unicode = true;    // the locale writes UTF-8 (else: ASCII stand-ins)
  bool last_cell_safe = true;  // writing the bottom-right cell does not scroll
  bool shadow_valid = false;
  int cursor_visibility = -1;  // shown last: 0 hidden, 1 underline, 2 block
  int cursor_position = -1;    // row * 80 + column placed last, -1 none
  std::string cursor_off, cursor_normal, cursor_block;
  std::string style[256];      // escape string that sets each attribute byte
  std::string clear;           // clears the whole terminal
  std::string margins_off, margins_on;  // auto-wrap off / on, for the last cell
  std::string bell;            // the audible bell, else the visible one
  std::string output;          // one flush's bytes
  uint16_t shadow[kScreenRows * kScreenColumns] = {};  // character | attribute << 8
};

// Prepares the colour and escape strings of the current terminal
// description (load_terminal_description) for output on out_fd.
void init_render(RenderState* state, int out_fd, bool unicode_locale);

void invalidate_render(RenderState* state);

// Writes the changed cells and places the cursor of the active page.
// Returns the number of cells written.
int render_screen(RenderState* state, const VirtualPc& machine);

// Writes control bytes (taking or giving back the screen) at once.
void render_control(RenderState* state, std::string_view bytes);

// Rings the terminal's bell at once.
void render_bell(RenderState* state);

// Shows the one line of text on a cleared screen at the start of `row`,
// cut to `columns`, with the cursor hidden; the next render_screen after
// invalidate_render draws the page again.
void render_message(RenderState* state, std::string_view text, int row, int columns);

// What takes the screen for a terminal of `lines` rows: the line drawing
// character set enabled, the alternate screen, the scroll region the whole screen, plain attributes, insert mode
// off, auto margins as the description has them, the keypad in its local
// mode, 8-bit input, and a cleared screen.
std::string screen_take_string(int lines);

// What gives the screen back at the final exit: the cursor to the start of
// the bottom line (and shown again when show_cursor), the normal screen, a
// carriage return (the terminal's tab counter starts again from the left)
// and the keypad's local mode.
std::string screen_exit_string(int lines, bool show_cursor);

}  // namespace host
